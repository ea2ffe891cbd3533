// A path for the camera: per key a speed, a pause, a turning speed, an
// optional fixed look-at target and automatic tangents, plus the field of
// view used while the camera runs along it. The saver controller plays
// camera tracks in random order. Drawn only in the editor.
#pragma once

#include "engine/render/TBufferPool.h"
#include "engine/mesh/TMeshManager.h"
#include "nodes/tracks/TPath.h"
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

    // Recomputes segments, lengths and automatic tangents, and puts the
    // motion on segment 0.
    void RebuildPath();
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
