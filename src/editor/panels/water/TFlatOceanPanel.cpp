/*
 * Connects the dialog's load button and colour sliders to a flat ocean node. Refreshing copies the
 * node's texture name and colour to the controls; events load a new cube map or hand the channels
 * to the colour controls for editing.
 */
#include "editor/panels/water/TFlatOceanPanel.h"

#include "editor/panels/PanelControls.h"
#include "editor/panels/water/CubeMapChoice.h"
#include "gui/GUI_Manager.h"
#include "nodes/water/TNode_FlatOcean.h"

namespace {
// Null for a node of another type, on which the callers return early.
TNode_FlatOcean* Flat(TNode& node) { return dynamic_cast<TNode_FlatOcean*>(&node); }
}  // namespace

TFlatOceanPanel::TFlatOceanPanel() : colour("IDFOC_R", "IDFOC_G", "IDFOC_B", "IDFOC_CLR") {}

void TFlatOceanPanel::ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_FlatOcean", on);
    if (!on) colour.Forget(&node);
    if (on) RefreshPanel(ctx, node, nullptr);
}

void TFlatOceanPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_FlatOcean* o = Flat(node);
    if (!o) return;
    g_GUI.SetText("IDFOC_Load", o->cubeTexName);
    colour.Refresh(&node, o->R, o->G, o->B);
}

void TFlatOceanPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    TNode_FlatOcean* o = Flat(node);
    if (!o) return;
    if (PanelClicked("IDFOC_Load")) {
        std::string name;
        // The size of the node's field limits the name that can be chosen.
        if (ChooseCubeMap(sizeof o->cubeTexName, name)) o->LoadCubeTexture(name.c_str());
        RefreshPanel(ctx, node, nullptr);
        return;
    }
    colour.Event(&node, o->R, o->G, o->B);
}
