// The demo's sea and the textures the water reads.
#include "DemoWater.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "ContentImage.h"
#include "nodes/TNode_Model.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_GFX_Reflection.h"
#include "nodes/water/TNode_Ocean.h"
#include "platform/ImageCodec.h"
#include "platform/Math3D.h"
#include "platform/TextUtil.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr int kCubeFace = 128;
constexpr int kFoamFrames = 8;
constexpr int kFoamSide = 128;

float Smooth(float a, float b, float x) {
    const float t = std::fmin(1.0f, std::fmax(0.0f, (x - a) / (b - a)));
    return t * t * (3 - 2 * t);
}

// What the water mirrors where no reflected node is: a clear sky, pale at
// the horizon, and the sea's own dark blue below it.
Rgba WaterSky(const Vec3& dir) {
    const Rgba zenith{0.25f, 0.45f, 0.8f, 1}, horizon{0.8f, 0.86f, 0.92f, 1}, below{0.05f, 0.12f, 0.18f, 1};
    if (dir.y < 0) return Mix(horizon, below, Smooth(0.0f, 0.2f, -dir.y));
    Rgba c = Mix(horizon, zenith, Smooth(0.0f, 0.5f, dir.y));
    // Soft clouds on a plane above.
    const float x = dir.x / (dir.y + 0.2f), z = dir.z / (dir.y + 0.2f);
    const float cover = Smooth(0.1f, 0.5f, Fbm(x * 1.2f, z * 1.2f, 3.0f, 4)) * Smooth(0.02f, 0.3f, dir.y);
    return Mix(c, {0.96f, 0.96f, 0.97f, 1}, 0.8f * cover);
}

void WriteCubeMap(const std::string& data, TContentReport& report) {
    std::vector<TContentImage> faces;
    for (int f = 0; f < 6; ++f) {
        TContentImage face(kCubeFace, kCubeFace);
        face.Fill([f](float u, float v) {
            const float a = 2 * u - 1, b = 2 * v - 1;
            // The face directions: +x, -x, +y, -y, +z, -z.
            const Vec3 dirs[6] = {{1, -b, -a}, {-1, -b, a}, {a, 1, b}, {a, -1, -b}, {a, -b, 1}, {-a, -b, -1}};
            return WaterSky(Vec3Normalize(dirs[f]));
        });
        faces.push_back(face);
    }
    NoteFile(report, SaveCubeDds(data + "/Textures/cubemap.dds", faces, ImageFormat::DXT1), "Textures/cubemap.dds");
}

// Foam: white streaks that tile, drifting from frame to frame; the list
// plays them in a loop.
void WriteFoam(const std::string& data, TContentReport& report) {
    const std::string folder = data + "/Textures/Water2";
    if (!MakeFolder(folder)) {
        NoteFile(report, false, "Textures/Water2/water.ifl");
        return;
    }
    std::string list;
    for (int f = 0; f < kFoamFrames; ++f) {
        TContentImage foam(kFoamSide, kFoamSide);
        const float phase = float(f) / kFoamFrames;
        foam.Fill([phase](float u, float v) {
            const float n = Fbm(u * 8, v * 8, phase * 4, 4, 8);
            const float streak = Fbm(u * 16 + 3, v * 16, phase * 8 + 1, 3, 16);
            const float k = Smooth(0.15f, 0.6f, n + 0.3f * streak);
            return Rgba{k, k, k, 1};
        });
        char name[32];
        std::snprintf(name, sizeof name, "foam%d.jpg", f);
        NoteFile(report, foam.SaveJpg(folder + "/" + name), std::string("Textures/Water2/") + name);
        list += std::string(name) + " 0.12\r\n";
    }
    std::ofstream out(folder + "/water.ifl", std::ios::binary);
    out << list;
    NoteFile(report, bool(out.flush()), "Textures/Water2/water.ifl");
}

void Reflect(TNode* node) {
    TNode_GFX* mirror = CreateGFX(TNode_GFX_Reflection::kTypeName);
    mirror->Attach(node);
    node->gfx.push_back(mirror);
}

bool Named(const TNode* n, const char* prefix) { return std::strncmp(n->name, prefix, std::strlen(prefix)) == 0; }
}  // namespace

void AddWater(TScene& scene, const std::string& data, TContentReport& report) {
    WriteCubeMap(data, report);
    WriteFoam(data, report);

    // The sea lies at height 0 everywhere; it shows where the ground is
    // lower. Small waves, drifting slowly away from the figures.
    auto* sea = static_cast<TNode_Ocean*>(CreateNode(TNode_Ocean::kTypeName));
    sea->SetName("Sea");
    sea->SetTreePath("Backdrop");
    sea->scale_height = 0.03f;
    sea->deltaX = -1.5f;
    sea->refPow = 1.2f;
    scene.objects.push_back(sea);

    // The same sea, calm: both lie at height 0 without end, so only one
    // shows at a time; the cuts between the flights swap them, so the
    // water is still for one flight and stirs again for the next.
    auto* still = static_cast<TNode_FlatOcean*>(CreateNode(TNode_FlatOcean::kTypeName));
    still->SetName("Still sea");
    still->SetTreePath("Backdrop");
    still->showOnStartUp = false;
    scene.objects.push_back(still);

    for (TNode* n : scene.objects) {
        TNode_Desc* desc = n->GetDesc();
        if (!desc || std::strcmp(desc->GetTypeName(), "Model") != 0) continue;
        // The sky comes from the cube map: its dome would fill the whole
        // mirror for every frame at no gain.
        if (Named(n, "Walker") || Named(n, "Wanderer") || Named(n, "Greeter") || Named(n, "Shore") ||
            Named(n, "Lantern") || Named(n, "Tree") || Named(n, "Pillar"))
            Reflect(n);
    }
}
