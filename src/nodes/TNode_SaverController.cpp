/*
 * Plays the scene's camera tracks in shuffled order and steers g_Camera along them while the scene
 * plays. Start builds the playlist and rewinds its first track; Update then advances the current
 * track by dt, moves on when it finishes, and copies the resulting pose and projection to the
 * camera and the device. Progress lives in the controller's own distance, segment, yaw and pitch,
 * which are loaded into the track before a step and read back after it. A current of -1 means
 * there is nothing to play.
 */
#include "nodes/TNode_SaverController.h"

#include <cstdlib>
#include <utility>

#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TScene.h"

namespace {
// The shuffle was tuned for a generator of 15 random bits.
int Rand15() { return std::rand() % 32768; }
}  // namespace

TNode_SaverController_Desc& TNode_SaverController_Desc::Instance() {
    static TNode_SaverController_Desc desc;
    return desc;
}

TNode_Desc* TNode_SaverController::GetDesc() { return &TNode_SaverController_Desc::Instance(); }

void TNode_SaverController::Init() {
    position = {0, 0, 0};
    scale = {1, 1, 1};
}

void TNode_SaverController::SyncManipulator() {
    // The controller has no place in the scene: nothing to move.
}

void TNode_SaverController::BuildPlaylist() {
    playlist.clear();
    if (std::vector<TNode*>* tracks = FindTypeIndex("CameraTrack"))
        for (TNode* n : *tracks) playlist.push_back(static_cast<TNode_CameraTrack*>(n));
    if (playlist.empty()) {
        current = -1;
        return;
    }
    current = 0;
    const float count = static_cast<float>(playlist.size());
    // Between 25 and 125 swaps: a draw of 0 gives 25, a draw of 32767 gives 125.
    int swaps = static_cast<int>(Rand15() / 32767.0f * 100.0f + 25.0f);
    for (int i = 0; i < swaps; ++i) {
        // The 0.01 keeps the index below the size: with 5 tracks the largest draw gives 4.99, cut
        // to 4.
        size_t a = static_cast<size_t>(Rand15() / 32767.0f * (count - 0.01f));
        size_t b = static_cast<size_t>(Rand15() / 32767.0f * (count - 0.01f));
        std::swap(playlist[a], playlist[b]);
    }
    // Never the same track twice in a row across a new order.
    if (playlist.size() > 1 && playlist.front() == lastTrack) std::swap(playlist.front(), playlist.back());
}

void TNode_SaverController::StartTrack(TNode_CameraTrack* track) {
    track->ResetMotion(0);
    lastTrack = track;
}

void TNode_SaverController::Start() {
    lastTrack = nullptr;
    current = -1;
    BuildPlaylist();
    if (current < 0) return;
    StartTrack(playlist[0]);
    yaw = playlist[0]->motion.yaw;
    pitch = playlist[0]->motion.pitch;
    distance = 0;
    segment = 0;
}

void TNode_SaverController::Update(float dt) {
    TNode::Update(dt);
    if (!g_Scene.playing || current < 0 || current >= static_cast<int32_t>(playlist.size())) return;
    TNode_CameraTrack* track = playlist[current];
    // The track's motion is overwritten with the controller's copy, so a change made to it between
    // frames does not shift the playback; finished is cleared so that it reports this step alone.
    track->motion.distance = distance;
    track->motion.segment = segment;
    track->motion.yaw = yaw;
    track->motion.pitch = pitch;
    track->motion.finished = false;
    track->AdvanceMotion(dt);
    if (track->motion.finished) {
        if (++current >= static_cast<int32_t>(playlist.size())) BuildPlaylist();
        // The scene may have no camera track left: then the controller idles.
        if (current < 0) return;
        track = playlist[current];
        // The new track is rewound but not advanced: this frame shows its reset pose, and the
        // read-back below also replaces the old track's distance and segment.
        StartTrack(track);
    }
    distance = track->motion.distance;
    segment = track->motion.segment;
    yaw = track->motion.yaw;
    pitch = track->motion.pitch;
    g_Camera.xc = track->motion.position.x;
    g_Camera.yc = track->motion.position.y;
    g_Camera.zc = track->motion.position.z;
    g_Camera.alpha = yaw;
    g_Camera.betta = pitch;
    ApplyProjection(track->Projection());
}

void TNode_SaverController::Stop() { ApplyProjection(EditorDefaultProjection()); }

void TNode_SaverController::ApplyProjection(const Matrix& m) {
    projection = m;
    g_Device.SetProjection(m);
}
