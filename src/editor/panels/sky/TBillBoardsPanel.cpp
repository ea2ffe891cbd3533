/*
 * Edits one node's billboards through a dialog and through clicks in the view. ShowPanel fills the
 * boxes, RefreshPanel polls them and redraws texture and slider, and OnPanelEvent and OnMouse
 * change the node, calling ShowSelection when the selection may have moved. They share shownSize
 * and shownPower, the box texts last written or read, which tell typing apart from the panel's own
 * output.
 */
#include "editor/panels/sky/TBillBoardsPanel.h"

#include <cstdio>

#include "editor/TFlyCamera.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/particles/PanelTextureFile.h"
#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"

namespace {
constexpr const char* kSize = "IDBBS_Sz";
constexpr const char* kPower = "IDBBS_Power";
constexpr int kPowerRange = 100;

TNode_BillBoards* Cloud(TNode& node) { return dynamic_cast<TNode_BillBoards*>(&node); }

std::string Shown(float v) {
    // The largest float prints 39 digits, a point and three decimals, so 64 characters are enough.
    char text[64];
    std::snprintf(text, sizeof text, "%4.3f", double(v));
    return text;
}

// What the user typed differs from what the panel showed: the billboard takes it.
void TakeTyped(const char* id, std::string& shown, float& value) {
    const char* text = g_GUI.GetText(id);
    // Without this test a size of 1.23456, shown as "1.235", would be written back as 1.235 on the
    // next refresh.
    if (shown == text) return;
    shown = text;
    value = ReadNumberText(id, 0, TBillBoardsPanel::kMaxValue, 0);
}
}  // namespace

void TBillBoardsPanel::ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_BillBoards", on);
    TNode_BillBoards* b = Cloud(node);
    if (!on || !b) return;
    g_GUI.SetStyle(kSize, GUI_EditBox::kUnsignedReal);
    g_GUI.SetStyle(kPower, GUI_EditBox::kUnsignedReal);
    leftWasDown = true;  // a press that selected the node is not a pick
    // Has to come before RefreshPanel: text left in the boxes that differs from the remembered
    // text would count as typed and go into this node's billboard.
    ShowSelection(*b);
    RefreshPanel(ctx, node, nullptr);
}

// Boxes and remembered texts are set from the same strings, so the next refresh sees no edit. With
// nothing selected both are blank.
void TBillBoardsPanel::ShowSelection(TNode_BillBoards& b) {
    char line[96];
    if (TNode_BillBoards::Billboard* s = b.Selected()) {
        shownSize = Shown(s->size);
        shownPower = Shown(s->power);
        // The index counts from 0 and the line from 1: index 0 of 5 reads "Billboard 1 of 5".
        std::snprintf(line, sizeof line, "Billboard %i of %i", b.selectedBillboard + 1, int(b.billboards.size()));
    } else {
        shownSize = shownPower = "";
        std::snprintf(line, sizeof line, "%i billboards, none selected", int(b.billboards.size()));
    }
    g_GUI.SetText(kSize, shownSize.c_str());
    g_GUI.SetText(kPower, shownPower.c_str());
    g_GUI.SetText("IDBBS_Sel", line);
}

void TBillBoardsPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_BillBoards* b = Cloud(node);
    if (!b) return;
    // The editor shows the brightness the play starts with.
    b->currentPower = b->init_overall_power;
    if (TNode_BillBoards::Billboard* s = b->Selected()) {
        TakeTyped(kSize, shownSize, s->size);
        TakeTyped(kPower, shownPower, s->power);
    }
    g_GUI.SetText("IDBBS_Load", b->TexName);
    g_GUI.SetPicture("IDBBS_Tex", b->texture);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(b->init_overall_power));
    // Adding 0.5 before the cut rounds to the nearest step: 0.556 gives 56.1, so position 56, in
    // line with the "0.56" beside it.
    SetSlider("IDBBS_Alpha", kPowerRange, int(b->init_overall_power * 100 + 0.5f), text);
}

void TBillBoardsPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    TNode_BillBoards* b = Cloud(node);
    if (!b) return;
    if (PanelClicked("IDBBS_Load")) {
        TPanelTextureName chosen;
        if (ChooseTextureIn(TNode_BillBoards::kTextureFolder, sizeof b->TexName, chosen)) {
            // The name goes into the node first, because LoadTexture takes no name of its own.
            CopyText(b->TexName, chosen.name.c_str());
            b->LoadTexture();
        }
    } else if (PanelClicked("IDBBS_Add")) {
        b->AddBillboardAhead(ctx.camera.position, ctx.camera.yaw, ctx.camera.pitch);
        ShowSelection(*b);
    } else if (PanelClicked("IDBBS_Del")) {
        if (b->DeleteSelected()) ShowSelection(*b);
    } else if (PanelClicked("IDBBS_Prev")) {
        b->SelectPrevious();
        ShowSelection(*b);
    } else if (PanelClicked("IDBBS_Next")) {
        b->SelectNext();
        ShowSelection(*b);
    } else if (PanelClicked("IDBBS_Apply")) {
        b->ApplySelectedToOthers();
    } else if (g_GUI.IsCommand("IDBBS_Alpha", 8)) {
        b->init_overall_power = float(SliderPos("IDBBS_Alpha", kPowerRange)) * 0.01f;
    }
}

void TBillBoardsPanel::OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX*, const TPanelMouse& mouse) {
    const bool left = g_Input.IsMouseButtonDown(0);
    const bool pressed = left && !leftWasDown;
    // Updated ahead of the early return, so a button pressed over the GUI or with Ctrl held does
    // not count as a new press when it is still down later.
    leftWasDown = left;
    TNode_BillBoards* b = Cloud(node);
    // Ctrl+click picks nodes; a press on a handle drags it.
    if (!b || !pressed || mouse.overGui || !node.selected || ctx.scene.manipulator.IsEngaged() ||
        g_Input.IsKeyDown(DIK_LCONTROL))
        return;
    const Matrix viewProjection = g_Device.GetView() * g_Device.GetProjection();
    b->selectedBillboard = b->PickBillboard(viewProjection, mouse.nx, mouse.ny);
    // Follows the new index, since the call is given no billboard.
    b->SyncManipulator();
    ShowSelection(*b);
}
