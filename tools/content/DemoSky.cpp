#include "DemoSky.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ContentImage.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "nodes/sky/TNode_Fade.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/sky/TNode_Sun.h"
#include "platform/Math3D.h"
#include "platform/TextUtil.h"
#include "scene/TNode_DualTriger.h"
#include "scene/TNode_Triger.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kPi = 3.14159265f;
}

// Low over the lake: the land falls away on that side, so the hills cast
// no long shadows over the meadow, and the flights along the shore look
// into the sun and its glitter on the water.
Vec3 DemoSunDirection() {
    const float elevation = 10 * kPi / 180;
    const Vec3 flat = Vec3Normalize({0.9f, 0, 0.45f});
    return {flat.x * std::cos(elevation), std::sin(elevation), flat.z * std::cos(elevation)};
}

namespace {
constexpr const char* kFolder = "Sky";


float Smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The sky seen in a direction: deep blue overhead to a pale, warm horizon,
// warmer still and glowing towards the sun, clouds on a plane above lit
// from the sun's side, and a dim haze below the horizon.
Rgba SkyColour(const Vec3& dir) {
    const Vec3 sun = DemoSunDirection();
    const float up = dir.y;
    const float toSun = std::max(0.0f, Vec3Dot(dir, sun));
    const Rgba zenith{0.12f, 0.26f, 0.6f, 1}, horizon{0.86f, 0.74f, 0.6f, 1}, warm{1.0f, 0.62f, 0.3f, 1};
    Rgba c = Mix(horizon, zenith, std::pow(Smooth(0.0f, 1.0f, up), 0.5f));
    c = Mix(c, warm, 0.55f * std::pow(toSun, 6.0f) * (1 - Smooth(0.0f, 0.5f, up)));
    c = Mix(c, Rgba{1, 0.92f, 0.75f, 1}, 0.7f * std::pow(toSun, 64.0f));
    if (up > 0.01f) {
        const float x = dir.x / (up + 0.1f), z = dir.z / (up + 0.1f);
        const float cover = Smooth(0.0f, 0.5f, Fbm(x * 0.9f + 3, z * 0.9f, 5.0f, 5)) * Smooth(0.02f, 0.2f, up);
        const Rgba cloud = Mix(Rgba{0.62f, 0.6f, 0.66f, 1}, Rgba{1, 0.85f, 0.7f, 1}, std::pow(toSun, 3.0f));
        c = Mix(c, cloud, 0.8f * cover);
    }
    return Mix(c, Rgba{0.3f, 0.3f, 0.32f, 1}, Smooth(0.0f, -0.2f, up));
}

// A face pixel (u, v) as the point of the box it shows, in the box's own
// coordinates (the faces span +-1000 in x and z and +-750 in y, with the
// texture coordinates the sky box gives their corners).
Vec3 FacePoint(int side, float u, float v) {
    const float a = 2 * u - 1, b = 1 - 2 * v;
    switch (side) {
        case 0: return {-1000 * a, 750 * b, 1000};      // front, z = +1000
        case 1: return {1000 * a, 750 * b, -1000};      // back, z = -1000
        case 2: return {1000, 750 * b, 1000 * a};       // right, x = +1000
        case 3: return {-1000, 750 * b, -1000 * a};     // left, x = -1000
        case 4: return {1000 * -b, 750, 1000 * a};      // up, y = +750
        default: return {1000 * a, -750, 1000 * b};     // down, y = -750
    }
}

// Targa: the texture cache keeps these as they are, where it would
// block-compress a JPEG or PNG and band the smooth gradients.
const char* const kSideFiles[TNode_SkyBox::kSides] = {"sky_front.tga", "sky_back.tga", "sky_right.tga",
                                                      "sky_left.tga",  "sky_up.tga",   "sky_down.tga"};

void SaveImage(TContentReport& r, const TContentImage& img, const std::string& data, const std::string& rel) {
    const std::string path = data + "/" + rel;
    const std::string ext = rel.substr(rel.size() - 3);
    const bool ok = ext == "jpg" ? img.SaveJpg(path) : ext == "png" ? img.SavePng(path) : img.SaveTga(path);
    NoteFile(r, ok, rel);
}

void GenerateSkyTextures(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Textures/SkyBox");
    for (int side = 0; side < TNode_SkyBox::kSides; ++side) {
        TContentImage face(256, 256);
        face.Fill([side](float u, float v) { return SkyColour(Vec3Normalize(FacePoint(side, u, v))); });
        SaveImage(r, face, data, std::string("Textures/SkyBox/") + kSideFiles[side]);
    }

    // The sun's sprites, drawn added to the picture: black is nothing.
    MakeFolder(data + "/Textures/Sun");
    auto sprite = [](float (*shape)(float d)) {
        TContentImage img(128, 128);
        img.Fill([shape](float u, float v) {
            const float k = std::clamp(shape(std::hypot(u - 0.5f, v - 0.5f) * 2), 0.0f, 1.0f);
            return Rgba{k, k, k, 1};
        });
        return img;
    };
    // A bright core with a wide soft glow and faint rays.
    TContentImage corona(128, 128);
    corona.Fill([](float u, float v) {
        const float dx = u - 0.5f, dy = v - 0.5f, d = std::hypot(dx, dy) * 2;
        const float rays = 0.15f * std::pow(std::fabs(std::cos(6 * std::atan2(dy, dx))), 8.0f) * (1 - Smooth(0, 1, d));
        const float k = std::clamp(std::exp(-d * d * 40) + 0.45f * std::exp(-d * 4) * (1 - d) + rays, 0.0f, 1.0f);
        return Rgba{k, k, k, 1};
    });
    SaveImage(r, corona, data, "Textures/Sun/corona.tga");
    SaveImage(r, sprite([](float d) { return 0.8f * (1 - Smooth(0.6f, 1.0f, d)) * (0.4f + 0.6f * d); }), data,
              "Textures/Sun/coronacircle.tga");
    SaveImage(r, sprite([](float d) { return std::exp(-std::pow((d - 0.8f) * 10, 2.0f)); }), data,
              "Textures/Sun/coronaringa.tga");

    // The billboards' glow: a point of light in a soft halo.
    SaveImage(r, sprite([](float d) { return std::exp(-d * d * 30) + 0.35f * (1 - Smooth(0.0f, 1.0f, d)); }), data,
              "Textures/glow.png");
}

template <class T>
T* Add(TScene& scene, const char* type, const char* name) {
    TNode* n = CreateNode(type);
    n->SetName(name);
    n->SetTreePath(kFolder);
    scene.objects.push_back(n);
    return static_cast<T*>(n);
}

void Send(CommandRecord& r, const char* target, const char* command, const char* p1 = "") {
    CopyText(r.target, target);
    CopyText(r.command, command);
    CopyText(r.params[0], p1);
}
}  // namespace

void AddSky(TScene& scene, const std::string& data, TContentReport& report) {
    GenerateSkyTextures(data, report);

    auto* sky = Add<TNode_SkyBox>(scene, TNode_SkyBox::kTypeName, "Sky");
    for (int i = 0; i < TNode_SkyBox::kSides; ++i) CopyText(sky->sides[0][i].file, kSideFiles[i]);

    // The sun's rotation turns y towards the sun.
    auto* sun = Add<TNode_Sun>(scene, TNode_Sun::kTypeName, "Sun");
    sun->SetPosition(0, 16, 0);
    const Vec3 y = DemoSunDirection();
    const Vec3 x = Vec3Normalize(Vec3Cross({0, 1, 0}, y));
    const Vec3 rows[3] = {x, y, Vec3Cross(x, y)};
    for (int r = 0; r < 3; ++r) {
        sun->rotation.m[r][0] = rows[r].x + 0.0f;
        sun->rotation.m[r][1] = rows[r].y + 0.0f;
        sun->rotation.m[r][2] = rows[r].z + 0.0f;
    }

    // Glows drifting by the three trees, some high, some low.
    auto* glows = Add<TNode_BillBoards>(scene, TNode_BillBoards::kTypeName, "Glow motes");
    CopyText(glows->TexName, "glow.png");
    const Vec3 trees[3] = {{-16, 0, 12}, {20, 0, -14}, {-22, 0, -10}};
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 8; ++i) {
            const float a = 2 * kPi * float(i) / 8 + float(t);
            const float reach = 2.0f + 1.5f * std::fabs(std::sin(float(i * 7 + t)));
            glows->billboards.push_back({trees[t].x + reach * std::cos(a), 0.8f + 0.4f * float((i * 5 + t) % 7),
                                         trees[t].z + reach * std::sin(a), 0.35f + 0.05f * float(i % 4),
                                         0.55f + 0.06f * float((i + t) % 7)});
        }
    // They fade out over three seconds and back in, again and again.
    auto* motes = Add<TNode_DualTriger>(scene, "DualTriger", "Motes fade");
    CopyText(motes->cmd1Name, "vanish");
    CopyText(motes->cmd1P[0], "3");
    CopyText(motes->cmd2Name, "appear");
    CopyText(motes->cmd2P[0], "3");
    motes->delay1 = 20.0f;
    motes->delay2 = 8.0f;
    motes->sendBoth = false;
    std::array<char, kTargetNameSize> target{};
    CopyText(target.data(), target.size(), "Glow motes");
    motes->targets.push_back(target);

    // Black at the start, lifting over a second; the cuts between the
    // flights close it briefly too (DemoScene.cpp).
    auto* black = Add<TNode_Triger>(scene, "Triger", "Black at start");
    black->commands.resize(2);
    Send(black->commands[0], "Curtain", "appear", "0");
    Send(black->commands[1], "Lift the curtain", "Activate");
    auto* lift = Add<TNode_Triger>(scene, "Triger", "Lift the curtain");
    lift->activeOnStartUp = false;
    lift->timeToSend = 0.2f;
    lift->commands.resize(1);
    Send(lift->commands[0], "Curtain", "vanish", "1.2");
    auto* curtain = Add<TNode_Fade>(scene, TNode_Fade::kTypeName, "Curtain");
    curtain->R = curtain->G = curtain->B = 0;
}
