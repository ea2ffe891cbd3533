// The panels of the sky box, the sun and the fade.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/sky/TFadePanel.h"
#include "editor/panels/sky/TSkyBoxPanel.h"
#include "editor/panels/sky/TSunPanel.h"

void AddSkySunFadePanels(TNodePanels& table) {
    table.Add(std::make_unique<TSkyBoxPanel>());
    table.Add(std::make_unique<TSunPanel>());
    table.Add(std::make_unique<TFadePanel>());
}
