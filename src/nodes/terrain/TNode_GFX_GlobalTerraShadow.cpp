/*
 * Shades a terrain by the hills standing between its ground and the light, and draws the result as
 * one texture stretched over the grid's triangles. Update drives it: it compares the light
 * direction and the grid's serial with those of the last build and remakes nothing, a part or the
 * whole. Either build sends triangles to the vertex buffer, walks the ground into the shade field
 * and blends the samples into the texels of targets[1]. Walk holds the marching rule for full and
 * partial computation alike, so both meet the ground at the same steps. Render draws what is ready
 * and skips while triangles is 0.
 */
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
    // Without a device the modifier is still registered for rendering but gets no textures; Build
    // and Render test the device again for themselves.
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

namespace {
// What every walk of one field shares: from each sample towards the light,
// a quarter of a cell a step along the axis the light crosses fastest
// (fine enough not to step over a one-vertex ridge), so a walk crosses the
// grid in at most 4 (NumX + NumZ) steps however the extent compares with
// the smallest cell. Step s is at start + step x (s + 1), so a walk can be
// taken up at any step.
struct Walk {
    bool lit = true;  // no light from above: every sample lit
    Vec3 step;
    float lift = 0, top = 0, halfX = 0, halfZ = 0;
    int maxSteps = 0;

    // Leaves lit true on each early return: no usable direction (the negated test also catches
    // not-a-number), light less than about half a degree above the horizon, or light from straight
    // overhead. The other fields are filled only when there is something to walk.
    Walk(const TTerrainGrid& grid, const Vec3& direction) {
        const float len = Vec3Length(direction);
        if (!(len > 1e-6f)) return;
        const Vec3 toLight = direction * (-1.0f / len);
        if (toLight.y <= 0.01f) return;
        // Cells crossed per unit of length along the faster axis. With cells of 2 x 2 and toLight
        // (0.6, 0.8, 0) this is 0.3, and the step becomes toLight x 0.833 = (0.5, 0.667, 0), a
        // quarter of a cell in x.
        const float across = std::max(std::fabs(toLight.x) / grid.CellW(), std::fabs(toLight.z) / grid.CellD());
        if (!(across > 0) || !std::isfinite(across)) return;  // straight above: nothing stands between
        lit = false;
        step = toLight * (0.25f / across);
        // Raises the whole walk a little above its own ground, so that rounding in the
        // interpolated height does not make a sample on an even slope shadow itself.
        lift = std::min(grid.CellW(), grid.CellD()) * 0.025f;
        // The highest vertex of the grid: a walk that has climbed past it can meet nothing more,
        // which ends most walks under a high light early. UpdateField makes a new Walk, so this
        // follows the changed heights.
        top = -TTerrainGrid::kMaxHeight;
        for (const TLandCell& c : grid.Cells()) top = std::max(top, c.Height);
        halfX = grid.SizeX() * 0.5f;
        halfZ = grid.SizeZ() * 0.5f;
        maxSteps = 4 * (grid.NumX() + grid.NumZ()) + 2;
    }
    Vec3 StartXZ(const TTerrainGrid& grid, int side, int a, int b) const {
        // Samples sit at the centres of their squares, not on the edges. With side 4 and SizeX
        // 100, a = 0 gives -50 + 0.125 x 100 = -37.5. Row b = 0 lies at +z, as row 0 of the grid
        // does.
        return {-halfX + (float(a) + 0.5f) / float(side) * grid.SizeX(), 0,
                halfZ - (float(b) + 0.5f) / float(side) * grid.SizeZ()};
    }
    void Lift(const TTerrainGrid& grid, Vec3& p) const { p.y = grid.HeightAt(p.x, p.z) + lift; }
    Vec3 Start(const TTerrainGrid& grid, int side, int a, int b) const {
        Vec3 p = StartXZ(grid, side, a, b);
        Lift(grid, p);
        return p;
    }
    // Steps from..to (inclusive): the step that meets the ground, -1 when
    // none does; ended is set when the walk ends there (above every hill or
    // off the grid) without meeting it.
    int Steps(const TTerrainGrid& grid, const Vec3& start, int from, int to, bool& ended, uint64_t& taken) const {
        // A result of -1 has two meanings that UpdateField must tell apart: with ended set the
        // walk is over and the sample is lit, without it only the range asked for ran out and
        // later steps may still meet ground.
        ended = false;
        to = std::min(to, maxSteps - 1);
        for (int s = std::max(from, 0); s <= to; ++s) {
            ++taken;
            const float k = float(s + 1);
            // Each point is computed from the start rather than added up step by step. A sum would
            // gather rounding, and a walk taken up at step 40 would then test other points than
            // one that began at 0.
            const Vec3 p{start.x + step.x * k, start.y + step.y * k, start.z + step.z * k};
            if (p.y > top || std::fabs(p.x) > halfX || std::fabs(p.z) > halfZ) {
                ended = true;
                return -1;
            }
            if (grid.HeightAt(p.x, p.z) > p.y) return s;
        }
        return -1;
    }
};

void SetSample(TShadeField& f, int a, int b, int32_t hit) {
    const size_t k = size_t(b) * size_t(f.side) + size_t(a);
    const float shade = hit >= 0 ? TNode_GFX_GlobalTerraShadow::kShadowShade : 1.0f;
    // The step is stored even when the light stays the same, because the next UpdateField decides
    // from it what can be skipped. The rectangle grows only when the shade differs; the exact
    // comparison works since shade holds just two values, 1 and kShadowShade.
    f.hitStep[k] = hit;
    if (f.shade[k] == shade) return;
    f.shade[k] = shade;
    if (f.a1 < f.a0) {
        f.a0 = f.a1 = a;
        f.b0 = f.b1 = b;
        return;
    }
    f.a0 = std::min(f.a0, a);
    f.a1 = std::max(f.a1, a);
    f.b0 = std::min(f.b0, b);
    f.b1 = std::max(f.b1, b);
}
}  // namespace

// The side is clamped to 1..kMaxSamples inside ComputeField, so for a larger request the result
// holds kMaxSamples squared values and not side x side.
std::vector<float> TNode_GFX_GlobalTerraShadow::ComputeShade(const TTerrainGrid& grid, const Vec3& direction,
                                                             int side, uint64_t* steps) {
    TShadeField f;
    ComputeField(grid, direction, side, f, steps);
    return std::move(f.shade);
}

// Starts with everything lit and no step hit, which is already the answer when Walk finds no light
// to trace. The changed rectangle is set to the whole field, since all of it is new.
void TNode_GFX_GlobalTerraShadow::ComputeField(const TTerrainGrid& grid, const Vec3& direction, int side,
                                               TShadeField& f, uint64_t* steps) {
    uint64_t taken = 0;
    side = std::clamp(side, 1, kMaxSamples);
    f.side = side;
    f.direction = direction;
    f.shade.assign(size_t(side) * size_t(side), 1.0f);
    f.hitStep.assign(f.shade.size(), -1);
    f.a0 = f.b0 = 0;
    f.a1 = f.b1 = side - 1;
    const Walk walk(grid, direction);
    if (!walk.lit)
        for (int b = 0; b < side; ++b)
            for (int a = 0; a < side; ++a) {
                bool ended = false;
                const int hit = walk.Steps(grid, walk.Start(grid, side, a, b), 0, walk.maxSteps - 1, ended, taken);
                f.hitStep[size_t(b) * size_t(side) + size_t(a)] = hit;
                if (hit >= 0) f.shade[size_t(b) * size_t(side) + size_t(a)] = kShadowShade;
            }
    if (steps) *steps = taken;
}

// Needs a field that ComputeField filled for a grid of the same layout; the light is taken from
// the field, so a moved light calls for ComputeField instead. On return an empty rectangle (a1
// below a0) means that no sample changed its light.
void TNode_GFX_GlobalTerraShadow::UpdateField(const TTerrainGrid& grid, const TGridRegion& region, TShadeField& f,
                                              uint64_t* steps) {
    uint64_t taken = 0;
    f.a0 = f.b0 = 0;
    f.a1 = f.b1 = -1;
    const int side = f.side;
    const Walk walk(grid, f.direction);
    if (walk.lit || region.Empty() || f.shade.size() != size_t(side) * size_t(side)) {
        if (steps) *steps = 0;
        return;
    }
    // The ground whose heights changed: the cells around the changed
    // vertices, a little wider for the rounding of the steps.
    const float margin = std::max(grid.CellW(), grid.CellD()) * 0.01f;
    // Heights are interpolated between vertices, so a changed vertex alters the ground as far as
    // its neighbours, one column and one row out. Rows run from +z downwards, which is why row0
    // gives the upper bound z1 and row1 the lower bound z0.
    const float x0 = grid.VertexX(std::max(region.col0 - 1, 0)) - margin;
    const float x1 = grid.VertexX(std::min(region.col1 + 1, grid.NumX() - 1)) + margin;
    const float z1 = grid.VertexZ(std::max(region.row0 - 1, 0)) + margin;
    const float z0 = grid.VertexZ(std::min(region.row1 + 1, grid.NumZ() - 1)) - margin;
    for (int b = 0; b < side; ++b)
        for (int a = 0; a < side; ++a) {
            Vec3 start = walk.StartXZ(grid, side, a, b);
            const size_t k = size_t(b) * size_t(side) + size_t(a);
            bool ended = false;
            if (start.x >= x0 && start.x <= x1 && start.z >= z0 && start.z <= z1) {
                // It stands on the changed ground: walked again whole.
                walk.Lift(grid, start);
                SetSample(f, a, b, walk.Steps(grid, start, 0, walk.maxSteps - 1, ended, taken));
                continue;
            }
            // The steps k (start + step x k) over the changed ground.
            float tLo = 0, tHi = float(walk.maxSteps);
            // Narrows tLo..tHi to the part of the walk between lo and hi on one axis. With p = 0,
            // d = 0.5 and bounds 10 and 14 it keeps 20..28. A walk that does not move along the
            // axis is either inside throughout, or outside, and then tHi = -1 rules the sample
            // out.
            const auto slab = [&](float p, float d, float lo, float hi) {
                if (std::fabs(d) < 1e-12f) {
                    if (p < lo || p > hi) tHi = -1;
                    return;
                }
                float t0 = (lo - p) / d, t1 = (hi - p) / d;
                if (t0 > t1) std::swap(t0, t1);
                tLo = std::max(tLo, t0);
                tHi = std::min(tHi, t1);
            };
            slab(start.x, walk.step.x, x0, x1);
            slab(start.z, walk.step.z, z0, z1);
            if (tHi < tLo || tHi < 0) continue;
            // Step s lies at start + step x (s + 1), so a range of 20..28 means steps 19..27.
            // Rounding outwards gives from = 18 and to = 29, which leaves room at both ends for
            // rounding in the division.
            const int from = std::max(int(std::floor(tLo)) - 2, 0), to = int(std::ceil(tHi)) + 1;
            const int old = f.hitStep[k];
            if (old >= 0 && old < from) continue;  // shadowed before it gets there
            walk.Lift(grid, start);
            // Only the steps over the changed ground are walked here. A hit or an ended walk
            // settles the sample; otherwise the old step does. With the range 18..29, an old hit
            // at 40 still stands, an old hit at 25 has vanished and the walk goes on from 30, and
            // an old -1 stays lit.
            const int hit = walk.Steps(grid, start, from, to, ended, taken);
            if (hit >= 0 || ended) {
                SetSample(f, a, b, hit);
            } else if (old > to) {
                SetSample(f, a, b, old);  // what shadowed it further on still stands
            } else if (old >= 0) {
                // What shadowed it there is gone: the rest of the walk decides.
                SetSample(f, a, b, walk.Steps(grid, start, to + 1, walk.maxSteps - 1, ended, taken));
            } else {
                SetSample(f, a, b, -1);
            }
        }
    if (steps) *steps = taken;
}

// Four samples to a cell along the longer side, held within 64..256: 33 vertices give 4 x 32 =
// 128, 9 vertices give 32 and so 64, and 129 vertices give 512 and so 256. Rebuild compares this
// with the field's side to see whether it still fits the grid.
static int OverlaySide(const TTerrainGrid& grid) {
    return std::clamp(4 * (std::max(grid.NumX(), grid.NumZ()) - 1), 64, TNode_GFX_GlobalTerraShadow::kMaxSamples);
}

void TNode_GFX_GlobalTerraShadow::WriteCells(const TTerrainGrid& grid, size_t first, size_t last) {
    const size_t perRow = size_t(grid.NumX() - 1);
    // Cells are numbered row by row, NumX - 1 to a row, and each owns six vertices at its index x
    // 6. That fixed place is what allows BuildPart to overwrite single cells, and the capacity
    // test keeps the lock inside the buffer.
    if (last < first || vertices < 0 || vertexCapacity < (last + 1) * 6) return;
    constexpr auto kSize = uint32_t(sizeof(TTerrainVertex));
    auto* out = static_cast<TTerrainVertex*>(
        g_Buffers.Lock(vertices, uint32_t(first * 6) * kSize, uint32_t((last - first + 1) * 6) * kSize));
    if (!out) return;
    TTerrainTriangle tris[2];
    for (size_t c = first; c <= last; ++c) {
        const int j = int(c % perRow), i = int(c / perRow);
        grid.CellTriangles(j, i, tris);
        for (const TTerrainTriangle& t : tris)
            for (int k = 0; k < 3; ++k)
                *out++ = {grid.Position(t.col[k], t.row[k]), grid.Normal(t.col[k], t.row[k]), 0xFFFFFFFF,
                          float(t.col[k]) / float(grid.NumX() - 1), float(t.row[k]) / float(grid.NumZ() - 1)};
    }
    g_Buffers.Unlock(vertices);
}

bool TNode_GFX_GlobalTerraShadow::WriteTexels(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    if (x1 < x0 || y1 < y0) return true;
    int pitch = 0;
    // The rectangle's right and bottom are exclusive while x1 and y1 are inclusive, hence the + 1.
    // The locked pointer starts at the rectangle's corner, so rows and columns below are counted
    // from y0 and x0.
    const GfxRect rect{int32_t(x0), int32_t(y0), int32_t(x1 + 1), int32_t(y1 + 1)};
    auto* bytes = static_cast<uint8_t*>(g_Textures.LockRect(targets[1], 0, &pitch, rect));
    if (!bytes) return false;
    const int side = field.side;
    const auto sample = [&](int a, int b) {
        return field.shade[size_t(std::clamp(b, 0, side - 1)) * size_t(side) + size_t(std::clamp(a, 0, side - 1))];
    };
    for (uint32_t y = y0; y <= y1; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(bytes + size_t(y - y0) * size_t(pitch));
        // Maps a texel centre to sample space, where sample b has its centre at b. With side 256,
        // texel 0 gives 0.125 - 0.5 = -0.375, so b = -1 and ty = 0.625; the clamp in sample then
        // repeats the border sample instead of reading outside the field.
        const float fy = (float(y) + 0.5f) / float(kTextureSide) * float(side) - 0.5f;
        const int b = int(std::floor(fy));
        const float ty = fy - float(b);
        for (uint32_t x = x0; x <= x1; ++x) {
            const float fx = (float(x) + 0.5f) / float(kTextureSide) * float(side) - 0.5f;
            const int a = int(std::floor(fx));
            const float tx = fx - float(a);
            const float s = (sample(a, b) * (1 - tx) + sample(a + 1, b) * tx) * (1 - ty) +
                            (sample(a, b + 1) * (1 - tx) + sample(a + 1, b + 1) * tx) * ty;
            const auto c = uint32_t(std::clamp(s, 0.0f, 1.0f) * 255 + 0.5f);
            row[x - x0] = 0xFF000000u | c << 16 | c << 8 | c;
        }
    }
    g_Textures.UnlockRect(targets[1], 0);
    return true;
}

void TNode_GFX_GlobalTerraShadow::Build() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !g_Device.GetDevice()) return;
    const TTerrainGrid& grid = terra->grid;
    // Set before anything can fail, so a failed buffer or texture does not bring Update back here
    // every frame.
    built = true;
    builtSerial = terra->gridSerial;
    builtDirection = LocalLightDirection(*terra);

    // The grid's triangles, the overlay stretched from 0 to 1 over them.
    triangles = 0;
    const auto count = uint32_t(grid.CellCount()) * 6;
    // An existing buffer that is large enough is kept. When creation fails the capacity becomes 0,
    // triangles stays 0 and Render draws nothing.
    if (vertices < 0 || vertexCapacity < count)
        vertexCapacity = g_Buffers.CreateVertexBuffer(vertices, VF_Static, count) < 0 ? 0 : count;
    if (vertexCapacity >= count) {
        WriteCells(grid, 0, size_t(grid.CellCount()) - 1);
        triangles = count / 3;
    }

    // The shade, sampled finer than the cells, then stretched smoothly over
    // the overlay.
    ComputeField(grid, builtDirection, OverlaySide(grid), field);
    if (!WriteTexels(0, 0, kTextureSide - 1, kTextureSide - 1)) {
        g_Log.WriteLine("GlobalShadow: overlay texture unavailable, no shadows drawn");
        triangles = 0;
    }
}

void TNode_GFX_GlobalTerraShadow::BuildPart(const TGridRegion& region) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !g_Device.GetDevice()) return;
    const TTerrainGrid& grid = terra->grid;
    // Taken over even when the region is empty; otherwise Update would find the serials different
    // again on each frame.
    builtSerial = terra->gridSerial;
    if (region.Empty()) return;
    // The cells whose corners or corner normals the changed vertices move.
    const int nx = grid.NumX(), nz = grid.NumZ();
    // A moved vertex also turns the normals next to it, and a cell c uses the vertices c and c +
    // 1. For column 10 alone, vertices 9..11 change and cells 8..11 are written. The cells of one
    // row are contiguous in the buffer, those of different rows are not, so each row is sent by
    // itself.
    const int c0 = std::max(region.col0 - 2, 0), c1 = std::min(region.col1 + 1, nx - 2);
    const int r0 = std::max(region.row0 - 2, 0), r1 = std::min(region.row1 + 1, nz - 2);
    if (triangles > 0 && c0 <= c1 && r0 <= r1)
        for (int i = r0; i <= r1; ++i)
            WriteCells(grid, size_t(i) * size_t(nx - 1) + size_t(c0), size_t(i) * size_t(nx - 1) + size_t(c1));
    UpdateField(grid, region, field);
    if (field.a1 < field.a0) return;
    // The texels whose four samples include a changed one.
    const float per = float(kTextureSide) / float(field.side);
    const int last = int(kTextureSide) - 1;
    // With side 256 there are 4 texels to a sample. Sample 10 has its centre at 42 and blends with
    // its neighbours from 38 to 46; lo gives 37 and hi 47, one texel wider on each side.
    const auto lo = [&](int s) { return uint32_t(std::clamp(int(std::floor((float(s) - 0.5f) * per)) - 1, 0, last)); };
    const auto hi = [&](int s) { return uint32_t(std::clamp(int(std::ceil((float(s) + 1.5f) * per)) + 1, 0, last)); };
    WriteTexels(lo(field.a0), lo(field.b0), hi(field.a1), hi(field.b1));
}

void TNode_GFX_GlobalTerraShadow::Rebuild(bool whole) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    TGridRegion region;
    // A partial build relies on the last whole one: the buffer must hold the present cell count,
    // the field must have the side this grid asks for, and the terrain must be able to name the
    // region changed since builtSerial. If one of these fails, everything is made again.
    if (!whole && built && terra && terra->grid.CellCount() * 6 <= int64_t(vertexCapacity) &&
        field.side == OverlaySide(terra->grid) && terra->ChangedSince(builtSerial, region))
        BuildPart(region);
    else
        Build();
}

void TNode_GFX_GlobalTerraShadow::Update(float) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !g_Device.GetDevice()) return;
    const Vec3 d = LocalLightDirection(*terra);
    // Measured against the light of the last whole build, not of the last frame, so a slow drift
    // adds up until it passes the threshold. The direction is in terrain space, so turning the
    // terrain counts as well. This comes before the serial test because a partial build keeps the
    // old light.
    const bool lightMoved = std::fabs(d.x - builtDirection.x) + std::fabs(d.y - builtDirection.y) +
                                std::fabs(d.z - builtDirection.z) > 1e-3f;
    if (!built || lightMoved) {
        Build();
        return;
    }
    if (terra->gridSerial != builtSerial) Rebuild(false);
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
    // The overlay is unbound and the former world matrix put back, so the next draw does not
    // inherit them.
    g_Textures.Bind(0, TTextureRef());
    g_Device.SetWorld(saved);
}
