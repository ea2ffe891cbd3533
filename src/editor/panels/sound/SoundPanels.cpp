// The panels of the sound types: Music and Sound.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/sound/TMusicPanel.h"
#include "editor/panels/sound/TSoundPanel.h"

void AddSoundPanels(TNodePanels& table) {
    table.Add(std::make_unique<TMusicPanel>());
    table.Add(std::make_unique<TSoundPanel>());
}
