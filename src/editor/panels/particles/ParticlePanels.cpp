// The particle emitter types' panels.
#include <memory>

#include "editor/panels/TNodePanels.h"
#include "editor/panels/particles/TModelEmitterPanel.h"
#include "editor/panels/particles/TSpriteEmitterPanel.h"

// The table takes ownership of the panels. A plain emitter and its box form share one panel class
// and differ here only in the type name and control prefix.
void AddParticlePanels(TNodePanels& table) {
    table.Add(std::make_unique<TSpriteEmitterPanel>("ParticaleEmmiter", "IDPRE"));
    table.Add(std::make_unique<TSpriteEmitterPanel>("ParticaleBoxEmmiter", "IDPRBE"));
    table.Add(std::make_unique<TModelEmitterPanel>("ParticaleModelEmmiter", "IDPRMD"));
    table.Add(std::make_unique<TModelEmitterPanel>("ParticaleModelBoxEmmiter", "IDPRMDB"));
}
