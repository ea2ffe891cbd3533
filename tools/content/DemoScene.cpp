// The demo scene: five camera flights of one length played in random
// order, each cut covered by a short fade to black; animated figures
// walking along tracks and told what to do by triggers (a walker's track
// carries it only while it walks); props on the ground and one carried in a
// hand, lit by the sky's ambient light and the low evening sun; lamps and a
// carried lantern glowing with point-light flares; music with an intro and
// a loop, a flat bed of breeze and birdsong, positioned sounds and one
// carried along a track; particles (DemoParticles.h).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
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
// Every flight lasts this long, so one timer can close the picture over
// each cut. A hair over a whole number of frames at the usual frame rates
// (25 to 144 a second): the flight and the timer then end on the same frame.
constexpr float kDemoFlightSeconds = 24.01f;

template <class T>
T* Add(TScene& scene, const char* type, const char* name, const char* folder, bool controller = false) {
    TNode* n = CreateNode(type);
    n->SetName(name);
    n->SetTreePath(folder);
    (controller ? scene.controllers : scene.objects).push_back(n);
    return static_cast<T*>(n);
}

// A key of a flight: where the camera passes, and either a point it keeps
// looking at from there to the next key or (look = false) the way ahead;
// a pause there, in seconds.
struct FlightKey {
    float x, y, z;
    bool look = false;
    float tx = 0, ty = 0, tz = 0;
    float pause = 0;
};

// A flight through the keys, its handles made by the automatic tangents,
// later given one speed (TimeFlight) so that it lasts kDemoFlightSeconds
// with its pauses: the cut fades (AddCutFades) keep time with it.
TNode_CameraTrack* AddFlight(TScene& scene, const char* name, float fov, bool looped,
                             std::initializer_list<FlightKey> keys) {
    auto* t = Add<TNode_CameraTrack>(scene, "CameraTrack", name, "Cameras");
    t->FOV = fov;
    int k = 0;
    for (const FlightKey& key : keys) {
        TCameraPoint& p = t->path.points[k * 3];
        p = {};
        p.x = key.x;
        p.y = key.y;
        p.z = key.z;
        p.UseTPoint = key.look;
        p.tx = key.tx;
        p.ty = key.ty;
        p.tz = key.tz;
        p.FreezeTime = key.pause;
        p.RotSpeed = 0.35f;
        p.autoGenTangent = true;
        ++k;
    }
    if (looped) {
        t->path.points[k * 3] = t->path.points[0];
        t->path.points[k * 3].FreezeTime = 0;
        ++k;
    }
    t->path.pointCount = static_cast<uint16_t>((k - 1) * 3 + 1);
    t->path.loped = looped;
    t->RebuildPath();
    return t;
}

// Once the flights lie on the ground, their speed: the motion covers ten
// times the speed in units each second.
void TimeFlight(TNode_CameraTrack* t) {
    float length = 0, pauses = 0;
    for (int s = 0; s < t->path.segmentCount; ++s) {
        length += t->path.segmentLength[s];
        pauses += t->path.points[s * 3].FreezeTime;
    }
    const float speed = length / (10 * (kDemoFlightSeconds - pauses));
    for (int i = 0; i < t->path.pointCount; ++i) t->path.points[i].Speed = speed;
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

// The evening light: a cool fill from the sky everywhere and a warm sun
// from where the sky picture shows it, low over the lake.
void AddLights(TScene& scene) {
    auto* sky = Add<TNode_AmbientLight>(scene, "AmbientLight", "Sky light", "Lights");
    sky->SetPosition(0, 10, 0);
    sky->R = 0.5f;
    sky->G = 0.52f;
    sky->B = 0.6f;
    auto* sun = Add<TNode_DirectionLight>(scene, "DirectionLight", "Sunlight", "Lights");
    sun->SetPosition(0, 14, 0);
    sun->R = 1.0f;
    sun->G = 0.86f;
    sun->B = 0.68f;
    // A light travels along minus the second row of its matrix: that row
    // points at the sun.
    const Vec3 toSun = DemoSunDirection();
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
    // Up and down the shore, mirrored in the lake beside it.
    AddWalkTrack(scene, "Along the shore", 46.5f, 2, 1.2f, 13, y);
    TNode_Model* shore = AddFigure(scene, "Shore walker", 47.7f, 2, 0, {0.85f, 0.7f, 0.35f, 1});
    WalkAlong(shore, "Along the shore");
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

    // A walker's track carries it only while it is active: both stand
    // idle until they set off, walking from the first step they take.
    walker->activeOnStartUp = false;
    wanderer->activeOnStartUp = false;
    shore->activeOnStartUp = false;
    auto* go = Add<TNode_Triger>(scene, "Triger", "Set off", "Logic");
    go->timeToSend = 0.5f;
    go->commands.resize(6);
    SetCommand(go->commands[0], "Walker", "Link", "walk");
    SetCommand(go->commands[1], "Walker", "Activate");
    SetCommand(go->commands[2], "Wanderer", "Link", "walk");
    SetCommand(go->commands[3], "Wanderer", "Activate");
    SetCommand(go->commands[4], "Shore walker", "Link", "walk");
    SetCommand(go->commands[5], "Shore walker", "Activate");

    // Every 12 seconds the walker stops and waves, and walks on before the
    // wave is over (the wave's own end would pick what comes next at random).
    auto* wave = Add<TNode_Triger>(scene, "Triger", "Walker waves", "Logic");
    wave->timeToSend = 12.0f;
    wave->commands.resize(4);
    SetCommand(wave->commands[0], "Walker", "Deactivate");
    SetCommand(wave->commands[1], "Walker", "Link", "wave");
    SetCommand(wave->commands[2], "Walker walks on", "Activate");
    SetCommand(wave->commands[3], "Walker waves", "Activate");
    auto* on = Add<TNode_Triger>(scene, "Triger", "Walker walks on", "Logic");
    on->activeOnStartUp = false;
    on->timeToSend = 2.2f;
    on->commands.resize(2);
    SetCommand(on->commands[0], "Walker", "Link", "walk");
    SetCommand(on->commands[1], "Walker", "Activate");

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
// The picture closes to black just before each flight ends and opens just
// after the next has begun: two timers of the flights' length, each
// switching itself on again, started by two one-off ones.
void AddCutFades(TScene& scene) {
    constexpr float kClose = 0.55f, kOpen = 0.1f;
    struct Timer {
        const char* name;
        bool first;
        const char* command;
        const char* duration;
        const char* next;
    };
    const Timer timers[] = {{"Close for the first cut", true, "appear", "0.4", "Close for each cut"},
                            {"Close for each cut", false, "appear", "0.4", "Close for each cut"},
                            {"Open after the first cut", true, "vanish", "0.5", "Open after each cut"},
                            {"Open after each cut", false, "vanish", "0.5", "Open after each cut"}};
    for (const Timer& t : timers) {
        auto* trigger = Add<TNode_Triger>(scene, "Triger", t.name, "Logic");
        const bool closing = std::strcmp(t.command, "appear") == 0;
        trigger->activeOnStartUp = t.first;
        trigger->timeToSend = t.first ? kDemoFlightSeconds + (closing ? -kClose : kOpen) : kDemoFlightSeconds;
        trigger->commands.resize(closing ? 2 : 4);
        SetCommand(trigger->commands[0], "Curtain", t.command, t.duration);
        SetCommand(trigger->commands[1], t.next, "Activate");
        if (!closing) {
            SetCommand(trigger->commands[2], "Swap the seas", "Activate");
            SetCommand(trigger->commands[3], "Seas swapped", "Activate");
        }
    }
    // While the picture is black, one sea hides and the other shows: a
    // two-target switch that sends once, stopped again in the same frame
    // by the trigger after it (both follow the timers in the list).
    auto* swap = Add<TNode_DualTriger>(scene, "DualTriger", "Swap the seas", "Logic");
    swap->activeOnStartUp = false;
    CopyText(swap->cmd1Name, "Hide");
    CopyText(swap->cmd2Name, "Show");
    swap->delay1 = swap->delay2 = 0;
    swap->sendBoth = true;
    for (const char* sea : {"Sea", "Still sea"}) {
        std::array<char, kTargetNameSize> target{};
        CopyText(target.data(), target.size(), sea);
        swap->targets.push_back(target);
    }
    auto* done = Add<TNode_Triger>(scene, "Triger", "Seas swapped", "Logic");
    done->activeOnStartUp = false;
    done->commands.resize(1);
    SetCommand(done->commands[0], "Swap the seas", "Deactivate");
}
}  // namespace

void GenerateScene(const std::string& data, TContentReport& report) {
    RegisterBuiltinTypes();
    TScene scene;
    scene.Reset();
    g_Camera = {0, 6, -30, 90, -8};

    Add<TNode>(scene, "SaverController", "Director", "", true);

    // Five flights of one length, each framed its own way; y is over the
    // sea's level, the meadow lying about one unit up. A point far along
    // the sun's direction to look into it.
    const Vec3 sun = DemoSunDirection() * 400.0f;
    // High and far: round the whole valley, the view passing from the
    // meadow below to the trees, the lake, the shore and the sun.
    AddFlight(scene, "Flight high", 50, true,
              {{44, 19, 0, true, 14, 1, 0},
               {28, 19, 32, true, -16, 3, 12},
               {-10, 18, 40, true, 0, 1, 0},
               {-42, 16, 14, true, 46, 1, 2},
               {-36, 18, -26, true, sun.x, sun.y, sun.z},
               {0, 19, -42, true, -3, 1, 2.5f},
               {34, 17, -28, true, 20, 3, -14}});
    // Low over the grass from the western hills, between the trees and the
    // pillars, out to the shore and into the sun.
    AddFlight(scene, "Flight low", 62, false,
              {{-46, 15, -30, true, 0, 2, 0},
               {-30, 6.5f, -22},
               {-14, 3.2f, -21},
               {2, 2.8f, -17, true, 3.5f, 1.8f, -2.5f},
               {16, 3.0f, -20},
               {30, 3.2f, -6},
               {42, 3.0f, 8, true, sun.x, sun.y, sun.z}});
    // Close by the people: round the campfire to the greeter and the
    // crates, pausing while the smoke rises.
    AddFlight(scene, "Flight close", 55, false,
              {{-4.0f, 2.6f, -1.2f, true, -3, 1.6f, 2.5f, 1.5f},
               {-0.5f, 2.6f, -1.5f, true, 3.5f, 1.9f, -2.5f, 2.5f},
               {2.0f, 2.8f, 2.6f, true, -3, 1.8f, 2.5f},
               {0.6f, 3.4f, 3.6f, true, -8, 2.0f, -4}});
    // Down from high over the southern hills to the meadow and on along
    // the ground to the lake.
    AddFlight(scene, "Flight dive", 58, false,
              {{-8, 34, -70, true, 0, 1, 0},
               {-2, 16, -40},
               {8, 5, -24},
               {24, 4.0f, -24},
               {38, 4.0f, -10, true, 0, 2, 4}});
    // From the shore, a while over the meadow, out onto the water, back along the
    // shore walker, and turning into the low sun and its glitter.
    AddFlight(scene, "Flight lake", 60, false,
              {{44, 7, -4, true, 0, 1, 0, 3.5f},
               {60, 2.6f, -14, true, 46, 1.5f, -2},
               {64, 2.4f, 10, true, 0, 3, 4},
               {70, 3.5f, 34},
               {78, 6, 46, true, sun.x, sun.y, sun.z}});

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
    CopyText(wind->soundFile, "Data\\Sound\\wind.ogg");
    wind->looped = true;
    wind->distance = 40;
    wind->distToFall = 15;
    auto* along = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    along->Attach(wind);
    CopyText(along->TrackName, "Wind path");
    wind->gfx.push_back(along);

    // Breeze and birdsong everywhere, the same wherever the camera is.
    auto* bed = Add<TNode_Sound>(scene, "Sound", "Meadow", "Sound");
    CopyText(bed->soundFile, "Data\\Sound\\meadow.ogg");
    bed->SetPosition(0, 2, 0);
    bed->is3D = false;
    bed->looped = true;
    bed->volume = 0.6f;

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
    for (TNode* n : scene.objects)
        if (std::strcmp(n->GetDesc()->GetTypeName(), "CameraTrack") == 0)
            TimeFlight(static_cast<TNode_CameraTrack*>(n));
    AddCutFades(scene);

    TSceneFolder folders[] = {{"Cameras", 1}, {"Figures", 1}, {"Props", 0}, {"Lights", 0},
                              {"Sound", 0},   {"Logic", 0},   {"Particles", 0}};
    for (const TSceneFolder& f : folders) scene.folders.push_back(f);
    scene.folderIndex = static_cast<int32_t>(std::size(folders));
    scene.SaveScene((data + "/Scene.xml").c_str());
    NoteFile(report, true, "Scene.xml");
    scene.ClearScene();
}
