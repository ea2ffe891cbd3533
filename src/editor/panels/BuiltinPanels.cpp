// The built-in types' panels, one line per group of types; each group's
// file under panels/ defines its Add...Panels.
#include "editor/panels/TNodePanels.h"

void AddParticlePanels(TNodePanels& table);
void AddWaterPanels(TNodePanels& table);
void AddBillBoardsPanels(TNodePanels& table);

void AddBuiltinPanels(TNodePanels& table) {
    AddParticlePanels(table);
    AddWaterPanels(table);
    AddBillBoardsPanels(table);
}
