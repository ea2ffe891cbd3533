// The panels of the terrain and its modifiers.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/terrain/TTerraDecalsPanel.h"
#include "editor/panels/terrain/TTerraGrassPanel.h"
#include "editor/panels/terrain/TTerraPanel.h"
#include "editor/panels/terrain/TTerraShadowPanel.h"

// One object of each panel class is made and its ownership handed to the table, so what a panel
// remembers belongs to the panel, not to a node.
void AddTerrainPanels(TNodePanels& table) {
    table.Add(std::make_unique<TTerraPanel>());
    table.Add(std::make_unique<TTerraShadowPanel>());
    table.Add(std::make_unique<TTerraDecalsPanel>());
    table.Add(std::make_unique<TTerraGrassPanel>());
}
