// The demo scene: a camera flight over several camera tracks played in
// random order, music with an intro and a loop, positioned sounds, a sound
// carried along a track, and triggers that keep the scene alive.
#include <cmath>
#include <string>

#include "DemoData.h"
#include "audio/TNode_Music.h"
#include "audio/TNode_Sound.h"
#include "engine/TCamera.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_CameraTrack.h"
#include "nodes/TNode_GFX_Track.h"
#include "nodes/TNode_Track.h"
#include "platform/TextUtil.h"
#include "scene/TNode_DualTriger.h"
#include "scene/TNode_Triger.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kPi = 3.14159265f;

template <class T>
T* Add(TScene& scene, const char* type, const char* name, const char* folder, bool controller = false) {
    TNode* n = CreateNode(type);
    n->SetName(name);
    n->SetTreePath(folder);
    (controller ? scene.controllers : scene.objects).push_back(n);
    return static_cast<T*>(n);
}

// Keys on an ellipse, the handles made by the automatic tangents.
void CameraLoop(TNode_CameraTrack* t, int keys, float rx, float rz, float y, float wobble, float phase,
                float speed) {
    t->path.pointCount = static_cast<uint16_t>(keys * 3 + 1);
    for (int k = 0; k <= keys; ++k) {
        float a = phase + 2 * kPi * k / keys;
        TCameraPoint& p = t->path.points[k * 3];
        p = {};
        p.x = rx * std::cos(a);
        p.z = rz * std::sin(a);
        p.y = y + wobble * std::sin(3 * a);
        p.Speed = speed * (0.8f + 0.4f * float(k % 2));
        p.RotSpeed = 0.6f;
        p.autoGenTangent = true;
    }
    t->path.loped = true;
    t->RebuildPath();
}

void SetCommand(CommandRecord& r, const char* target, const char* command) {
    CopyText(r.target, target);
    CopyText(r.command, command);
}
}  // namespace

void GenerateScene(const std::string& data, TContentReport& report) {
    RegisterBuiltinTypes();
    TScene scene;
    scene.Reset();
    g_Camera = {0, 6, -30, 90, -8};

    Add<TNode>(scene, "SaverController", "Director", "", true);

    auto* high = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight high", "Cameras");
    CameraLoop(high, 8, 40, 30, 14, 3, 0, 2.0f);
    high->FOV = 50;
    auto* low = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight low", "Cameras");
    CameraLoop(low, 6, 22, 26, 3, 1, kPi / 3, 1.5f);
    low->FOV = 60;
    auto* dive = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight dive", "Cameras");
    CameraLoop(dive, 5, 30, 18, 8, 6, kPi, 2.5f);
    // The dive pauses at its first key, looking at the middle of the scene.
    dive->path.points[0].FreezeTime = 2.0f;
    dive->path.points[0].UseTPoint = true;
    dive->path.points[0].tx = 0;
    dive->path.points[0].ty = 2;
    dive->path.points[0].tz = 0;
    dive->RebuildPath();

    auto* music = Add<TNode_Music>(scene, "Music", "Music", "Sound");
    CopyText(music->startFile, "Data\\Sound\\intro.ogg");
    CopyText(music->loopFile, "Data\\Sound\\loop.ogg");
    music->volume = 0.8f;

    auto* chime = Add<TNode_Sound>(scene, "Sound", "Chime", "Sound");
    CopyText(chime->soundFile, "Data\\Sound\\chime.wav");
    chime->SetPosition(0, 2, 0);
    chime->distance = 60;
    chime->distToFall = 20;
    chime->activeOnStartUp = false;

    // The wind travels round the scene on a track.
    auto* windPath = Add<TNode_Track>(scene, "Track", "Wind path", "Sound");
    windPath->path.pointCount = 13;
    for (int i = 0; i <= 12; ++i) {
        float a = 2 * kPi * i / 12;
        windPath->path.points[i] = {25 * std::cos(a), 4 + 2 * std::sin(2 * a), 25 * std::sin(a), 1.5f};
    }
    windPath->path.loped = true;
    windPath->RebuildPath();
    auto* wind = Add<TNode_Sound>(scene, "Sound", "Wind", "Sound");
    CopyText(wind->soundFile, "Data\\Sound\\wind.wav");
    wind->looped = true;
    wind->distance = 40;
    wind->distToFall = 15;
    auto* along = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    along->Attach(wind);
    CopyText(along->TrackName, "Wind path");
    wind->gfx.push_back(along);

    // A chime every eight seconds: the trigger switches itself on again.
    auto* timer = Add<TNode_Triger>(scene, "Triger", "Chime timer", "Logic");
    timer->timeToSend = 8.0f;
    timer->commands.resize(2);
    SetCommand(timer->commands[0], "Chime", "Activate");
    SetCommand(timer->commands[1], "Chime timer", "Activate");

    // Clicks that wander between two spots, one after the other.
    const char* spots[2] = {"Click left", "Click right"};
    for (int i = 0; i < 2; ++i) {
        auto* click = Add<TNode_Sound>(scene, "Sound", spots[i], "Sound");
        CopyText(click->soundFile, "Data\\Sound\\click.wav");
        click->SetPosition(i ? 12.0f : -12.0f, 1, 5);
        click->activeOnStartUp = false;
    }
    auto* dual = Add<TNode_DualTriger>(scene, "DualTriger", "Click walker", "Logic");
    CopyText(dual->cmd1Name, "Activate");
    CopyText(dual->cmd2Name, "Deactivate");
    dual->delay1 = 3.0f;
    dual->delay2 = 0.5f;
    dual->sendBoth = false;
    for (const char* s : spots) {
        std::array<char, kTargetNameSize> t{};
        CopyText(t.data(), t.size(), s);
        dual->targets.push_back(t);
    }

    TSceneFolder folders[] = {{"Cameras", 1}, {"Sound", 0}, {"Logic", 0}};
    for (const TSceneFolder& f : folders) scene.folders.push_back(f);
    scene.folderIndex = 3;
    scene.SaveScene((data + "/Scene.xml").c_str());
    NoteFile(report, true, "Scene.xml");
    scene.ClearScene();
}
