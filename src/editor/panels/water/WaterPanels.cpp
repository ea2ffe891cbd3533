// The water types' panels.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/water/TFlatOceanPanel.h"
#include "editor/panels/water/TOceanPanel.h"

// Registers one panel for the ocean and one for the flat ocean, handing ownership to the table.
void AddWaterPanels(TNodePanels& table) {
    table.Add(std::make_unique<TOceanPanel>());
    table.Add(std::make_unique<TFlatOceanPanel>());
}
