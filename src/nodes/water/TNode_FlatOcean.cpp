/*
 * Draws a flat sea by repeating one small tile around the camera. Init creates the buffers and
 * decides between the effect path and a fixed-function fallback; vertex colour, texture repeat and
 * draw path all follow that flag. Update advances the time and refills the vertices. On the effect
 * path Render first makes the normal map and the mirror image, then draws the tiles that sample
 * both.
 */
#include "nodes/water/TNode_FlatOcean.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TSamplerAddressing.h"
#include "engine/render/TShaderManager.h"
#include "nodes/water/TNode_Ocean.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"

namespace {
// Written straight into the locked vertex buffer, so field order and packing are the layout
// itself: 12 + 12 + 4 + 8 = 36 bytes.
struct WaterVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(WaterVertex) == 36, "static vertex layout is 36 bytes");

// 5 degrees up, 20 round.
constexpr float kSun[4] = {0.340719f, 0.087156f, 0.936117f, 0};

// Clamps to 0..1 and then truncates: 0.57 becomes 145.35 and gives 145. A NaN ends as 0, because
// fmax returns its other operand.
uint32_t Byte(float c) {
    const float v = std::fmin(1.0f, std::fmax(0.0f, c)) * 255;
    return uint32_t(v);
}
}  // namespace

TNode_FlatOcean_Desc& TNode_FlatOcean_Desc::Instance() {
    static TNode_FlatOcean_Desc desc;
    return desc;
}

TNode_Desc* TNode_FlatOcean::GetDesc() { return &TNode_FlatOcean_Desc::Instance(); }

TNode_FlatOcean::TNode_FlatOcean() { hasSelectionBox = false; }
TNode_FlatOcean::~TNode_FlatOcean() = default;

// out must have room for kIndexCount entries, 96 here. A cell's two triangles share the diagonal
// from e to e + kSide + 1; the first cell writes 0, 1, 6 and 0, 6, 5.
void TNode_FlatOcean::FillIndices(uint16_t* out) {
    for (int i = 0; i < kSide - 1; ++i)
        for (int j = 0; j < kSide - 1; ++j) {
            const int e = kSide * i + j;
            const uint16_t tri[6] = {uint16_t(e), uint16_t(e + 1), uint16_t(e + kSide + 1),
                                     uint16_t(e), uint16_t(e + kSide + 1), uint16_t(e + kSide)};
            std::memcpy(out, tri, sizeof tri);
            out += 6;
        }
}

void TNode_FlatOcean::Init() {
    renderLayer = 0;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    // Init puts the default colour back, so properties from a scene have to be read after it.
    R = kColour[0];
    G = kColour[1];
    B = kColour[2];
    triangleCount = kTriangleCount;
    vertexCount = kVertexCount;
    waterTexture = g_Textures.Load(kWaterTexture, kWaterFolder, true);
    // Without a device both buffers keep their initial -1, which WriteVertices takes as nothing to
    // do.
    if (!g_Device.GetDevice()) return;
    reflection.Create(false);
    g_Buffers.CreateVertexBuffer(vertices, VF_Static, kVertexCount);
    if (g_Buffers.CreateIndexBuffer(indices, kIndexCount) >= 0) {
        if (uint16_t* out = g_Buffers.LockIndices(indices)) {
            FillIndices(out);
            g_Buffers.UnlockIndices(indices);
        }
    }
    // The flag must be set before the cube map is loaded and the vertices are written:
    // LoadCubeTexture skips the load while a device exists and shaders is false.
    shaders = g_Device.SupportsVertexShader(2, 0);
    if (shaders) {
        LoadCubeTexture(cubeTexName);
        generator = std::make_unique<TNormalMapGenerator>(64, 64, &g_Device);
    }
    // A frame drawn before the first update finds the plane in place.
    WriteVertices();
}

void TNode_FlatOcean::Release() { UnregisterRender(this, RenderNodeCallback, nullptr); }

void TNode_FlatOcean::LoadCubeTexture(const char* name) {
    // Callers may pass cubeTexName itself, as Init does; comparing the pointers avoids copying the
    // buffer onto itself.
    if (name != cubeTexName) CopyText(cubeTexName, name);
    // Without vertex programs the plane never uses a cube map.
    if (g_Device.GetDevice() && !shaders) return;
    cubeTexture = g_Textures.Load(cubeTexName, kTextureFolder, true);
}

// Returns true, and logs, only when a colour was replaced. The replacement is finite, so the next
// Update finds nothing to report and the log is not filled every frame.
bool TNode_FlatOcean::SanitizeValues() {
    char report[128] = "";
    float* fields[3] = {&R, &G, &B};
    const char* names[3] = {"R", "G", "B"};
    for (int i = 0; i < 3; ++i) {
        if (std::isfinite(*fields[i])) continue;
        const size_t used = std::strlen(report);
        std::snprintf(report + used, sizeof report - used, "%s%s %g -> %g", used ? ", " : "", names[i],
                      double(*fields[i]), double(kColour[i]));
        *fields[i] = kColour[i];
    }
    if (!report[0]) return false;
    g_Log.WriteLine("FlatOcean \"%s\": out-of-range values changed: %s", name, report);
    return true;
}

void TNode_FlatOcean::WriteProperties(SceneWriter& w) {
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
    w.WriteString(5, "cubeTexName", cubeTexName);
}

void TNode_FlatOcean::ReadProperties(const TiXmlElement* props) {
    ReadFloat(props, "R", R);
    ReadFloat(props, "G", G);
    ReadFloat(props, "B", B);
    if (ReadString(props, "cubeTexName", cubeTexName)) LoadCubeTexture(cubeTexName);
    SanitizeValues();
}

void TNode_FlatOcean::Update(float dt) {
    SanitizeValues();
    // A NaN added once would stay in sceneTime for good, so a step that is not finite and positive
    // leaves the time where it is.
    if (std::isfinite(dt) && dt > 0) sceneTime += dt;
    WriteVertices();
}

void TNode_FlatOcean::WriteVertices() {
    if (vertices < 0) return;
    // Discarding gives up the old contents, so all vertices have to be written in full each time.
    auto* out = static_cast<WaterVertex*>(g_Buffers.Lock(vertices, 0, 0, D3DLOCK_DISCARD));
    if (!out) return;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            WaterVertex& v = out[kSide * i + j];
            // Five vertices 128 apart span 512, exactly kTileSize, so the edges of neighbouring
            // tiles meet.
            v.position = {128.0f * float(i), 0, 128.0f * float(j)};
            v.normal = {0, 1, 0};
            v.colour = shaders ? 0xFFFFFFFFu : 0xFFAAAAFFu;
            // Over four cells this makes 20 repeats per tile with shaders and 110 without. Both
            // are whole numbers, so the pattern runs on across the seams.
            const float repeat = shaders ? 5.0f : 27.5f;
            v.u = repeat * float(i);
            v.v = repeat * float(j);
        }
    g_Buffers.Unlock(vertices);
}

void TNode_FlatOcean::RenderReflection() {
    // The mirror image is cleared to the water colour; the default one packs to 0x1191DB with a
    // zero alpha byte.
    const uint32_t clear = (Byte(R) << 16) | (Byte(G) << 8) | Byte(B);
    reflection.Render(clear, kClipDepth, true);
}

void TNode_FlatOcean::DrawTiles(const TShaderRef* effect) {
    // The grid moves in whole tiles, so the pattern stays fixed to the world while the camera
    // moves. A camera at x = 1300 gives 1024, and the tiles then reach from -2560 to 4608.
    const float tileX = TNode_Ocean::TileOrigin(g_Camera.xc, kTileSize);
    const float tileZ = TNode_Ocean::TileOrigin(g_Camera.zc, kTileSize);
    const Matrix viewProj = g_Device.GetView() * g_Device.GetProjection();
    const float first = -float(kTiles / 2) * kTileSize;
    lastTiles = 0;
    for (int ta = 0; ta < kTiles; ++ta)
        for (int tb = 0; tb < kTiles; ++tb) {
            const Matrix loc = MatrixTranslation(first + float(ta) * kTileSize + tileX, 0,
                                                 first + float(tb) * kTileSize + tileZ);
            if (effect) {
                g_Shaders.SetMatrix(*effect, "loc_matrix", loc);
                g_Shaders.SetMatrix(*effect, "view_proj_matrix", loc * viewProj);
                // The matrices change inside an open pass, so they must be committed before the
                // draw call or the tile would use the previous ones.
                g_Shaders.CommitChanges(*effect);
            } else {
                g_Device.SetWorld(loc);
            }
            g_Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertexCount, 0, kTriangleCount);
            ++lastTiles;
        }
}

void TNode_FlatOcean::Render() {
    lastTiles = 0;
    if (!g_Device.GetDevice() || vertices < 0 || indices < 0) return;
    if (!shaders) {
        g_Buffers.Bind(0, vertices);
        g_Buffers.BindIndices(indices);
        g_Shaders.SetShaders(nullptr, nullptr);
        g_Device.SetRenderState(D3DRS_LIGHTING, 0);
        g_Device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        g_Device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        g_Device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        g_Textures.Bind(0, waterTexture);
        DrawTiles(nullptr);
        // The last tile's translation would otherwise stay on the device for whatever is drawn
        // next.
        g_Device.SetWorld(Matrix());
        g_Device.SetTexture(0, nullptr);
        return;
    }
    // Both passes must come before the tiles, since their results are bound to stages 0 and 2
    // below.
    if (generator) generator->RenderNormalMap(sceneTime);
    RenderReflection();

    const TShaderRef effect = g_Shaders.FindEffect(kEffect);
    const float eye[4] = {g_Camera.xc, g_Camera.yc, g_Camera.zc, 1};
    const float colour[4] = {R, G, B, 1};
    g_Shaders.SetFloatArray(effect, "view_position", eye, 4);
    g_Shaders.SetFloatArray(effect, "sun_vec", kSun, 4);
    g_Shaders.SetFloatArray(effect, "waterColor", colour, 4);
    g_Buffers.Bind(0, vertices);
    g_Buffers.BindIndices(indices);
    g_Shaders.BeginTechnique(effect, kTechnique);
    g_Textures.Bind(0, generator ? generator->NormalMap() : TTextureRef());
    g_Textures.Bind(1, cubeTexture);
    g_Textures.Bind(2, reflection.colour);
    // The ripples repeat over the surface, the mirror image stops at its
    // edges; the addressing goes back as found.
    const TSamplerAddressing ripples(0, D3DTADDRESS_WRAP), mirror(2, D3DTADDRESS_CLAMP);
    while (g_Shaders.BeginPass(effect)) {
        DrawTiles(&effect);
        g_Shaders.EndPass(effect);
    }
    g_Shaders.EndTechnique(effect);
    for (uint32_t stage = 0; stage < 3; ++stage) g_Device.SetTexture(stage, nullptr);
}
