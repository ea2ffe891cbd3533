// A path for the camera: per key a speed, a pause, a turning speed, an
// optional fixed look-at target and automatic tangents, plus the field of
// view used while the camera runs along it. The saver controller plays
// camera tracks in random order. Drawn only in the editor.
#pragma once

#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/mesh/TMeshManager.h"
#include "nodes/tracks/TPath.h"
#include "nodes/tracks/TPathEditing.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_CameraTrack : public TNode {
public:
    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // Previewing, the motion runs along the path and carries g_Camera with
    // it, starting over at the end as the saver controller does; else,
    // while selected in the editor, the motion runs on its own.
    void Update(float dt) override;
    // Play begins: the preview ends.
    void Start() override;
    // The selected point (or target) follows the manipulator's position, a
    // key also its rotation; nothing selected, nothing moves: the camera
    // track has no position of its own.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    // Recomputes segments, lengths and automatic tangents, and puts the
    // motion on segment 0.
    void RebuildPath();
    // RebuildPath and the manipulator synced, after an edit.
    void PathEdited();

    // The editor's operations (TPathEditing.h); false when nothing changed.
    bool AddKey(const Vec3& eye);
    bool DeleteSelectedKey();
    bool SetLooped(bool on);
    bool KeySelected() const { return IsKeyPoint(selectedPoint) && selectedPoint < path.pointCount; }
    // Of the selected key: UseTPoint switched, the target put at eye (only
    // while UseTPoint is set), autoGenTangent switched.
    bool ToggleUseTarget();
    bool SetTargetAt(const Vec3& eye);
    bool ToggleAutoTangent();
    // Needs two points to switch on; the motion starts on segment 0 and
    // g_Camera goes to its start. False when nothing changed.
    bool SetPreview(bool on);
    // The motion's place and direction into g_Camera.
    void MotionToCamera() const;

    // Pick ids of the look-at targets: this plus the key's index.
    static constexpr int kTargetPickId = 1000;
    // The points a pick may find: all but a loop's last and the handles of
    // automatic-tangent keys, and the targets of UseTPoint keys.
    std::vector<TPickCandidate> PickCandidates() const;
    // Selects the point or target under the pointer; false (selection
    // kept) for none.
    bool PickPoint(const Matrix& viewProj, float x, float y);
    void ApplyAutoTangents();
    void ResetMotion(int segment) { path.ResetMotion(motion, segment); }
    void AdvanceMotion(float dt) { path.AdvanceMotion(motion, dt, 1.0f); }
    // The projection for this track's field of view.
    Matrix Projection() const;

    TPath<TCameraPoint> path;
    int32_t selectedPoint = 0;
    int32_t selectedTarget = -1;
    float FOV = 45.0f;
    TPathMotion motion;
    bool previewing = false;
    TBufferRef lines = -1;  // the editor's picture of the path
    TMeshRef icon;          // the camera drawn at the motion position
};

// Projection with horizontal field fov (degrees) and a vertical field of
// three quarters of it, near plane 0.05, far plane 300.
Matrix CameraTrackProjection(float fovDegrees);
// The editor's default projection (40.5 degrees across, 33 up and down).
Matrix EditorDefaultProjection();

class TNode_CameraTrack_Desc : public TNode_Desc {
public:
    static TNode_CameraTrack_Desc& Instance();
    const char* GetTypeName() override { return "CameraTrack"; }
    const char* GetCategory() override { return "Cameras"; }
    const char* GetButtonCaption() override { return "TrackCam"; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }
    bool IsVisibleWhenPlaying() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_CameraTrack; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
