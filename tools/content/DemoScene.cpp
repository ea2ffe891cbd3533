// The demo scene: a camera flight over several camera tracks played in
// random order, animated figures walking along tracks and told what to do
// by triggers, props on the ground and one carried in a hand, all lit by
// the scene's own ambient and sun-like direction light, lamps and a carried
// lantern glowing with point-light flares, music with an intro and a loop,
// positioned sounds, a sound carried along a track, triggers that keep the
// scene alive, and particles (DemoParticles.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "ContentFigure.h"
#include "ContentImage.h"
#include "ContentProps.h"
#include "DemoData.h"
#include "DemoParticles.h"
#include "DemoSky.h"
#include "DemoWater.h"
#include "DemoTerrain.h"
#include "audio/TNode_Music.h"
#include "audio/TNode_Sound.h"
#include "engine/TCamera.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/TNode_Model.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/tracks/TNode_Track.h"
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

// Keys on an ellipse, the handles made by the automatic tangents; the
// camera keeps looking at one point of the scene.
void CameraLoop(TNode_CameraTrack* t, int keys, float rx, float rz, float y, float wobble, float phase,
                float speed, const Vec3& lookAt) {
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
        p.UseTPoint = true;
        p.tx = lookAt.x;
        p.ty = lookAt.y;
        p.tz = lookAt.z;
    }
    t->path.loped = true;
    t->RebuildPath();
}

void SetCommand(CommandRecord& r, const char* target, const char* command, const char* p1 = "") {
    CopyText(r.target, target);
    CopyText(r.command, command);
    CopyText(r.params[0], p1);
}

// The figure faces +z, the track turns a node's +x along the way: turning
// a further 270 degrees makes the figure face where it walks.
constexpr float kFigureTrackRotate = 270;
constexpr float kFigureHeight = 1.8f;

// A model is drawn centred on its mesh box and scaled to its height: the
// height of its centre above the ground when the mesh's y = 0 stands on it.
float CentreAboveGround(const TMeshData& mesh, float height) {
    float lo = 1e30f, hi = -1e30f;
    for (const TMeshObject& o : mesh.objects)
        for (const TSourceVertex& v : o.sourceVertices) {
            lo = std::min(lo, v.position.y);
            hi = std::max(hi, v.position.y);
        }
    return hi > lo ? (hi + lo) / 2 * height / (hi - lo) : height / 2;
}

// The model names its mesh; nothing is loaded while the scene is written.
TNode_Model* AddModel(TScene& scene, const char* name, const char* folder, const char* file, const TMeshData& mesh,
                      float x, float z, float height, float yawDegrees) {
    auto* m = Add<TNode_Model>(scene, "Model", name, folder);
    CopyText(m->mesh.name, file);
    CopyText(m->mesh.folder, TNode_Model::kMeshFolder);
    m->mesh.index = -1;
    m->scale = {height, height, height};
    m->position = {x, CentreAboveGround(mesh, height), z};
    m->rotation = MatrixRotationY(yawDegrees * kPi / 180);
    for (auto& row : m->rotation.m)
        for (float& cell : row) cell += 0.0f;  // no "-0.000000" in the file
    return m;
}

// The model is drawn lit by the scene's lights.
TNode_Model* Lit(TNode_Model* m) {
    TNode_GFX* lit = CreateGFX(TNode_GFX_PerPixelLighting::kTypeName);
    lit->Attach(m);
    m->gfx.push_back(lit);
    return m;
}

// A warm point light with its flare.
TNode_PointLight* AddPointLight(TScene& scene, const char* name, const Vec3& at, float flareSize) {
    auto* light = Add<TNode_PointLight>(scene, "PointLight", name, "Lights");
    light->SetPosition(at.x, at.y, at.z);
    light->Radius = 6;
    light->R = 1;
    light->G = 0.82f;
    light->B = 0.55f;
    auto* flare = static_cast<TNode_GFX_PL_Flare*>(CreateGFX(TNode_GFX_PL_Flare::kTypeName));
    flare->Attach(light);
    flare->Size = flareSize;
    light->gfx.push_back(flare);
    return light;
}

// The daylight: a cool fill from the sky everywhere and a warm sun from the
// side of the sky picture's sun, somewhat higher so the meadow is bright.
void AddLights(TScene& scene) {
    auto* sky = Add<TNode_AmbientLight>(scene, "AmbientLight", "Sky light", "Lights");
    sky->SetPosition(0, 10, 0);
    sky->R = 0.42f;
    sky->G = 0.45f;
    sky->B = 0.52f;
    auto* sun = Add<TNode_DirectionLight>(scene, "DirectionLight", "Sun", "Lights");
    sun->SetPosition(0, 14, 0);
    sun->R = 0.95f;
    sun->G = 0.88f;
    sun->B = 0.74f;
    // A light travels along minus the second row of its matrix: that row
    // points at the sun.
    const Vec3 toSun = Vec3Normalize({0.5f, 0.8f, 0.75f});
    const Vec3 side = Vec3Normalize(Vec3Cross({0, 0, 1}, toSun));
    const Vec3 rows[3] = {side, toSun, Vec3Cross(side, toSun)};
    for (int r = 0; r < 3; ++r) {
        sun->rotation.m[r][0] = rows[r].x + 0.0f;
        sun->rotation.m[r][1] = rows[r].y + 0.0f;
        sun->rotation.m[r][2] = rows[r].z + 0.0f;
    }
}

// A closed walk round an ellipse at the height of a figure's centre; the
// speed makes about 1.5 units a second, two strides of the walk clip.
TNode_Track* AddWalkTrack(TScene& scene, const char* name, float cx, float cz, float rx, float rz, float y) {
    auto* t = Add<TNode_Track>(scene, "Track", name, "Figures");
    constexpr int kKeys = 6;
    t->path.pointCount = kKeys * 3 + 1;
    for (int i = 0; i <= kKeys * 3; ++i) {
        float a = 2 * kPi * i / (kKeys * 3);
        t->path.points[i] = {cx + rx * std::cos(a), y, cz + rz * std::sin(a), 0.15f};
    }
    t->path.loped = true;
    t->RebuildPath();
    return t;
}

TNode_Model* AddFigure(TScene& scene, const char* name, float x, float z, float yaw, Rgba tint) {
    static const TMeshData figure = FigureMesh();
    TNode_Model* m = Lit(AddModel(scene, name, "Figures", "figure.emd", figure, x, z, kFigureHeight, yaw));
    CopyText(m->AnimGraphName, "figure.eap");
    m->R = tint.r;
    m->G = tint.g;
    m->B = tint.b;
    return m;
}

void WalkAlong(TNode_Model* figure, const char* track, const char* whenRoundTrigger = "") {
    auto* along = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    along->Attach(figure);
    CopyText(along->TrackName, track);
    CopyText(along->TrigerName, whenRoundTrigger);
    along->Rotate = kFigureTrackRotate;
    figure->gfx.push_back(along);
}

void AddFigures(TScene& scene) {
    const float y = CentreAboveGround(FigureMesh(), kFigureHeight);
    AddWalkTrack(scene, "Stroll", 0, 0, 8, 6, y);
    AddWalkTrack(scene, "Round the pillars", 2, 1, 13, 11, y);
    TNode_Model* walker = AddFigure(scene, "Walker", 8, 0, 0, {0.75f, 0.35f, 0.3f, 1});
    WalkAlong(walker, "Stroll");
    TNode_Model* wanderer = AddFigure(scene, "Wanderer", 15, 1, 0, {0.35f, 0.5f, 0.8f, 1});
    WalkAlong(wanderer, "Round the pillars", "Greeter waves");
    // Turned to face the middle of the scene.
    AddFigure(scene, "Greeter", 3.5f, -2.5f, -54, {0.4f, 0.7f, 0.4f, 1});

    // The walker carries a lantern in its right hand.
    static const TMeshData lanternMesh = LanternMesh();
    TNode_Model* lantern = Lit(AddModel(scene, "Lantern", "Figures", "lantern.emd", lanternMesh, 8, 0, 0.3f, 0));
    auto* hold = static_cast<TNode_GFX_Attach*>(CreateGFX("Attach"));
    hold->Attach(lantern);
    CopyText(hold->AttachName, "Walker");
    hold->LocatorIndex = 0;  // "hand"
    hold->Offset = MatrixTranslation(0, -0.16f, 0.02f);
    lantern->gfx.push_back(hold);
    // Its glass glows: a point light carried at the lantern's middle.
    TNode_PointLight* glow = AddPointLight(scene, "Lantern light", {8, 0, 0}, 1.0f);
    glow->Radius = 4;
    auto* carried = static_cast<TNode_GFX_Attach*>(CreateGFX("Attach"));
    carried->Attach(glow);
    CopyText(carried->AttachName, "Lantern");
    glow->gfx.push_back(carried);

    // Both walkers set off once the scene runs.
    auto* go = Add<TNode_Triger>(scene, "Triger", "Set off", "Logic");
    go->timeToSend = 0.5f;
    go->commands.resize(2);
    SetCommand(go->commands[0], "Walker", "Link", "walk");
    SetCommand(go->commands[1], "Wanderer", "Link", "walk");

    // Every 12 seconds the walker waves and, two seconds on, walks again.
    auto* wave = Add<TNode_Triger>(scene, "Triger", "Walker waves", "Logic");
    wave->timeToSend = 12.0f;
    wave->commands.resize(3);
    SetCommand(wave->commands[0], "Walker", "Link", "wave");
    SetCommand(wave->commands[1], "Walker walks on", "Activate");
    SetCommand(wave->commands[2], "Walker waves", "Activate");
    auto* on = Add<TNode_Triger>(scene, "Triger", "Walker walks on", "Logic");
    on->activeOnStartUp = false;
    on->timeToSend = 2.0f;
    on->commands.resize(1);
    SetCommand(on->commands[0], "Walker", "Link", "walk");

    // Each time the wanderer has gone round, the greeter waves at it.
    auto* greet = Add<TNode_Triger>(scene, "Triger", "Greeter waves", "Logic");
    greet->activeOnStartUp = false;
    greet->timeToSend = 0.1f;
    greet->commands.resize(1);
    SetCommand(greet->commands[0], "Greeter", "Link", "wave");

    // The greeter glances round now and then.
    auto* look = Add<TNode_Triger>(scene, "Triger", "Greeter looks", "Logic");
    look->timeToSend = 7.0f;
    look->commands.resize(2);
    SetCommand(look->commands[0], "Greeter", "Link", "look");
    SetCommand(look->commands[1], "Greeter looks", "Activate");

    // The wanderer fades out over two seconds and back in, again and again.
    auto* ghost = Add<TNode_DualTriger>(scene, "DualTriger", "Wanderer fades", "Logic");
    CopyText(ghost->cmd1Name, "vanish");
    CopyText(ghost->cmd1P[0], "2");
    CopyText(ghost->cmd2Name, "appear");
    CopyText(ghost->cmd2P[0], "2");
    ghost->delay1 = 15.0f;
    ghost->delay2 = 5.0f;
    ghost->sendBoth = false;
    std::array<char, kTargetNameSize> target{};
    CopyText(target.data(), target.size(), "Wanderer");
    ghost->targets.push_back(target);
}

void AddProps(TScene& scene) {
    const TMeshData rocks[3] = {RockMesh(0), RockMesh(1), RockMesh(2)};
    const char* rockFiles[3] = {"rock_a.emd", "rock_b.emd", "rock_c.emd"};
    struct Placed {
        const char* name;
        int kind;
        float x, z, height, yaw;
    };
    const Placed placedRocks[] = {{"Rock 1", 0, -6, 7, 1.3f, 20},   {"Rock 2", 1, 9, -6, 1.6f, 110},
                                  {"Rock 3", 2, 2, 11, 1.0f, 200},  {"Rock 4", 0, -11, -4, 0.8f, 300},
                                  {"Rock 5", 2, -3, -9, 1.9f, 75},  {"Rock 6", 1, 17, 9, 1.1f, 160}};
    for (const Placed& p : placedRocks)
        Lit(AddModel(scene, p.name, "Props", rockFiles[p.kind], rocks[p.kind], p.x, p.z, p.height, p.yaw));

    const TMeshData pillar = PillarMesh();
    for (int i = 0; i < 4; ++i) {
        float a = kPi / 4 + kPi / 2 * i;
        std::string name = "Pillar " + std::to_string(i + 1);
        Lit(AddModel(scene, name.c_str(), "Props", "pillar.emd", pillar, 18 * std::cos(a), 18 * std::sin(a), 5, 45));
    }
    const TMeshData tree = TreeMesh();
    const Placed trees[] = {{"Tree 1", 0, -16, 12, 6, 0}, {"Tree 2", 0, 20, -14, 7, 120}, {"Tree 3", 0, -22, -10, 5.5f, 240}};
    for (const Placed& p : trees) Lit(AddModel(scene, p.name, "Props", "tree.emd", tree, p.x, p.z, p.height, p.yaw));

    // Crates stacked by the greeter.
    const TMeshData crate = CrateMesh();
    Lit(AddModel(scene, "Crate 1", "Props", "crate.emd", crate, 2.2f, -4, 1, 10));
    Lit(AddModel(scene, "Crate 2", "Props", "crate.emd", crate, 3.4f, -4.3f, 1, -15));
    TNode_Model* top = Lit(AddModel(scene, "Crate 3", "Props", "crate.emd", crate, 2.8f, -4.1f, 0.8f, 40));
    top->position.y += 1.0f;

    // Street lamps between the two walks, each glass with its light.
    const TMeshData lamp = LampPostMesh();
    const Vec3 lamps[] = {{-9.5f, 0, 3}, {10, 0, 4}, {1, 0, 9}, {1.5f, 0, -8.5f}};
    for (int i = 0; i < 4; ++i) {
        const std::string post = "Lamp " + std::to_string(i + 1);
        Lit(AddModel(scene, post.c_str(), "Props", "lamp_post.emd", lamp, lamps[i].x, lamps[i].z, kLampPostHeight, 0));
        AddPointLight(scene, (post + " light").c_str(), {lamps[i].x, kLampPostGlassY, lamps[i].z}, 2.2f);
    }
}
}  // namespace

void GenerateScene(const std::string& data, TContentReport& report) {
    RegisterBuiltinTypes();
    TScene scene;
    scene.Reset();
    g_Camera = {0, 6, -30, 90, -8};

    Add<TNode>(scene, "SaverController", "Director", "", true);

    // Every flight looks into the scene, where the figures walk.
    auto* high = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight high", "Cameras");
    CameraLoop(high, 8, 40, 30, 14, 3, 0, 2.0f, {0, 0, 0});
    high->FOV = 50;
    auto* low = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight low", "Cameras");
    CameraLoop(low, 6, 22, 26, 3, 1, kPi / 3, 1.5f, {0, 1.5f, 0});
    low->FOV = 60;
    auto* close = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight close", "Cameras");
    CameraLoop(close, 6, 12, 10, 2.2f, 0.6f, kPi / 5, 1.0f, {1, 1.2f, 0});
    close->FOV = 55;
    auto* dive = Add<TNode_CameraTrack>(scene, "CameraTrack", "Flight dive", "Cameras");
    CameraLoop(dive, 5, 30, 18, 8, 6, kPi, 2.5f, {2, 1, -1});
    // The dive pauses at its first key.
    dive->path.points[0].FreezeTime = 2.0f;
    dive->RebuildPath();

    auto* music = Add<TNode_Music>(scene, "Music", "Music", "Sound");
    CopyText(music->startFile, "Data\\Sound\\intro.ogg");
    CopyText(music->loopFile, "Data\\Sound\\loop.ogg");
    music->volume = 0.8f;

    auto* chime = Add<TNode_Sound>(scene, "Sound", "Chime", "Sound");
    CopyText(chime->soundFile, "Data\\Sound\\chime.wav");
    chime->SetPosition(3, 2, -3);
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

    AddLights(scene);
    AddFigures(scene);
    AddProps(scene);
    AddParticleEmitters(scene);
    AddSky(scene, data, report);
    AddWater(scene, data, report);
    AddDemoTerrain(scene, data, report);

    TSceneFolder folders[] = {{"Cameras", 1}, {"Figures", 1}, {"Props", 0}, {"Lights", 0},
                              {"Sound", 0},   {"Logic", 0},   {"Particles", 0}};
    for (const TSceneFolder& f : folders) scene.folders.push_back(f);
    scene.folderIndex = static_cast<int32_t>(std::size(folders));
    scene.SaveScene((data + "/Scene.xml").c_str());
    NoteFile(report, true, "Scene.xml");
    scene.ClearScene();
}
