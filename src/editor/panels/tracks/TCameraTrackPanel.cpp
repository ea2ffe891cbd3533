/*
 * Edits a camera track through its dialog, keyboard keys and clicks in the view, with the node
 * holding the path, selection and preview switch. WriteValues puts the selected key into the boxes
 * and ReadValues takes typed numbers back, with shownPoint guarding against a selection that
 * changed in between. Buttons and keys call the same node methods. FollowPreview then brings the
 * editor's projection, the manipulator and the preview check in line with the node, and so runs at
 * the end of each refresh, event and update.
 */
#include "editor/panels/tracks/TCameraTrackPanel.h"

#include "editor/TFlyCamera.h"
#include "editor/TSceneEditing.h"
#include "editor/panels/PanelControls.h"
#include "engine/Manipulator.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "platform/InputKeys.h"

namespace {
constexpr const char* kDialog = "IDD_CameraTrack";
constexpr int kToggleStyle = 2;
}  // namespace

// The cast is unchecked here and in the other handlers: the caller must pass only nodes of the
// type that TypeName gives.
void TCameraTrackPanel::ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX*, bool on) {
    auto& t = static_cast<TNode_CameraTrack&>(node);
    g_GUI.ShowWidget(kDialog, on);
    if (!on) {
        // Leaving the panel ends the preview, otherwise the editor would go on using the track's
        // projection.
        SetPreview(ctx, t, false);
        return;
    }
    for (const char* id : {"IDCT_Loop", "IDCT_UseTPt", "IDCT_AutoTangent", "IDCT_Tst"})
        g_GUI.SetStyle(id, kToggleStyle);
    for (const TTypedNumber* box : {&speed, &freeze, &turn, &fov}) g_GUI.SetStyle(box->Id(), GUI_EditBox::kUnsignedReal);
    input.Reset();
    t.ResetMotion(0);
    // The scene keeps the manipulator hidden for a type without a position;
    // the track's points take it.
    t.SyncManipulator();
    fov.Show(t.FOV);
    WriteValues(t);
    FollowPreview(ctx, t);
}

void TCameraTrackPanel::WriteValues(TNode_CameraTrack& t) {
    shownPoint = t.selectedPoint;
    const bool key = t.KeySelected();
    for (TTypedNumber* box : {&speed, &freeze, &turn})
        g_GUI.SetStyle(box->Id(), key ? GUI_EditBox::kUnsignedReal : GUI_EditBox::kReadOnly);
    if (key) {
        const TCameraPoint& p = t.path.points[t.selectedPoint];
        speed.Show(p.Speed);
        freeze.Show(p.FreezeTime);
        turn.Show(p.RotSpeed);
    } else {
        for (TTypedNumber* box : {&speed, &freeze, &turn}) box->ShowText("0");
    }
    SetChecks(t);
}

void TCameraTrackPanel::SetChecks(TNode_CameraTrack& t) {
    const bool key = t.KeySelected();
    g_GUI.SetCheck("IDCT_Loop", t.path.loped);
    // The test of key comes first because selectedPoint is only a usable index while a key is
    // selected.
    g_GUI.SetCheck("IDCT_UseTPt", key && t.path.points[t.selectedPoint].UseTPoint);
    g_GUI.SetCheck("IDCT_AutoTangent", key && t.path.points[t.selectedPoint].autoGenTangent);
    g_GUI.SetCheck("IDCT_Tst", t.previewing);
}

void TCameraTrackPanel::ReadValues(TNode_CameraTrack& t) {
    // If the selection moved since the boxes were filled, they are rewritten first, so a number
    // meant for the former key does not land in the new one.
    if (t.selectedPoint != shownPoint) WriteValues(t);
    float v = 0;
    // The field of view belongs to the whole track, so it is read before the return for no
    // selected key.
    if (fov.Typed(kMinFov, kMaxFov, v)) t.FOV = v;
    if (!t.KeySelected()) return;
    TCameraPoint& p = t.path.points[t.selectedPoint];
    if (speed.Typed(0.01f, kMaxValue, v)) p.Speed = v;
    if (turn.Typed(0.01f, kMaxValue, v)) p.RotSpeed = v;
    // A pause may be 0, unlike the two speeds, which start at 0.01.
    if (freeze.Typed(0.0f, kMaxValue, v)) {
        p.FreezeTime = v;
        // A pause at the first key is taken when the motion starts.
        t.ResetMotion(0);
    }
}

void TCameraTrackPanel::SetPreview(TPanelContext& ctx, TNode_CameraTrack& t, bool on) {
    t.SetPreview(on);
    FollowPreview(ctx, t);
}

void TCameraTrackPanel::FollowPreview(TPanelContext& ctx, TNode_CameraTrack& t) {
    if (t.previewing) {
        const Matrix projection = t.Projection();
        ctx.editing.SetCameraPreview(&projection);
        // Nothing of the editor's in the saver's view.
        if (t.manipulator) t.manipulator->visible = false;
    } else {
        // The manipulator is restored only on the way out of a preview. While none is running, the
        // repeated calls leave it alone.
        if (ctx.editing.CameraPreview()) {
            ctx.editing.SetCameraPreview(nullptr);
            t.SyncManipulator();
        }
    }
    g_GUI.SetCheck("IDCT_Tst", t.previewing);
}

void TCameraTrackPanel::RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_CameraTrack&>(node);
    ReadValues(t);
    SetChecks(t);
    // The field of view may change while looking through the track.
    FollowPreview(ctx, t);
}

void TCameraTrackPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_CameraTrack&>(node);
    // Typed numbers are stored before the buttons act, because adding or deleting a key can change
    // which point they belong to.
    ReadValues(t);
    bool changed = false;
    if (PanelClicked("IDCT_Add")) changed |= t.AddKey(ctx.camera.position);
    if (PanelClicked("IDCT_Del")) changed |= t.DeleteSelectedKey();
    if (PanelClicked("IDCT_Loop")) changed |= t.SetLooped(!t.path.loped);
    if (PanelClicked("IDCT_UseTPt")) changed |= t.ToggleUseTarget();
    if (PanelClicked("IDCT_AutoTangent")) changed |= t.ToggleAutoTangent();
    if (PanelClicked("IDCT_Tst")) SetPreview(ctx, t, !t.previewing);
    // WriteValues does not touch the field of view, so its box is rewritten here with the value in
    // use.
    if (PanelEntered(fov.Id())) fov.Show(t.FOV);
    // The |= evaluates its right side even when changed is already true, so each box is asked. A
    // completed entry counts as a change to have its text rewritten from the key.
    for (const TTypedNumber* box : {&speed, &freeze, &turn}) changed |= PanelEntered(box->Id());
    if (changed) WriteValues(t);
    SetChecks(t);
    FollowPreview(ctx, t);
}

void TCameraTrackPanel::EditorUpdate(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_CameraTrack&>(node);
    const Vec3 eye = ctx.camera.position;
    bool changed = false;
    if (TPathPanelInput::Key(DIK_Y)) changed |= t.DeleteSelectedKey();
    if (TPathPanelInput::Key(DIK_P)) changed |= t.AddKey(eye);
    if (TPathPanelInput::Key(DIK_T)) changed |= t.SetLooped(!t.path.loped);
    if (TPathPanelInput::Key(DIK_R)) changed |= t.ToggleUseTarget();
    if (TPathPanelInput::Key(DIK_E)) changed |= t.SetTargetAt(eye);
    if (TPathPanelInput::Key(DIK_O)) changed |= t.ToggleAutoTangent();
    // SetPreview updates the preview check itself, so this key does not need to set changed.
    if (TPathPanelInput::Key(DIK_F12)) SetPreview(ctx, t, !t.previewing);
    if (changed) WriteValues(t);
    FollowPreview(ctx, t);
}

void TCameraTrackPanel::OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX*, const TPanelMouse& mouse) {
    auto& t = static_cast<TNode_CameraTrack&>(node);
    // Looking through the track, the view is the saver's: nothing to pick.
    if (input.PickPress(ctx, mouse) && !t.previewing &&
        t.PickPoint(TPathPanelInput::ViewProjection(), mouse.nx, mouse.ny))
        WriteValues(t);
}
