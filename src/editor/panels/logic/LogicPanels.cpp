// The panels of the logic types: the two triggers and the saver controller.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/logic/TDualTrigerPanel.h"
#include "editor/panels/logic/TSaverControllerPanel.h"
#include "editor/panels/logic/TTrigerPanel.h"

void AddLogicPanels(TNodePanels& table) {
    table.Add(std::make_unique<TTrigerPanel>());
    table.Add(std::make_unique<TDualTrigerPanel>());
    table.Add(std::make_unique<TSaverControllerPanel>());
}
