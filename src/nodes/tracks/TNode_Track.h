// A path that other nodes travel along (through the Track modifier). Drawn
// only in the editor.
#pragma once

#include <vector>

#include "engine/render/TBufferPool.h"
#include "nodes/tracks/TPath.h"
#include "nodes/tracks/TPathEditing.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_Track : public TNode {
public:
    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // While selected in the editor the motion runs along the path, starting
    // over at its end.
    void Update(float dt) override;
    // The selected point follows the manipulator's position (a key also
    // its rotation); with no point selected the node does.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    // The editor's operations (TPathEditing.h); after each that changed
    // something the path is rebuilt, the manipulator synced and the motion
    // put back on segment 0. False when nothing changed.
    bool AddKey(const Vec3& eye);
    bool DeleteSelectedKey();
    bool SetLooped(bool on);
    bool KeySelected() const { return IsKeyPoint(selectedPoint) && selectedPoint < path.pointCount; }
    // The points a pick may find: all but a loop's last.
    std::vector<TPickCandidate> PickCandidates() const;
    // Selects the point under the pointer; false (selection kept) for none.
    bool PickPoint(const Matrix& viewProj, float x, float y);

    // Recomputes segments and lengths, and puts the motion on segment 0.
    void RebuildPath();
    // RebuildPath and the manipulator synced, after an edit.
    void PathEdited();
    void ResetMotion(int segment) { path.ResetMotion(motion, segment); }
    void AdvanceMotion(float dt) { path.AdvanceMotion(motion, dt, turnRate); }

    TPath<TTrackPoint> path;
    int32_t selectedPoint = 0;
    TPathMotion motion;
    float turnRate = 0.1f;
    TBufferRef lines = -1;  // the editor's picture of the path
};

class TNode_Track_Desc : public TNode_Desc {
public:
    static TNode_Track_Desc& Instance();
    const char* GetTypeName() override { return "Track"; }
    const char* GetCategory() override { return "Track"; }
    const char* GetButtonCaption() override { return "Track"; }
    bool HasScale() override { return false; }
    bool IsVisibleWhenPlaying() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_Track; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
