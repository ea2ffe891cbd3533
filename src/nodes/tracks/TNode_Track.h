// A path that other nodes travel along (through the Track modifier). Drawn
// only in the editor.
#pragma once

#include "engine/render/TBufferPool.h"
#include "nodes/tracks/TPath.h"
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

    // Recomputes segments and lengths, and puts the motion on segment 0.
    void RebuildPath();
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
