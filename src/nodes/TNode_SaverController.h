// The screensaver's camera director: plays the scene's camera tracks one
// after another in random order, each from its first to its last key, and
// puts the camera position and direction into g_Camera.
#pragma once

#include <vector>

#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_CameraTrack;

class TNode_SaverController : public TNode {
public:
    void Init() override;
    void Update(float dt) override;
    void Start() override;
    void Stop() override;
    void SyncManipulator() override;
    TNode_Desc* GetDesc() override;

    void BuildPlaylist();

    std::vector<TNode_CameraTrack*> playlist;
    int32_t current = -1;
    // The track that played last, so that a new order does not start with it.
    TNode_CameraTrack* lastTrack = nullptr;
    float distance = 0;
    int32_t segment = 0;
    float yaw = 0;
    float pitch = 0;
    // The projection of the current track, as last handed to the device.
    Matrix projection;

private:
    void StartTrack(TNode_CameraTrack* track);
    void ApplyProjection(const Matrix& m);
};

class TNode_SaverController_Desc : public TNode_Desc {
public:
    static TNode_SaverController_Desc& Instance();
    const char* GetTypeName() override { return "SaverController"; }
    const char* GetKind() override { return "SceneController"; }
    const char* GetCategory() override { return "Screen Saver"; }
    const char* GetButtonCaption() override { return "Controller"; }
    bool IsCloneable() override { return false; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_SaverController; }
};
