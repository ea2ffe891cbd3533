// The panels of the model, its Attach and Reflection modifiers, the lights
// and the lighting modifiers.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/lights/TFlarePanel.h"
#include "editor/panels/lights/TLightPanel.h"
#include "editor/panels/lights/TPlainPanel.h"
#include "editor/panels/lights/TPointLightPanel.h"
#include "editor/panels/models/TAttachPanel.h"
#include "editor/panels/models/TModelPanel.h"

// Gives the table one new panel for each type and leaves it the owner. TLightPanel and TPlainPanel
// each serve more than one type, told apart by the strings passed here.
void AddModelPanels(TNodePanels& table) {
    table.Add(std::make_unique<TModelPanel>());
    table.Add(std::make_unique<TAttachPanel>());
    table.Add(std::make_unique<TPlainPanel>("Reflection", "IDD_Reflection"));
    table.Add(std::make_unique<TLightPanel>("AmbientLight", "IDAL"));
    table.Add(std::make_unique<TLightPanel>("DirectionLight", "IDDL"));
    table.Add(std::make_unique<TPointLightPanel>());
    // The spelling matters: Find compares it exactly with the name the modifier's type reports, so
    // the two must change together.
    table.Add(std::make_unique<TPlainPanel>("DynamicLghting", "IDD_PPLight"));
    table.Add(std::make_unique<TFlarePanel>());
}
