// Sound effect node: one sample, played flat or placed in 3-D at the node's
// position with its own distance fall-off (full volume up to distToFall,
// silent beyond distance, linear between). Plays through g_Sound's samples.
// Depends on the scene framework, the render device (its view is the
// listener), the mesh cache and the sound manager.
#pragma once

#include "audio/TSoundManager.h"
#include "engine/mesh/TMeshManager.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_Sound : public TNode {
public:
    // The placed source sits at unit distance in its direction, well inside
    // these distances, so the back end only pans it; the node does the
    // fall-off itself.
    static constexpr float kBackendDistance = 100.0f;

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Update(float dt) override;
    void Activate(bool on) override;
    void Start() override;
    void Stop() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The editor's manipulator moves the node: position only.
    void ApplyManipulator() override;
    void SyncManipulator() override;


    // 1 up to distToFall, 0 beyond distance, linear between.
    float DistanceFactor(float d) const;

    bool is3D = true;
    float distance = 30.0f;
    float distToFall = 10.0f;
    bool looped = false;
    char soundFile[kSoundNameSize] = {};
    int sample = -1;
    float volume = 1.0f;  // 0..1
    TMeshRef speakerMesh;  // the editor's icon
};

class TNode_Sound_Desc : public TNode_Desc {
public:
    static TNode_Sound_Desc& Instance();

    const char* GetTypeName() override { return "Sound"; }
    const char* GetCategory() override { return "Sound"; }
    const char* GetButtonCaption() override { return "SFX"; }
    bool IsVisibleWhenPlaying() override { return false; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override;
    void CopyTypeFields(TNode* to, TNode* from) override;
};
