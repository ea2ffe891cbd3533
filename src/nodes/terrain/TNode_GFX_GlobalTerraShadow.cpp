#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "nodes/lights/TSceneLights.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TTerrainMesh.h"
#include "scene/RenderLayerList.h"

namespace {
// The light's direction in the terrain's own space, or zero without a
// direction light.
Vec3 LocalLightDirection(const TNode_Terra& terra) {
    const TSceneLights lights = TSceneLights::Gather({0, 0, 0, 1});
    if (lights.directionCount == 0) return {0, 0, 0};
    const Vec3 d{lights.direction[0].x, lights.direction[0].y, lights.direction[0].z};
    // The rotation is orthonormal: its transpose turns world into local.
    return Vec3TransformNormal(d, MatrixTranspose(terra.rotation));
}
}  // namespace

TNode_GFX_GlobalTerraShadow_Desc::TNode_GFX_GlobalTerraShadow_Desc() { AddCompatibleType(TNode_Terra::kTypeName); }

TNode_GFX_GlobalTerraShadow_Desc& TNode_GFX_GlobalTerraShadow_Desc::Instance() {
    static TNode_GFX_GlobalTerraShadow_Desc desc;
    return desc;
}

TNode_GFX_Desc* TNode_GFX_GlobalTerraShadow::GetDesc() { return &TNode_GFX_GlobalTerraShadow_Desc::Instance(); }

void TNode_GFX_GlobalTerraShadow::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    RegisterRender(this, nullptr, RenderGFXCallback, kRenderLayer);
    if (!g_Device.GetDevice()) return;
    for (TTextureRef& t : targets) t = g_Textures.Create(kTextureSide, kTextureSide, TK_RenderTarget, D3DFMT_A8R8G8B8, false);
    depth = g_Textures.Create(kTextureSide, kTextureSide, TK_DepthSurface, D3DFMT_D24S8, false);
    // Built at the first Update: while a scene loads, its lights may not be
    // there yet.
}

void TNode_GFX_GlobalTerraShadow::Release() {
    UnregisterRender(this, nullptr, RenderGFXCallback);
    for (TTextureRef& t : targets) g_Textures.Release(t);
    g_Textures.Release(depth);
}

std::vector<float> TNode_GFX_GlobalTerraShadow::ComputeShade(const TTerrainGrid& grid, const Vec3& direction,
                                                             int side, uint64_t* steps) {
    uint64_t taken = 0;
    struct Count {
        uint64_t* out;
        const uint64_t& n;
        ~Count() {
            if (out) *out = n;
        }
    } count{steps, taken};
    side = std::clamp(side, 1, kMaxSamples);
    std::vector<float> shade(size_t(side) * size_t(side), 1.0f);
    const float len = Vec3Length(direction);
    if (!(len > 1e-6f)) return shade;
    const Vec3 toLight = direction * (-1.0f / len);
    if (toLight.y <= 0.01f) return shade;
    float top = -TTerrainGrid::kMaxHeight;
    for (const TLandCell& c : grid.Cells()) top = std::max(top, c.Height);
    const float cellW = grid.CellW(), cellD = grid.CellD();
    const float halfX = grid.SizeX() * 0.5f, halfZ = grid.SizeZ() * 0.5f;
    // Each step goes a quarter of a cell along the axis the light crosses
    // fastest (fine enough not to step over a one-vertex ridge), so a walk
    // crosses the grid in at most 4 (NumX + NumZ) steps, however the
    // extent compares with the smallest cell.
    const float across = std::max(std::fabs(toLight.x) / cellW, std::fabs(toLight.z) / cellD);
    if (!(across > 0) || !std::isfinite(across)) return shade;  // straight above: nothing stands between
    const Vec3 step = toLight * (0.25f / across);
    const float lift = std::min(cellW, cellD) * 0.025f;
    // The walk ends when it leaves the grid or climbs above every hill.
    const int maxSteps = 4 * (grid.NumX() + grid.NumZ()) + 2;
    for (int b = 0; b < side; ++b)
        for (int a = 0; a < side; ++a) {
            Vec3 p{-halfX + (float(a) + 0.5f) / float(side) * grid.SizeX(), 0,
                   halfZ - (float(b) + 0.5f) / float(side) * grid.SizeZ()};
            p.y = grid.HeightAt(p.x, p.z) + lift;
            for (int s = 0; s < maxSteps; ++s) {
                ++taken;
                p += step;
                if (p.y > top || std::fabs(p.x) > halfX || std::fabs(p.z) > halfZ) break;
                if (grid.HeightAt(p.x, p.z) > p.y) {
                    shade[size_t(b) * size_t(side) + size_t(a)] = kShadowShade;
                    break;
                }
            }
        }
    return shade;
}

void TNode_GFX_GlobalTerraShadow::Build() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !g_Device.GetDevice()) return;
    const TTerrainGrid& grid = terra->grid;
    built = true;
    builtSerial = terra->gridSerial;
    builtDirection = LocalLightDirection(*terra);

    // The grid's triangles, the overlay stretched from 0 to 1 over them.
    std::vector<TTerrainVertex> v;
    v.reserve(size_t(grid.CellCount()) * 6);
    TTerrainTriangle tris[2];
    for (int i = 0; i + 1 < grid.NumZ(); ++i)
        for (int j = 0; j + 1 < grid.NumX(); ++j) {
            grid.CellTriangles(j, i, tris);
            for (const TTerrainTriangle& t : tris)
                for (int k = 0; k < 3; ++k)
                    v.push_back({grid.Position(t.col[k], t.row[k]), grid.Normal(t.col[k], t.row[k]), 0xFFFFFFFF,
                                 float(t.col[k]) / float(grid.NumX() - 1), float(t.row[k]) / float(grid.NumZ() - 1)});
        }
    triangles = 0;
    const auto count = uint32_t(v.size());
    if (vertices < 0 || vertexCapacity < count) {
        vertexCapacity = g_Buffers.CreateVertexBuffer(vertices, VF_Static, count) < 0 ? 0 : count;
    }
    if (vertexCapacity >= count) {
        if (void* p = g_Buffers.Lock(vertices, 0, count * uint32_t(sizeof(TTerrainVertex)))) {
            std::memcpy(p, v.data(), v.size() * sizeof(TTerrainVertex));
            g_Buffers.Unlock(vertices);
            triangles = count / 3;
        }
    }

    // The shade, sampled finer than the cells, then stretched smoothly over
    // the overlay.
    const int side = std::clamp(4 * (std::max(grid.NumX(), grid.NumZ()) - 1), 64, kMaxSamples);
    const std::vector<float> shade = ComputeShade(grid, builtDirection, side);
    int pitch = 0;
    auto* bytes = static_cast<uint8_t*>(g_Textures.LockRect(targets[1], 0, &pitch));
    if (!bytes) {
        g_Log.WriteLine("GlobalShadow: overlay texture unavailable, no shadows drawn");
        triangles = 0;
        return;
    }
    const auto sample = [&](int a, int b) {
        return shade[size_t(std::clamp(b, 0, side - 1)) * size_t(side) + size_t(std::clamp(a, 0, side - 1))];
    };
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bytes + size_t(y) * size_t(pitch));
        const float fy = (float(y) + 0.5f) / float(kTextureSide) * float(side) - 0.5f;
        const int b = int(std::floor(fy));
        const float ty = fy - float(b);
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const float fx = (float(x) + 0.5f) / float(kTextureSide) * float(side) - 0.5f;
            const int a = int(std::floor(fx));
            const float tx = fx - float(a);
            const float s = (sample(a, b) * (1 - tx) + sample(a + 1, b) * tx) * (1 - ty) +
                            (sample(a, b + 1) * (1 - tx) + sample(a + 1, b + 1) * tx) * ty;
            const auto c = uint32_t(std::clamp(s, 0.0f, 1.0f) * 255 + 0.5f);
            row[x] = 0xFF000000u | c << 16 | c << 8 | c;
        }
    }
    g_Textures.UnlockRect(targets[1], 0);
}

void TNode_GFX_GlobalTerraShadow::Update(float) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !g_Device.GetDevice()) return;
    const Vec3 d = LocalLightDirection(*terra);
    const bool lightMoved = std::fabs(d.x - builtDirection.x) + std::fabs(d.y - builtDirection.y) +
                                std::fabs(d.z - builtDirection.z) > 1e-3f;
    if (!built || terra->gridSerial != builtSerial || lightMoved) Build();
}

void TNode_GFX_GlobalTerraShadow::Render() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || triangles == 0 || !g_Device.GetDevice()) return;
    const TShaderRef effect = g_Shaders.FindEffect(TNode_Terra::kEffect);
    if (effect.index < 0) return;
    const Matrix saved = g_Device.GetWorld();
    g_Device.SetWorld(terra->world);
    terra->SetEffectParameters(effect);
    g_Shaders.BeginTechnique(effect, "TerraShadow");
    while (g_Shaders.BeginPass(effect)) {
        g_Textures.Bind(0, targets[1]);
        g_Buffers.Bind(0, vertices);
        g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, triangles);
        g_Shaders.EndPass(effect);
    }
    g_Shaders.EndTechnique(effect);
    g_Textures.Bind(0, TTextureRef());
    g_Device.SetWorld(saved);
}
