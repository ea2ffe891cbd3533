/*
 * Turns painted intensities into grass blades and draws them layer by layer. BuildBlades makes a
 * layer's vertex list and its table of starts, Upload copies the list into the layer's device
 * buffer, and Render draws what the buffer holds. When the terrain's serial moves on, Update has
 * RegrowOver rewrite only the blades over the changed ground and UploadPending send that span;
 * where this cannot be done the layer is grown and sent whole. Both ways give the same blades
 * because a blade's place and shape follow from its vertex, its number there, the layer's sizes
 * and the grid.
 */
#include "nodes/terrain/TNode_GFX_TerraGrass.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"

namespace {
constexpr float kTwoPi = 6.2831853f;
// Pixels with alpha below 50 of 255 fail the alpha test and are dropped, so the empty parts of a
// quad write no depth either.
constexpr uint32_t kAlphaRef = 50;

// The blades of a vertex come from a generator seeded by the vertex alone,
// not from the program's shared sequence: the meadow grows the same however
// the scene is loaded, and painting one vertex leaves the others' blades
// where they stood.
class BladeRandom {
public:
    // Column and row take one half of the seed each, so (1, 2) and (2, 1) grow different blades.
    // The casts through uint32_t keep a negative index from spreading its sign bits over the other
    // half.
    BladeRandom(int col, int row) : state(uint64_t(uint32_t(col)) << 32 ^ uint64_t(uint32_t(row)) ^ 0x9E3779B97F4A7C15ull) {}
    float Next01() {
        // splitmix64
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 24 bits fit a float exactly, so the result lies in [0, 1) and is never rounded
        // up to 1.
        return float(z >> 40) / float(1u << 24);
    }

private:
    uint64_t state;
};

// The test comes first because std::clamp lets a NaN through. NaN and the infinities give the
// fallback, finite values the nearer bound: -2 becomes 0.
float SaneSize(float v, float fallback) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, TNode_GFX_TerraGrass::kMaxBladeSize) : fallback;
}
}  // namespace

TNode_GFX_TerraGrass_Desc::TNode_GFX_TerraGrass_Desc() { AddCompatibleType(TNode_Terra::kTypeName); }

TNode_GFX_TerraGrass_Desc& TNode_GFX_TerraGrass_Desc::Instance() {
    static TNode_GFX_TerraGrass_Desc desc;
    return desc;
}

// The copy takes over the grown blades and their starts, so it need not grow them again, but it
// starts with nothing selected.
TNode_GFX* TNode_GFX_TerraGrass_Desc::Clone(TNode_GFX* source) {
    auto* copy = new TNode_GFX_TerraGrass;
    const auto* from = static_cast<TNode_GFX_TerraGrass*>(source);
    for (const TGrassLayer& l : from->layers) {
        TGrassLayer c = l;
        // Two layers with one buffer would overwrite each other's blades. With vertexCount at 0
        // the next Render gives the copy a buffer of its own.
        c.buffer = -1;
        c.capacity = c.vertexCount = 0;
        copy->layers.push_back(std::move(c));
    }
    copy->brushValue = from->brushValue;
    return copy;
}

TNode_GFX_Desc* TNode_GFX_TerraGrass::GetDesc() { return &TNode_GFX_TerraGrass_Desc::Instance(); }

void TNode_GFX_TerraGrass::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    RegisterRender(this, nullptr, RenderGFXCallback, kRenderLayer);
    // Layers already present count as grown on the present ground; from here on Update reacts only
    // to later changes.
    if (TNode_Terra* terra = TNode_Terra::Of(owner)) builtSerial = terra->gridSerial;
}

void TNode_GFX_TerraGrass::Release() {
    UnregisterRender(this, nullptr, RenderGFXCallback);
    layers.clear();
}

// Loads by the layer's own copy of the name, the one WriteProperties saves.
void TNode_GFX_TerraGrass::LoadTexture(TGrassLayer& layer, const char* texName) {
    CopyText(layer.TexName, texName);
    layer.texture = g_Textures.Load(layer.TexName, kTextureFolder, true);
}

// Values keep their column and row, not their index: from 2 x 2 to 3 x 3 the value at index 2 (row
// 1, column 0) moves to index 3. New vertices get 0. Blades and starts are left as they were, so a
// layer that has blades needs BuildBlades afterwards.
void TNode_GFX_TerraGrass::Refit(TGrassLayer& layer, int nx, int nz) {
    if (layer.numX == nx && layer.numZ == nz && layer.intensity.size() == size_t(nx) * size_t(nz)) return;
    std::vector<int32_t> fresh(size_t(nx) * size_t(nz), 0);
    for (int i = 0; i < std::min(nz, layer.numZ); ++i)
        for (int j = 0; j < std::min(nx, layer.numX); ++j) {
            const size_t from = size_t(i) * size_t(layer.numX) + size_t(j);
            // A list shorter than numX x numZ leaves zeros instead of being read past its end.
            if (from < layer.intensity.size()) fresh[size_t(i) * size_t(nx) + size_t(j)] = layer.intensity[from];
        }
    layer.intensity = std::move(fresh);
    layer.numX = nx;
    layer.numZ = nz;
}

namespace {
// The sizes of one growing pass, made usable once instead of per blade. A minimum above its
// maximum does no harm, since GrowVertex only interpolates between the two.
struct BladeSizes {
    float minH, maxH, minW, maxW;
    explicit BladeSizes(const TGrassLayer& l)
        : minH(SaneSize(l.MinHgt, 1.5f)), maxH(SaneSize(l.MaxHgt, 1.5f)), minW(SaneSize(l.MinWd, 1)),
          maxW(SaneSize(l.MaxWd, 1)) {}
};

// The n blades of vertex (j, i), 12 vertices each, written from out on.
void GrowVertex(const TTerrainGrid& grid, const BladeSizes& size, int j, int i, int n, TTerrainVertex* out) {
    const float halfX = grid.SizeX() * 0.5f, halfZ = grid.SizeZ() * 0.5f;
    // The sequence starts anew at each vertex and every blade takes five numbers from it, in the
    // order height, width, x, z, turn. Raising a vertex from 3 blades to 5 therefore leaves the
    // first three where they stood; another order of draws would move all grass.
    BladeRandom random(j, i);
    const auto Random01 = [&random] { return random.Next01(); };
    for (int b = 0; b < n; ++b) {
        const float h = size.minH + Random01() * (size.maxH - size.minH);
        // Half the width, as the quad reaches w to either side of its root: for widths 1 to 3 a
        // draw of 0.25 gives a blade 1.5 wide and w = 0.75.
        const float w = (size.minW + Random01() * (size.maxW - size.minW)) * 0.5f;
        // Blades of a border vertex that would fall outside are set on the edge, so that HeightAt
        // is asked only for points on the grid.
        const float x = std::clamp(grid.VertexX(j) + (Random01() - 0.5f) * grid.CellW(), -halfX, halfX);
        const float z = std::clamp(grid.VertexZ(i) + (Random01() - 0.5f) * grid.CellD(), -halfZ, halfZ);
        const float y = grid.HeightAt(x, z);
        const float turn = Random01() * kTwoPi;
        for (int q = 0; q < 2; ++q) {
            // The second quad stands a quarter turn from the first, so the blade does not vanish
            // when one of them is seen edge on.
            const float a = turn + float(q) * (kTwoPi / 4);
            const Vec3 side{std::cos(a) * w, 0, std::sin(a) * w};
            const Vec3 normal{-std::sin(a), 0, std::cos(a)};
            const Vec3 root{x, y, z};
            const Vec3 up{0, h, 0};
            // Corners 0 and 1 are the root, 2 and 3 the tip; the texture's v runs from 1 at the
            // ground to 0 at the top.
            const TTerrainVertex c[4] = {
                {root - side, normal, 0xFFFFFFFF, 0, 1},
                {root + side, normal, 0xFFFFFFFF, 1, 1},
                {root - side + up, normal, 0xFFFFFFFF, 0, 0},
                {root + side + up, normal, 0xFFFFFFFF, 1, 0},
            };
            // Two triangles sharing the edge 1-2. Six vertices for each of two quads make the 12
            // of kVerticesPerBlade, on which the starts and the size of the list rest.
            for (int k : {0, 2, 1, 1, 2, 3}) *out++ = c[k];
        }
    }
}
}  // namespace

// Works in two passes: the first adds up the clamped intensities so the list is sized once, the
// second writes each vertex's blades at their place. Only memory changes; the caller uploads. A
// layer without blades ends with both vertices and start empty.
void TNode_GFX_TerraGrass::BuildBlades(const TTerrainGrid& grid, TGrassLayer& layer) {
    layer.vertices.clear();
    layer.start.clear();
    layer.pendingFirst = layer.pendingEnd = 0;
    Refit(layer, grid.NumX(), grid.NumZ());
    long long wanted = 0;
    for (int32_t n : layer.intensity) wanted += std::clamp(n, 0, kMaxPerVertex);
    const long long blades = std::min<long long>(wanted, kMaxBladesPerLayer);
    if (blades == 0) return;
    if (blades < wanted)
        g_Log.WriteLine("Grass: a layer of %lld blades grows %lld, thinned evenly over the grid (at most %d a layer)",
                        wanted, blades, kMaxBladesPerLayer);
    layer.vertices.resize(size_t(blades) * kVerticesPerBlade);
    layer.start.resize(layer.intensity.size() + 1);
    const BladeSizes size(layer);
    // Over the bound every vertex keeps its share of the blades, the
    // rounding carried from vertex to vertex: the meadow thins evenly
    // instead of stopping at some row.
    long long before = 0;
    size_t at = 0;
    for (int i = 0; i < grid.NumZ(); ++i)
        for (int j = 0; j < grid.NumX(); ++j) {
            const size_t k = size_t(i) * size_t(grid.NumX()) + size_t(j);
            const int asked = std::clamp(layer.intensity[k], 0, kMaxPerVertex);
            // The difference of two running totals. With 3, 3, 3 asked and 4 blades allowed the
            // totals are 1, 2, 4, so the vertices get 1, 1 and 2. The shares add up to exactly
            // blades, which fills the list to its end, and none exceeds what was asked. The
            // products need 64 bits: 4194304 x 65536 is far past an int.
            const int n = int((before + asked) * blades / wanted - before * blades / wanted);
            before += asked;
            layer.start[k] = uint32_t(at);
            GrowVertex(grid, size, j, i, n, layer.vertices.data() + at);
            at += size_t(n) * kVerticesPerBlade;
        }
    // The closing entry lets the last vertex's count be read as start[k + 1] - start[k] like the
    // others.
    layer.start.back() = uint32_t(at);
}

// Blade counts come from start, not from the intensities, so a thinned layer keeps its shares and
// every vertex writes exactly over its old blades. True also covers the case where there is
// nothing to regrow.
bool TNode_GFX_TerraGrass::RegrowOver(const TTerrainGrid& grid, TGrassLayer& layer, const TGridRegion& region) {
    const int nx = grid.NumX(), nz = grid.NumZ();
    if (layer.numX != nx || layer.numZ != nz) return false;
    // Must come before the check of start, which is empty too when a layer has no blades.
    if (layer.vertices.empty() || region.Empty()) return true;
    if (layer.start.size() != size_t(nx) * size_t(nz) + 1) return false;
    // A blade stands within half a cell of its vertex: on the cells around
    // it, whose heights the changed vertices move when they are neighbours.
    const int c0 = std::max(region.col0 - 1, 0), c1 = std::min(region.col1 + 1, nx - 1);
    const int r0 = std::max(region.row0 - 1, 0), r1 = std::min(region.row1 + 1, nz - 1);
    const BladeSizes size(layer);
    for (int i = r0; i <= r1; ++i) {
        const size_t rowFirst = size_t(i) * size_t(nx);
        // Vertices follow one another along a row, so the blades of columns c0 to c1 form one
        // unbroken span. At the last vertex of the grid c1 + 1 reads the closing entry.
        const uint32_t first = layer.start[rowFirst + size_t(c0)], end = layer.start[rowFirst + size_t(c1) + 1];
        for (int j = c0; j <= c1; ++j) {
            const size_t k = rowFirst + size_t(j);
            const int n = int((layer.start[k + 1] - layer.start[k]) / kVerticesPerBlade);
            if (n > 0) GrowVertex(grid, size, j, i, n, layer.vertices.data() + layer.start[k]);
        }
        if (end <= first) continue;
        if (layer.pendingEnd <= layer.pendingFirst) {
            layer.pendingFirst = first;
            layer.pendingEnd = end;
        } else {
            // One span covers all rows, along with unchanged blades between them: 120-240 and
            // 600-720 become 120-720.
            layer.pendingFirst = std::min(layer.pendingFirst, first);
            layer.pendingEnd = std::max(layer.pendingEnd, end);
        }
    }
    return true;
}

bool TNode_GFX_TerraGrass::AddLayer() {
    if (int(layers.size()) >= kMaxLayers) return false;
    TGrassLayer layer;
    // Without a terrain the layer stays 0 x 0 until BuildBlades or Paint fits it to a grid.
    if (TNode_Terra* terra = TNode_Terra::Of(owner)) Refit(layer, terra->grid.NumX(), terra->grid.NumZ());
    layers.push_back(std::move(layer));
    selected = int(layers.size()) - 1;
    return true;
}

bool TNode_GFX_TerraGrass::DeleteSelected() {
    if (selected < 0 || selected >= int(layers.size())) return false;
    layers.erase(layers.begin() + selected);
    selected = layers.empty() ? -1 : 0;
    return true;
}

bool TNode_GFX_TerraGrass::Paint(int col, int row) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || selected < 0 || selected >= int(layers.size()) || !terra->grid.Contains(col, row)) return false;
    TGrassLayer& layer = layers[size_t(selected)];
    // The index below is computed from layer.numX, so the layer must have the grid's size first.
    Refit(layer, terra->grid.NumX(), terra->grid.NumZ());
    layer.intensity[size_t(row) * size_t(layer.numX) + size_t(col)] = std::clamp(brushValue, 0, kMaxPerVertex);
    // Growing in place will not do here: another count at one vertex shifts the start of all that
    // follow, and in a thinned layer changes their shares.
    BuildBlades(terra->grid, layer);
    Upload(layer);
    return true;
}

void TNode_GFX_TerraGrass::RebuildAll() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra) return;
    // Taken over here so that the next Update does not grow the same change again.
    builtSerial = terra->gridSerial;
    for (TGrassLayer& l : layers) {
        BuildBlades(terra->grid, l);
        Upload(l);
    }
}

// Leaves builtSerial alone: the other layers may still have a ground change to take up, which
// Update then finds.
void TNode_GFX_TerraGrass::RebuildLayer(int index) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || index < 0 || index >= int(layers.size())) return;
    BuildBlades(terra->grid, layers[size_t(index)]);
    Upload(layers[size_t(index)]);
}

void TNode_GFX_TerraGrass::WriteProperties(SceneWriter& w) {
    for (const TGrassLayer& l : layers) {
        w.WriteIndented(5, "<Grass>\n");
        w.WriteString(6, "TexName", l.TexName);
        w.WriteFloat(6, "MinHgt", l.MinHgt);
        w.WriteFloat(6, "MaxHgt", l.MaxHgt);
        w.WriteFloat(6, "MinWd", l.MinWd);
        w.WriteFloat(6, "MaxWd", l.MaxWd);
        // The values go out row by row without their position or the grid's size; reading them
        // back relies on a terrain of the same size.
        for (int32_t n : l.intensity) w.WriteInt(6, "Intencity", n);
        w.WriteIndented(5, "</Grass>\n");
    }
}

// The terrain's grid must have its final size before this runs, since it decides how many values a
// layer takes and which vertex each belongs to. Layers are added to those already there, and
// kMaxLayers counts both.
void TNode_GFX_TerraGrass::ReadProperties(const TiXmlElement* props) {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    const int nx = terra ? terra->grid.NumX() : TTerrainGrid::kDefaultSide;
    const int nz = terra ? terra->grid.NumZ() : TTerrainGrid::kDefaultSide;
    int skipped = 0, clamped = 0;
    for (const TiXmlElement* e = props->FirstChildElement("Grass"); e; e = e->NextSiblingElement("Grass")) {
        if (int(layers.size()) >= kMaxLayers) {
            ++skipped;
            continue;
        }
        TGrassLayer layer;
        char tex[128] = "none";
        ReadString(e, "TexName", tex);
        LoadTexture(layer, tex);
        ReadFloat(e, "MinHgt", layer.MinHgt);
        ReadFloat(e, "MaxHgt", layer.MaxHgt);
        ReadFloat(e, "MinWd", layer.MinWd);
        ReadFloat(e, "MaxWd", layer.MaxWd);
        layer.numX = nx;
        layer.numZ = nz;
        layer.intensity.assign(size_t(nx) * size_t(nz), 0);
        const TiXmlElement* n = e->FirstChildElement("Intencity");
        for (int32_t& v : layer.intensity) {
            // A short list leaves the remaining vertices at 0; values beyond the grid are not
            // looked at.
            if (!n) break;
            int32_t value = 0;
            if (const char* text = n->Attribute("val")) value = int32_t(std::strtol(text, nullptr, 10));
            if (value < 0 || value > kMaxPerVertex) ++clamped;
            v = std::clamp(value, 0, kMaxPerVertex);
            n = n->NextSiblingElement("Intencity");
        }
        layers.push_back(std::move(layer));
    }
    if (skipped > 0) g_Log.WriteLine("Grass: more than %d layers, %d ignored", kMaxLayers, skipped);
    if (clamped > 0) g_Log.WriteLine("Grass: %d intensities outside 0..%d brought into range", clamped, kMaxPerVertex);
    if (!layers.empty() && selected < 0) selected = 0;
    RebuildAll();
}

void TNode_GFX_TerraGrass::Upload(TGrassLayer& layer) {
    // Stays 0 unless the copy below succeeds: after a failure the layer is not drawn, and Render
    // tries again as long as it has vertices.
    layer.vertexCount = 0;
    layer.pendingFirst = layer.pendingEnd = 0;
    if (!g_Device.GetDevice() || layer.vertices.empty()) return;
    const auto count = uint32_t(layer.vertices.size());
    // A buffer that is large enough is used again, so painting makes a new one only when the layer
    // outgrows it.
    if (layer.buffer < 0 || layer.capacity < count) {
        if (g_Buffers.CreateVertexBuffer(layer.buffer, VF_Static, count) < 0) {
            layer.capacity = 0;
            return;
        }
        layer.capacity = count;
    }
    void* p = g_Buffers.Lock(layer.buffer, 0, count * uint32_t(sizeof(TTerrainVertex)));
    if (!p) return;
    std::memcpy(p, layer.vertices.data(), layer.vertices.size() * sizeof(TTerrainVertex));
    g_Buffers.Unlock(layer.buffer);
    layer.vertexCount = count;
}

// Spans count vertices, Lock takes bytes. The span makes sense only in a buffer that already holds
// the full list at the same length; a layer not yet uploaded goes up whole in Render.
void TNode_GFX_TerraGrass::UploadPending(TGrassLayer& layer) {
    const uint32_t end = std::min(layer.pendingEnd, uint32_t(layer.vertices.size()));
    const uint32_t first = layer.pendingFirst;
    layer.pendingFirst = layer.pendingEnd = 0;
    if (end <= first || layer.vertexCount != layer.vertices.size() || layer.buffer < 0) return;
    constexpr auto kSize = uint32_t(sizeof(TTerrainVertex));
    void* p = g_Buffers.Lock(layer.buffer, first * kSize, (end - first) * kSize);
    if (!p) return;
    std::memcpy(p, layer.vertices.data() + first, size_t(end - first) * kSize);
    g_Buffers.Unlock(layer.buffer);
}

void TNode_GFX_TerraGrass::Update(float dt) {
    time += dt;
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || terra->gridSerial == builtSerial) return;
    TGridRegion region;
    // False means the changes can no longer be told apart or touched the whole grid.
    if (!terra->ChangedSince(builtSerial, region)) {
        RebuildAll();
        return;
    }
    builtSerial = terra->gridSerial;
    for (TGrassLayer& l : layers) {
        // After a change that moved no heights the region is empty: RegrowOver returns true and
        // nothing is sent.
        if (!RegrowOver(terra->grid, l, region)) {
            BuildBlades(terra->grid, l);
            Upload(l);
        } else {
            UploadPending(l);
        }
    }
}

void TNode_GFX_TerraGrass::Render() {
    TNode_Terra* terra = TNode_Terra::Of(owner);
    if (!terra || !g_Device.GetDevice()) return;
    bool any = false;
    for (TGrassLayer& l : layers) {
        // Layers grown before the device existed go up now.
        if (l.vertexCount == 0 && !l.vertices.empty()) Upload(l);
        any = any || l.vertexCount > 0;
    }
    if (!any) return;
    const TShaderRef program = g_Shaders.FindVertexShader(kVertexProgram);
    if (program.index < 0) return;
    const Matrix saved = g_Device.GetWorld();
    g_Device.SetWorld(terra->world);
    g_Shaders.SetShaders(&program, nullptr);
    // The blades are in the terrain's space, so its world matrix goes into the product.
    g_Shaders.SetVSMatrix(program, "view_proj_matrix", terra->world * g_Device.GetView() * g_Device.GetProjection());
    g_Shaders.SetVSFloat(program, "fTime", time);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetTextureTimesDiffuse(0);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHAREF, kAlphaRef);
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // A blade must be seen from both sides, and its quads have no back faces of their own.
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const TGrassLayer& l : layers) {
        if (l.vertexCount == 0) continue;
        g_Textures.Bind(0, l.texture);
        g_Buffers.Bind(0, l.buffer);
        g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, l.vertexCount / 3);
    }
    // States go to fixed values, not to those found on entry: blending off with ONE as destination
    // factor, culling on again. Only the world matrix is saved and restored.
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Textures.Bind(0, TTextureRef());
    g_Device.SetWorld(saved);
}
