/*
 * Builds the demo's land and fits the rest of the scene to it. AddDemoTerrain first writes the
 * ground, decal and grass textures and the brush file, then fills a height grid from noise and
 * picks a material for each vertex by height, slope and place. The finished grid is what the later
 * steps read: the grass looks up its materials, and SetOnGround samples its heights to move the
 * nodes already in the scene. So the order counts, heights before materials before grass, and a
 * node added to the scene afterwards keeps the height it was given.
 */
#include "DemoTerrain.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

#include "ContentImage.h"
#include "nodes/TNode_Model.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/TextUtil.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kPi = 3.14159265f;
constexpr int kSide = 65;
constexpr float kSize = 200;
// The middle stays flat up to here; the hills have risen fully further out.
constexpr float kFlatRadius = 30, kHillRadius = 55;
// The +x side falls from here to the lake bottom.
constexpr float kShoreStart = 40, kShoreEnd = 85;
constexpr float kCameraClearance = 2;
// The land stands this high over the sea (height 0), so the sea shows only
// past the shore and never in the dips of the meadow.
constexpr float kLandLevel = 1;

// These values are stored as TextIndex and follow the order of the AddMaterial calls in
// AddDemoTerrain, after the black material 0. Change the two together, or the ground shows the
// wrong textures.
enum Material { kGrass = 1, kRock = 2, kDirt = 3, kSand = 4 };

// Eases from 0 at a to 1 at b and holds those values outside. The edges may be given in falling
// order to get a falling ramp: Smooth(1.0, 0.7, u) is 0 at u = 1 and 1 from u = 0.7 downwards.
// They must differ, since their difference is the divisor.
float Smooth(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The hills depend on the distance from the middle, the shore on x alone. At (0, 40) the hill ramp
// is 0.352, so with both noises at 0 the height is 1 + 0.352 * 8, about 3.8.
float GroundHeight(float x, float z) {
    const float r = std::sqrt(x * x + z * z);
    const float hills = 3 + 10 * (0.5f + 0.5f * Fbm(x * 0.018f, z * 0.018f, 3.3f, 4));
    const float ripple = 0.2f * Fbm(x * 0.08f, z * 0.08f, 5.1f, 2);
    const float lake = Smooth(kShoreStart, kShoreEnd, x);
    // The land fades out between x = 30 and 55 while the lake bed fades in between 40 and 85. The
    // ramps overlap, so the slope runs on without a step, and from 85 outwards only the lake
    // bottom is left.
    return (kLandLevel + Smooth(kFlatRadius, kHillRadius, r) * hills + ripple) * (1 - Smooth(kShoreStart - 10, kShoreStart + 15, x)) +
           lake * kDemoLakeBottom;
}

// The extension picks the format, and anything other than jpg or tga is written as BMP. A failed
// save is passed to the report and does not stop the run.
void Save(TContentReport& r, const TContentImage& img, const std::string& data, const std::string& rel) {
    const std::string path = data + "/" + rel;
    const std::string ext = rel.substr(rel.rfind('.') + 1);
    const bool ok = ext == "jpg" ? img.SaveJpg(path) : ext == "tga" ? img.SaveTga(path) : img.SaveBmp(path);
    NoteFile(r, ok, rel);
}

// Tiling ground textures, the black material 0, the decals and the blades.
void WriteTextures(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Textures/Terra");
    MakeFolder(data + "/Textures/Decals");
    MakeFolder(data + "/Textures/Grass");
    struct Ground {
        const char* file;
        Rgba dark, light;
        float scale, seed;
    };
    const Ground grounds[] = {
        {"Textures/Terra/grass.jpg", {0.17f, 0.32f, 0.08f, 1}, {0.40f, 0.6f, 0.18f, 1}, 8, 0.5f},
        {"Textures/Terra/rock.jpg", {0.32f, 0.3f, 0.28f, 1}, {0.62f, 0.6f, 0.56f, 1}, 4, 2.5f},
        {"Textures/Terra/dirt.jpg", {0.3f, 0.22f, 0.13f, 1}, {0.52f, 0.4f, 0.26f, 1}, 16, 4.5f},
        {"Textures/Terra/sand.jpg", {0.66f, 0.6f, 0.44f, 1}, {0.86f, 0.8f, 0.62f, 1}, 32, 6.5f},
    };
    for (const Ground& g : grounds) {
        TContentImage img(256, 256);
        const float s = g.scale, seed = g.seed;
        img.Fill([&](float u, float v) {
            // The frequency is passed again as the last argument so that the noise repeats exactly
            // at the texture's edge. For that, scale has to be a whole number: 8.5 would be passed
            // on as 8 and leave a seam.
            const float n = Fbm(u * s, v * s, seed, 5, int(s));
            const float fine = Fbm(u * 64, v * 64, seed + 1, 2, 64);
            return Mix(g.dark, g.light, std::clamp(0.5f + 0.45f * n + 0.2f * fine, 0.0f, 1.0f));
        });
        Save(r, img, data, g.file);
    }
    Save(r, TContentImage(8, 8, {0, 0, 0, 1}), data, "Textures/Terra/Black.bmp");

    // A strip of trodden earth: soft along its sides and at its ends, so
    // the segments of a path run into one another.
    TContentImage path(64, 128);
    path.Fill([](float u, float v) {
        const float side = Smooth(0.0f, 0.3f, u) * Smooth(1.0f, 0.7f, u);
        const float ends = Smooth(0.0f, 0.15f, v) * Smooth(1.0f, 0.85f, v);
        const float n = Fbm(u * 4, v * 8, 8.5f, 3);
        Rgba c = Mix({0.36f, 0.27f, 0.16f, 1}, {0.55f, 0.43f, 0.28f, 1}, 0.5f + 0.5f * n);
        c.a = std::clamp(side * ends * (0.85f + 0.3f * n), 0.0f, 1.0f);
        return c;
    });
    Save(r, path, data, "Textures/Decals/path.tga");
    // A round patch: scorched earth under the campfire, a puddle elsewhere.
    const auto patch = [](Rgba inner, Rgba outer, float seed) {
        TContentImage img(128, 128);
        img.Fill([=](float u, float v) {
            // Distance from the centre, scaled to reach 1 at the middle of each edge. Noise is
            // added to it before both ramps, which makes the rim ragged. Without noise the patch
            // is opaque up to 0.6, half clear at 0.8 and gone at 1.
            const float d = std::sqrt((u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f)) * 2;
            const float n = Fbm(u * 6, v * 6, seed, 3);
            Rgba c = Mix(inner, outer, Smooth(0.2f, 0.9f, d + 0.15f * n));
            c.a = Smooth(1.0f, 0.6f, d + 0.2f * n);
            return c;
        });
        return img;
    };
    Save(r, patch({0.05f, 0.04f, 0.03f, 1}, {0.25f, 0.2f, 0.14f, 1}, 11.5f), data, "Textures/Decals/burnt.tga");
    Save(r, patch({0.16f, 0.22f, 0.3f, 1}, {0.28f, 0.26f, 0.2f, 1}, 13.5f), data, "Textures/Decals/puddle.tga");

    // Blades: a few tapering stems on a clear ground, root at the bottom.
    TContentImage blades(64, 64, {0.3f, 0.5f, 0.15f, 0});
    blades.Fill([](float u, float v) {
        float cover = 0;
        const float roots[] = {0.18f, 0.34f, 0.5f, 0.63f, 0.8f};
        const float lean[] = {-0.12f, 0.05f, -0.02f, 0.1f, 0.14f};
        // The v of each blade's tip. As v runs downwards from the top, 0 is a blade of full height
        // and 0.3 the shortest.
        const float tops[] = {0.25f, 0.05f, 0.15f, 0.0f, 0.3f};
        for (int k = 0; k < 5; ++k) {
            if (v < tops[k]) continue;
            const float rise = (1 - v) / (1 - tops[k]);  // 0 at the root, 1 at the tip
            // The lean grows with the square of the rise, so a blade leaves the root upright and
            // bends near its tip. The first one goes from u = 0.18 at the root to 0.06 at the tip.
            const float centre = roots[k] + lean[k] * rise * rise;
            const float half = 0.045f * (1 - rise) + 0.004f;
            cover = std::max(cover, Smooth(half, half * 0.5f, std::fabs(u - centre)));
        }
        // The colour is set even where the alpha is 0, so filtering along a blade's edge blends
        // green with green.
        Rgba c = Mix({0.16f, 0.3f, 0.06f, 1}, {0.5f, 0.68f, 0.22f, 1}, 1 - v);
        c.a = cover;
        return c;
    });
    Save(r, blades, data, "Textures/Grass/blades.tga");
}

// The editor's brushes: 1x1, 3x3, 5x5 and 7x7, weights falling off from
// the middle, every vertex within the round painted.
void WriteBrushes(const std::string& data, TContentReport& r) {
    MakeFolder(data + "/Editor");
    // The leading 4 is the number of brushes that follow and must match the list of sizes below.
    // Each brush is its size, then one row per line of weight and painted flag pairs.
    std::string text = "4\n";
    for (int s : {1, 3, 5, 7}) {
        text += std::to_string(s) + "\n";
        const float h = float(s / 2);
        for (int b = 0; b < s; ++b) {
            for (int a = 0; a < s; ++a) {
                // Distance in units of the brush's radius. The 1x1 brush has radius 0 and skips
                // the division. In the 3x3 brush an edge cell has d = 1, giving weight 0.2 and
                // flag 1, while a corner has d = 1.41, giving 0 and 0.
                const float d = h > 0 ? std::sqrt((float(a) - h) * (float(a) - h) + (float(b) - h) * (float(b) - h)) / h : 0;
                const float w = std::max(0.0f, 1 - 0.8f * d * d);
                char cell[32];
                std::snprintf(cell, sizeof cell, "%.2f %d ", double(w), d <= 1.05f ? 1 : 0);
                text += cell;
            }
            text += "\n";
        }
    }
    std::ofstream out(data + "/Editor/Brushes.txt", std::ios::binary);
    out << text;
    // Flushing first brings out write errors before the result is reported. A file that could not
    // be opened also counts as failed here.
    NoteFile(r, bool(out.flush()), "Editor/Brushes.txt");
}

// The first match wins, so a steep bank by the water stays sand rather than turning to rock. A
// normal with y below 0.86 means a slope of more than about 31 degrees. Dirt is kept out of the
// inner 12 units.
Material MaterialAt(const TTerrainGrid& g, int j, int i) {
    const Vec3 p = g.Position(j, i);
    const float r = std::sqrt(p.x * p.x + p.z * p.z);
    if (p.y < kLandLevel - 0.2f || (p.y < kLandLevel + 0.8f && p.x > kShoreStart - 4)) return kSand;
    if (g.Normal(j, i).y < 0.86f || p.y > 10.5f) return kRock;
    if (r > 12 && Fbm(p.x * 0.045f, p.z * 0.045f, 9.1f, 3) > 0.3f) return kDirt;
    return kGrass;
}

// A winding path from the south-west hills across the middle towards the
// shore: decals along a curve, each turned along it.
void AddPath(TNode_GFX_TerraDecal& decals) {
    const auto at = [](float t) {
        return Vec3{-70 + 115 * t, 0, -45 + 60 * t + 14 * std::sin(t * 2 * kPi)};
    };
    constexpr int kSegments = 30;
    for (int k = 0; k < kSegments; ++k) {
        const float t0 = float(k) / kSegments, t1 = float(k + 1) / kSegments;
        const Vec3 a = at(t0), b = at(t1);
        const Vec3 mid = (a + b) * 0.5f;
        const float len = Vec3Length(b - a);
        // The decal's length runs along (-sin, cos) of its angle.
        const float heading = std::atan2(b.z - a.z, b.x - a.x) * 180 / kPi;
        decals.AddDecal();
        TTerraDecal& d = decals.decals.back();
        d.x = mid.x;
        d.z = mid.z;
        d.dx = 3.2f;
        // Neighbouring centres lie about one len apart, so the extra 35 percent makes the decals
        // overlap. The soft ends take 15 percent each, about 0.2 len, and fall within that
        // overlap, which keeps the path from showing gaps.
        d.dz = len * 1.35f;
        // A segment heading along +x has heading 0 and gets angle -90, for which (-sin, cos) is
        // (1, 0).
        d.angle = heading - 90;
        d.alpha = 0.9f;
        CopyText(d.TexName, "path.tga");
    }
    struct Patch {
        float x, z, size, angle;
        const char* tex;
    };
    for (const Patch& p : {Patch{-3, 2.5f, 3.2f, 0, "burnt.tga"}, Patch{6, -12, 4, 30, "puddle.tga"},
                           Patch{-14, 16, 3, 75, "puddle.tga"}}) {
        decals.AddDecal();
        TTerraDecal& d = decals.decals.back();
        d.x = p.x;
        d.z = p.z;
        d.dx = d.dz = p.size;
        d.angle = p.angle;
        d.alpha = 1;
        CopyText(d.TexName, p.tex);
    }
}

// Tufts where the grass grows, thinner towards the hills and off the path.
void AddGrass(TNode_GFX_TerraGrass& grass, const TNode_Terra& terra) {
    grass.AddLayer();
    TGrassLayer& layer = grass.layers.back();
    CopyText(layer.TexName, "blades.tga");
    layer.MinHgt = 0.45f;
    layer.MaxHgt = 0.9f;
    layer.MinWd = 0.6f;
    layer.MaxWd = 1.0f;
    const TTerrainGrid& g = terra.grid;
    for (int i = 0; i < g.NumZ(); ++i)
        for (int j = 0; j < g.NumX(); ++j) {
            const Vec3 p = g.Position(j, i);
            const float r = std::sqrt(p.x * p.x + p.z * p.z);
            if (g.At(j, i).TextIndex != kGrass || r < 3 || r > 70) continue;
            const float n = Fbm(p.x * 0.07f, p.z * 0.07f, 21.5f, 3);
            // Intensity is stored row by row, i * NumX + j, and must already have room for the
            // whole grid. The noise gives three levels: 3 above 0.1, 1 down to -0.25, and 0 below,
            // which leaves bare spots.
            layer.intensity[size_t(i) * size_t(g.NumX()) + size_t(j)] = n > 0.1f ? 3 : n > -0.25f ? 1 : 0;
        }
}

// What stands on the ground follows its height there.
void SetOnGround(TScene& scene, const TNode_Terra& terra) {
    for (TNode* n : scene.objects) {
        if (n == &terra || !n->GetDesc()) continue;
        const std::string type = n->GetDesc()->GetTypeName();
        bool attached = false;
        for (TNode_GFX* g : n->gfx) attached = attached || std::string(g->GetDesc()->GetTypeName()) == "Attach";
        if (type == "CameraTrack") {
            auto* cam = static_cast<TNode_CameraTrack*>(n);
            // Only every third point is moved. A camera point is raised just when it is too low:
            // over ground at 4, a height of 5 becomes 6 and a height of 9 stays.
            for (int k = 0; k < cam->path.pointCount; k += 3) {
                TCameraPoint& p = cam->path.points[k];
                p.y = std::max(p.y, terra.HeightAt(p.x, p.z) + kCameraClearance);
            }
            cam->RebuildPath();
        } else if (type == "Track") {
            auto* track = static_cast<TNode_Track*>(n);
            for (int k = 0; k < track->path.pointCount; ++k) {
                TTrackPoint& p = track->path.points[k];
                // Track heights are meant as heights above the ground, so the ground is added at
                // each point. RebuildPath follows once all the points have moved.
                p.y += terra.HeightAt(p.x, p.z);
            }
            track->RebuildPath();
        } else if (type != "AmbientLight" && type != "DirectionLight" && !attached &&
                   std::string(n->GetName()) != "Sky") {
            n->position.y += terra.HeightAt(n->position.x, n->position.z);
        }
    }
}
}  // namespace

void AddDemoTerrain(TScene& scene, const std::string& data, TContentReport& report) {
    WriteTextures(data, report);
    WriteBrushes(data, report);

    auto* terra = static_cast<TNode_Terra*>(CreateNode(TNode_Terra::kTypeName));
    terra->SetName("Land");
    terra->SetTreePath("Backdrop");
    for (const char* m : {"grass.jpg", "rock.jpg", "dirt.jpg", "sand.jpg"}) terra->AddMaterial(m);
    terra->currentMaterial = kGrass;
    terra->ResizeGrid(kSide, kSide, kSize, kSize);
    TTerrainGrid& g = terra->grid;
    for (int i = 0; i < g.NumZ(); ++i)
        for (int j = 0; j < g.NumX(); ++j) g.At(j, i).Height = GroundHeight(g.VertexX(j), g.VertexZ(i));
    // A second pass, because the slope at a vertex depends on its neighbours, whose heights must
    // all be set first.
    for (int i = 0; i < g.NumZ(); ++i)
        for (int j = 0; j < g.NumX(); ++j) g.At(j, i).TextIndex = MaterialAt(g, j, i);
    // A light haze, the colour of the sky at the horizon.
    terra->fgR1 = 0.72f;
    terra->fgG1 = 0.8f;
    terra->fgB1 = 0.88f;
    terra->fgDistance = 420;
    terra->isFogged = true;
    terra->Rebuild();
    terra->Update(0);
    // First among the objects: the ground is read before what stands on it.
    scene.objects.insert(scene.objects.begin(), terra);

    // Creates an effect, ties it to the land and enters it in the land's own list. The callers
    // cast the result without a check, so the type name passed in must match the cast.
    auto attach = [&](const char* type) {
        TNode_GFX* m = CreateGFX(type);
        m->Attach(terra);
        terra->gfx.push_back(m);
        return m;
    };
    attach(TNode_GFX_GlobalTerraShadow::kTypeName);
    AddPath(*static_cast<TNode_GFX_TerraDecal*>(attach(TNode_GFX_TerraDecal::kTypeName)));
    AddGrass(*static_cast<TNode_GFX_TerraGrass*>(attach(TNode_GFX_TerraGrass::kTypeName)), *terra);

    // Runs last, when the heights are final and the land itself is in the list, where it is
    // skipped.
    SetOnGround(scene, *terra);
}
