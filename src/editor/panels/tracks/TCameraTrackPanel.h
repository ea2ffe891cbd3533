// The panel of a camera track ("IDD_CameraTrack"): add and delete key
// points, the loop, the preview through the track's camera, its field of
// view, and of the selected key its speed, pause, turning speed, look-at
// target switch and automatic tangents. In the view points and targets are
// picked with a left click and moved with the manipulator. Keys: P adds a
// key point at the camera eye, Y deletes the selected one, T switches the
// loop, R the selected key's target, E puts that target at the camera eye,
// O switches its automatic tangents, F12 the preview.
// The preview looks through the track as the saver does: the view from
// g_Camera, the track's projection (TSceneEditing::SetCameraPreview).
// Depends on the GUI manager, the camera track node, the scene editing and
// the fly camera.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "editor/panels/tracks/TPathPanelInput.h"
#include "editor/panels/tracks/TTypedNumber.h"

class TNode_CameraTrack;

class TCameraTrackPanel : public TNodePanel {
public:
    static constexpr float kMinFov = 5.0f, kMaxFov = 120.0f;
    // Highest speed, turning speed and pause a key takes (the lowest speeds
    // are the 0.01 the motion is held to).
    static constexpr float kMaxValue = 1e6f;

    const char* TypeName() const override { return "CameraTrack"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void EditorUpdate(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override;

private:
    void WriteValues(TNode_CameraTrack& t);
    void ReadValues(TNode_CameraTrack& t);
    void SetChecks(TNode_CameraTrack& t);
    // The preview switched, the editor's view following.
    void SetPreview(TPanelContext& ctx, TNode_CameraTrack& t, bool on);
    void FollowPreview(TPanelContext& ctx, TNode_CameraTrack& t);

    TTypedNumber speed{"IDCT_ESP"}, freeze{"IDCT_EFZ"}, turn{"IDCT_ERSP"}, fov{"IDCT_EFOV"};
    TPathPanelInput input;
    int shownPoint = -2;  // the selection the boxes show
};
