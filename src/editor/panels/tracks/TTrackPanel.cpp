/*
 * Shows and edits a path node: its loop flag and the speed of its selected key. User input arrives
 * in three ways, as dialog events, shortcut keys and picks in the view, and each rewrites the
 * controls through WriteValues after a change. ReadValues goes the other way and stores a typed
 * speed; shownPoint tells it which selection the box belongs to.
 */
#include "editor/panels/tracks/TTrackPanel.h"

#include "editor/TFlyCamera.h"
#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/InputKeys.h"

namespace {
constexpr const char* kDialog = "IDD_Track";
constexpr int kToggleStyle = 2;
}  // namespace

void TTrackPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    if (!on) return;
    auto& t = static_cast<TNode_Track&>(node);
    g_GUI.SetStyle("IDTRK_Loop", kToggleStyle);
    input.Reset();
    t.ResetMotion(0);
    WriteValues(t);
}

void TTrackPanel::WriteValues(TNode_Track& t) {
    shownPoint = t.selectedPoint;
    // KeySelected guards the index into points; otherwise the box is read-only and shows 0.
    const bool key = t.KeySelected();
    g_GUI.SetStyle(speed.Id(), key ? GUI_EditBox::kUnsignedReal : GUI_EditBox::kReadOnly);
    if (key)
        speed.Show(t.path.points[t.selectedPoint].Speed);
    else
        speed.ShowText("0");
    g_GUI.SetCheck("IDTRK_Loop", t.path.loped);
}

void TTrackPanel::ReadValues(TNode_Track& t) {
    // When the selection has moved on, the box is rewritten first, so text typed for the old point
    // is not stored in the new one.
    if (t.selectedPoint != shownPoint) WriteValues(t);
    float v = 0;
    if (t.KeySelected() && speed.Typed(0.01f, kMaxSpeed, v)) t.path.points[t.selectedPoint].Speed = v;
}

void TTrackPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_Track&>(node);
    ReadValues(t);
    g_GUI.SetCheck("IDTRK_Loop", t.path.loped);
}

void TTrackPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_Track&>(node);
    ReadValues(t);
    if (PanelClicked("IDTRK_Add")) t.AddKey(ctx.camera.position);
    if (PanelClicked("IDTRK_Del")) t.DeleteSelectedKey();
    if (PanelClicked("IDTRK_Loop")) t.SetLooped(!t.path.loped);
    // Enter rewrites the box too, so it shows the value kept: a typed 0.001 is held to 0.01 and
    // appears as 0.010.
    if (PanelClicked("IDTRK_Add") || PanelClicked("IDTRK_Del") || PanelClicked("IDTRK_Loop") ||
        PanelEntered(speed.Id()))
        WriteValues(t);
}

void TTrackPanel::EditorUpdate(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_Track&>(node);
    bool changed = false;
    if (TPathPanelInput::Key(DIK_Y)) changed |= t.DeleteSelectedKey();
    if (TPathPanelInput::Key(DIK_P)) changed |= t.AddKey(ctx.camera.position);
    if (TPathPanelInput::Key(DIK_T)) changed |= t.SetLooped(!t.path.loped);
    if (changed) WriteValues(t);
}

void TTrackPanel::OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX*, const TPanelMouse& mouse) {
    auto& t = static_cast<TNode_Track&>(node);
    // PickPress must run first on each call, as it also records the button state.
    if (input.PickPress(ctx, mouse) && t.PickPoint(TPathPanelInput::ViewProjection(), mouse.nx, mouse.ny))
        WriteValues(t);
}
