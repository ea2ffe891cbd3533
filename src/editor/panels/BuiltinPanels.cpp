// The built-in types' panels, one line per group of types; each group's
// file under panels/ defines its Add...Panels.
#include "editor/panels/TNodePanels.h"

void AddTerrainPanels(TNodePanels& table);

void AddBuiltinPanels(TNodePanels& table) {
    AddTerrainPanels(table);
}
