// The built-in types' panels, one line per group of types; each group's
// file under panels/ defines its Add...Panels.
#include "editor/panels/TNodePanels.h"

void AddModelPanels(TNodePanels& table);
void AddLogicPanels(TNodePanels& table);
void AddSoundPanels(TNodePanels& table);
void AddSkySunFadePanels(TNodePanels& table);
void AddTrackPanels(TNodePanels& table);
void AddTerrainPanels(TNodePanels& table);
void AddParticlePanels(TNodePanels& table);
void AddWaterPanels(TNodePanels& table);
void AddBillBoardsPanels(TNodePanels& table);

void AddBuiltinPanels(TNodePanels& table) {
    AddModelPanels(table);
    AddLogicPanels(table);
    AddSoundPanels(table);
    AddSkySunFadePanels(table);
    AddTrackPanels(table);
    AddTerrainPanels(table);
    AddParticlePanels(table);
    AddWaterPanels(table);
    AddBillBoardsPanels(table);
}
