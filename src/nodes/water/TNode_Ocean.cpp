/*
 * Animates one patch of waves and draws it many times around the camera. Wind and amplitude define
 * a spectrum, built in Init and again by SetWind; each Update checks the values, advances drift
 * and time, simulates the waves and copies the grid into the vertex buffer. Render makes the
 * mirror image and the ripple map first, then draws that one buffer at each patch position that
 * may be in view. Since all patches share the vertices, only their matrices differ.
 */
#include "nodes/water/TNode_Ocean.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TSamplerAddressing.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TValueContainer.h"

namespace {
// The buffer pool's static layout: position, normal, colour, texture coordinate.
struct WaterVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(WaterVertex) == 36, "static vertex layout is 36 bytes");

// The sun the water's highlights come from: 5 degrees up, 70 round.
constexpr float kSun[4] = {0.936117f, 0.087156f, 0.340719f, 0};

// The names in DeclareValues and the pointers in BindValue must keep the same order and number,
// because they are matched by position: the third name, Chopy, belongs to the field lambda.
class TOceanValues : public TValueContainer {
public:
    void DeclareValues() override {
        for (const char* name : {"Height", "scale", "Chopy", "deltaX", "deltaZ", "refPow", "penaPow"})
            AddEntry(kFloat, name, "Wave properties");
    }
    void BindValue(int& index) override {
        TValueContainer::BindValue(index);
        auto* o = static_cast<TNode_Ocean*>(node);
        for (float* f : {&o->scale_height, &o->scale, &o->lambda, &o->deltaX, &o->deltaZ, &o->refPow, &o->penaPow})
            BindEntry(index, f);
    }
};

// Whether a box lies wholly outside the view: all eight corners beyond one
// side of the clip volume (a conservative test: a box it keeps may still be
// out of sight).
bool OutsideView(const Vec3& lo, const Vec3& hi, const Matrix& viewProj) {
    int left = 0, right = 0, below = 0, above = 0, behind = 0, far = 0;
    for (int c = 0; c < 8; ++c) {
        // Bits 0, 1 and 2 of c choose between the low and high x, y and z: c = 5 is the corner
        // (hi.x, lo.y, hi.z).
        const Vec4 p = Vec4Transform({c & 1 ? hi.x : lo.x, c & 2 ? hi.y : lo.y, c & 4 ? hi.z : lo.z, 1}, viewProj);
        // Comparing with w instead of dividing by it keeps the tests meaningful for corners behind
        // the camera, where w can be zero or negative. Depth runs from 0 to w, as Direct3D has it.
        left += p.x < -p.w;
        right += p.x > p.w;
        below += p.y < -p.w;
        above += p.y > p.w;
        behind += p.z < 0;
        far += p.z > p.w;
    }
    // All eight must fail on the same side. A box with four corners beyond the left side and four
    // beyond the right may still cross the view.
    return left == 8 || right == 8 || below == 8 || above == 8 || behind == 8 || far == 8;
}

// Appends "what" to a comma-separated report.
void Note(char* report, size_t size, const char* what) {
    const size_t used = std::strlen(report);
    std::snprintf(report + used, size - used, "%s%s", used ? ", " : "", what);
}
}  // namespace

TNode_Ocean_Desc& TNode_Ocean_Desc::Instance() {
    static TNode_Ocean_Desc desc;
    return desc;
}

TValueContainer* TNode_Ocean_Desc::GetValueContainer() {
    static TOceanValues values;
    return &values;
}

TNode_Desc* TNode_Ocean::GetDesc() { return &TNode_Ocean_Desc::Instance(); }

TNode_Ocean::TNode_Ocean() : waves(std::make_unique<TOceanWaves>()) {
    hasSelectionBox = false;
}

TNode_Ocean::~TNode_Ocean() = default;

// A cell's two triangles share the diagonal from e to e + g + 1. Indices are 16 bits wide, so a
// grid of more than 65536 vertices would wrap round silently.
void TNode_Ocean::FillIndices(uint16_t* out) {
    constexpr int n = TOceanWaves::kN, g = TOceanWaves::kGrid;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const int e = i * g + j;
            const uint16_t tri[6] = {uint16_t(e), uint16_t(e + 1), uint16_t(e + g + 1),
                                     uint16_t(e), uint16_t(e + g + 1), uint16_t(e + g)};
            std::memcpy(out, tri, sizeof tri);
            out += 6;
        }
}

// Rounds toward zero, so the camera is less than one tile from the result on either side: with
// tiles of 512, both 500 and -500 give 0, and -600 gives -512. A coordinate that is not finite
// gives 0; tileSize must not be 0.
float TNode_Ocean::TileOrigin(float c, float tileSize) {
    if (!std::isfinite(c)) return 0;
    return std::trunc(c / tileSize) * tileSize;
}

void TNode_Ocean::Init() {
    renderLayer = 0;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    waveTime = 0;
    offsetX = offsetZ = 0;
    windX = TOceanWaves::kDefaultWindX;
    windZ = TOceanWaves::kDefaultWindZ;
    // Wind and amplitude reach the waves through this call, so it has to come before the first
    // Simulate. Assigning windX or windZ alone does not rebuild the spectrum; SetWind does.
    waves->BuildSpectrum(windX, windZ, phillipsAmplitude);
    triangleCount = kTriangleCount;
    vertexCount = kVertexCount;
    LoadCubeTexture(cubeTexName);
    LoadFoamTexture(wtsplashTexName, wtsplashFolder);
    // Without a device (tools writing scenes) there is nothing to draw into.
    if (!g_Device.GetDevice()) return;
    reflection.Create(true);
    g_Buffers.CreateVertexBuffer(vertices, VF_Static, kVertexCount);
    if (g_Buffers.CreateIndexBuffer(indices, kIndexCount) >= 0) {
        if (uint16_t* out = g_Buffers.LockIndices(indices)) {
            FillIndices(out);
            g_Buffers.UnlockIndices(indices);
        }
    }
    generator = std::make_unique<TNormalMapGenerator>(64, 64, &g_Device);
    // One simulation at time 0 fills the buffer, so a frame drawn before the first Update does not
    // show unwritten vertices.
    waves->Simulate(waveTime, lambda, scale_height);
    WriteVertices();
}

void TNode_Ocean::Release() { UnregisterRender(this, RenderNodeCallback, nullptr); }

void TNode_Ocean::LoadCubeTexture(const char* name) {
    if (name != cubeTexName) CopyText(cubeTexName, name);
    cubeTexture = g_Textures.Load(cubeTexName, kTextureFolder, true);
}

void TNode_Ocean::LoadFoamTexture(const char* name, const char* folder) {
    // Init passes the node's own buffers; comparing the pointers avoids copying a buffer onto
    // itself.
    if (name != wtsplashTexName) CopyText(wtsplashTexName, name);
    if (folder != wtsplashFolder) CopyText(wtsplashFolder, folder);
    foamTexture = g_Textures.Load(wtsplashTexName, wtsplashFolder, true);
}

// A refused wind leaves both the fields and the spectrum as they were, so the two still belong
// together.
bool TNode_Ocean::SetWind(double x, double z) {
    if (!TOceanWaves::ValidWind(x, z)) {
        g_Log.WriteLine("Ocean \"%s\": wind (%g, %g) refused, keeping (%g, %g)", name, x, z, windX, windZ);
        return false;
    }
    windX = x;
    windZ = z;
    waves->BuildSpectrum(windX, windZ, phillipsAmplitude);
    return true;
}

bool TNode_Ocean::SanitizeValues() {
    char report[512] = "";
    // positive marks a value that must be above zero as well as finite. Only scale has it: 0 would
    // collapse the patches to a point and a negative value would mirror them, whereas a Height of
    // 0 or below is kept.
    struct Value {
        float* field;
        float fallback;
        const char* name;
        bool positive;
    } values[] = {
        {&scale_height, kHeight, "Height", false}, {&scale, kScale, "scale", true},
        {&lambda, kChopy, "Chopy", false},          {&deltaX, kDeltaX, "deltaX", false},
        {&deltaZ, kDeltaZ, "deltaZ", false},        {&refPow, kRefPow, "refPow", false},
        {&penaPow, kPenaPow, "penaPow", false},     {&R1, kColour1[0], "R1", false},
        {&G1, kColour1[1], "G1", false},            {&B1, kColour1[2], "B1", false},
        {&R2, kColour2[0], "R2", false},            {&G2, kColour2[1], "G2", false},
        {&B2, kColour2[2], "B2", false},
    };
    for (const Value& v : values) {
        if (std::isfinite(*v.field) && (!v.positive || *v.field > 0)) continue;
        char what[64];
        std::snprintf(what, sizeof what, "%s %g -> %g", v.name, double(*v.field), double(v.fallback));
        Note(report, sizeof report, what);
        *v.field = v.fallback;
    }
    // Drift and time are running state, so they are reset without an entry in the report and
    // without affecting the result. One bad offset resets both.
    if (!std::isfinite(offsetX) || !std::isfinite(offsetZ)) offsetX = offsetZ = 0;
    if (!std::isfinite(waveTime)) waveTime = 0;
    if (!report[0]) return false;
    g_Log.WriteLine("Ocean \"%s\": out-of-range values changed: %s", name, report);
    return true;
}

// The seven wave values are not written here; TOceanValues declares them for the value container.
void TNode_Ocean::WriteProperties(SceneWriter& w) {
    w.WriteFloat(5, "R1", R1);
    w.WriteFloat(5, "G1", G1);
    w.WriteFloat(5, "B1", B1);
    w.WriteFloat(5, "R2", R2);
    w.WriteFloat(5, "G2", G2);
    w.WriteFloat(5, "B2", B2);
    w.WriteString(5, "cubeTexName", cubeTexName);
    w.WriteString(5, "wtsplashTexName", wtsplashTexName);
}

void TNode_Ocean::ReadProperties(const TiXmlElement* props) {
    ReadFloat(props, "R1", R1);
    ReadFloat(props, "G1", G1);
    ReadFloat(props, "B1", B1);
    ReadFloat(props, "R2", R2);
    ReadFloat(props, "G2", G2);
    ReadFloat(props, "B2", B2);
    if (ReadString(props, "cubeTexName", cubeTexName)) LoadCubeTexture(cubeTexName);
    // Reading into a local buffer keeps the current name in place until the folder that goes with
    // the new one is known.
    char foam[sizeof wtsplashTexName] = "";
    if (ReadString(props, "wtsplashTexName", foam)) {
        // The file stores only the name: the default list stays in its own
        // folder, any other name is looked for among the textures.
        const bool isDefault = std::strcmp(foam, kDefaultFoam) == 0;
        LoadFoamTexture(foam, isDefault ? kDefaultFoamFolder : kTextureFolder);
    }
    // The wave values came through the value container just before.
    SanitizeValues();
}

void TNode_Ocean::Update(float dt) {
    // Values edited in the editor's rollouts pass through here too.
    SanitizeValues();
    // A bad or negative step counts as 0: time and drift stand still, but the waves are still
    // simulated, so an edited height or chop shows at once.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    offsetX = TOceanWaves::WrapOffset(offsetX, deltaX, dt);
    offsetZ = TOceanWaves::WrapOffset(offsetZ, deltaZ, dt);
    waveTime += dt;
    // WriteVertices reads the grid and the normals that Simulate has just produced; in the other
    // order the buffer would lag one update behind.
    waves->Simulate(waveTime, lambda, scale_height);
    WriteVertices();
}

void TNode_Ocean::WriteVertices() {
    if (vertices < 0) return;
    auto* out = static_cast<WaterVertex*>(g_Buffers.Lock(vertices, 0, 0, D3DLOCK_DISCARD));
    if (!out) return;
    for (int I = 0; I < TOceanWaves::kGrid; ++I)
        for (int J = 0; J < TOceanWaves::kGrid; ++J) {
            const TOceanWaves::GridPoint& g = waves->Grid(I, J);
            const TOceanWaves::Normal& n = waves->GridNormal(I, J);
            // GridIndex has to number the points as FillIndices does, row times kGrid plus column,
            // or the triangles would join the wrong vertices.
            WaterVertex& v = out[TOceanWaves::GridIndex(I, J)];
            v.position = {float(g.x), float(g.height * scale_height), float(g.z)};
            // n holds only the two horizontal parts; the vertical one is a constant 6, whose
            // square is the 36. Flat water, n = (0, 0), gives (0, 1, 0), and n = (8, 0) has length
            // 10 and gives (0.8, 0.6, 0). The constant also keeps len from being zero.
            const double len = std::sqrt(n.x * n.x + 36 + n.y * n.y);
            v.normal = {float(n.x / len), float(6 / len), float(n.y / len)};
            v.colour = 0xFFFFFFFFu;
            v.u = float(I) * kTexRepeat;
            v.v = float(J) * kTexRepeat;
        }
    g_Buffers.Unlock(vertices);
}

void TNode_Ocean::RenderReflection() { reflection.Render(0x00000000u, 0.0f, false); }

void TNode_Ocean::Render() {
    // Reset before the early return, so a frame that draws nothing reports no patches.
    lastPatches = 0;
    if (!g_Device.GetDevice() || vertices < 0 || indices < 0) return;
    // The mirror image and the ripple map must be finished before the patches are drawn, since
    // they are bound to stages 2 and 0 below.
    RenderReflection();
    if (generator) generator->RenderNormalMap(waveTime);

    const TShaderRef effect = g_Shaders.FindEffect(kEffect);
    const float eye[4] = {g_Camera.xc, g_Camera.yc, g_Camera.zc, 1};
    const float colour1[4] = {R1, G1, B1, 1}, colour2[4] = {R2, G2, B2, 1};
    g_Shaders.SetFloatArray(effect, "view_position", eye, 4);
    g_Shaders.SetFloatArray(effect, "sun_vec", kSun, 4);
    g_Shaders.SetFloatArray(effect, "waterColor", colour1, 4);
    g_Shaders.SetFloatArray(effect, "waterColor2", colour2, 4);
    g_Shaders.SetFloat(effect, "refPow", refPow);
    g_Shaders.SetFloat(effect, "penaPow", penaPow);

    g_Buffers.Bind(0, vertices);
    g_Buffers.BindIndices(indices);
    const float patch = float(TOceanWaves::kPatchSize);
    const float tileX = TileOrigin(g_Camera.xc, patch), tileZ = TileOrigin(g_Camera.zc, patch);
    const Matrix viewProj = g_Device.GetView() * g_Device.GetProjection();

    g_Shaders.BeginTechnique(effect, kTechnique);
    g_Textures.Bind(0, generator ? generator->NormalMap() : TTextureRef());
    g_Textures.Bind(1, cubeTexture);
    g_Textures.Bind(2, reflection.colour);
    g_Textures.Bind(3, foamTexture);
    // The ripples and the foam repeat over the surface, the mirror image
    // stops at its edges; the addressing goes back as found.
    const TSamplerAddressing ripples(0, D3DTADDRESS_WRAP), mirror(2, D3DTADDRESS_CLAMP), foam(3, D3DTADDRESS_WRAP);
    // How far the surface strays from its patch: the crests and the
    // horizontal chop, with room to spare.
    double crest = 0;
    for (int i = 0; i < TOceanWaves::kN; ++i)
        for (int j = 0; j < TOceanWaves::kN; ++j) crest = std::max(crest, std::fabs(waves->Height(i, j)));
    // Heights are multiplied by scale_height in the vertices and by scale in the matrix, so the
    // bound needs both; fabs covers a negative height. A crest of 2 with scale_height 3 and scale
    // 2 gives 13.
    const float rise = float(crest) * std::fabs(scale_height) * scale + 1;
    // The same units as the translation below: lambda 1 and scale 2 widen the box by 10 on each
    // side.
    const float spill = (std::fabs(lambda) * 4 + 1) * scale;
    while (g_Shaders.BeginPass(effect)) {
        // Starting again in each pass makes the count that of the last pass, not the sum over
        // passes.
        lastPatches = 0;
        const float first = -float(kPatches / 2) * patch;
        for (int pa = 0; pa < kPatches; ++pa)
            for (int pb = 0; pb < kPatches; ++pb) {
                const float a = first + float(pa) * patch, b = first + float(pb) * patch;
                // The translation in the bottom row acts after the scaling, so it must carry the
                // factor scale itself. Patches are then patch * scale wide and equally far apart,
                // and their edges meet.
                Matrix loc = MatrixScaling(scale, scale, scale);
                loc.m[3][0] = (a + tileX + offsetX) * scale;
                loc.m[3][2] = (b + tileZ + offsetZ) * scale;
                // Patches wholly out of sight are left out: the picture is
                // the same, and a software driver is spared their triangles.
                const Vec3 lo{loc.m[3][0] - spill, -rise, loc.m[3][2] - spill};
                const Vec3 hi{loc.m[3][0] + patch * scale + spill, rise, loc.m[3][2] + patch * scale + spill};
                // lo and hi are already in world space, so the test takes viewProj alone, while
                // the vertices need loc * viewProj.
                if (OutsideView(lo, hi, viewProj)) continue;
                g_Shaders.SetMatrix(effect, "loc_matrix", loc);
                g_Shaders.SetMatrix(effect, "view_proj_matrix", loc * viewProj);
                // Needed because the matrices change within an open pass; without it the patch
                // would be drawn with the previous patch's matrices.
                g_Shaders.CommitChanges(effect);
                g_Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, kVertexCount, 0, kTriangleCount);
                ++lastPatches;
            }
        g_Shaders.EndPass(effect);
    }
    g_Shaders.EndTechnique(effect);
    for (uint32_t stage = 0; stage < 4; ++stage) g_Device.SetTexture(stage, nullptr);
    // Takes the shaders off the device, so later fixed-function drawing does not run through them.
    g_Shaders.SetShaders(nullptr, nullptr);
}
