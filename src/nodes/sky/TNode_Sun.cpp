/*
 * Places a sun by direction alone, at a fixed distance from the eye, and draws its glare over the
 * finished picture. Render works in stages: reject suns behind or too far off the view axis,
 * measure how much of a test mesh is visible, project to the screen, then add the corona and the
 * flares. An early return leaves drawn false, while angle, screen point and visibility may still
 * hold values from an earlier frame. The queries and the screen quad belong to the node, whereas
 * meshes and textures come from shared caches.
 */
#include "nodes/sky/TNode_Sun.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/TPropertyCheck.h"
#include "nodes/sky/TSpriteStates.h"
#include "scene/NodeTypeIndex.h"
#include "scene/RenderLayerList.h"

namespace {
// Indexed like rotation.m, and used for both writing and reading so the two agree on names.
const char* const kRotationNames[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};
constexpr float kRadToDeg = 57.29578f;

// Clamping stops a channel spilling into its neighbour: (300, -5, 16) gives 0xFF0010. The alpha
// byte stays 0 for the caller to fill.
uint32_t Rgb(int r, int g, int b) {
    auto c = [](int v) { return uint32_t(std::clamp(v, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}
}  // namespace

TNode_Sun_Desc& TNode_Sun_Desc::Instance() {
    static TNode_Sun_Desc desc;
    return desc;
}

// Copies the colour and leaves the quad alone: Release frees the quad, so two nodes must not hold
// the same one.
void TNode_Sun_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_Sun*>(to);
    auto* f = static_cast<TNode_Sun*>(from);
    t->R = f->R;
    t->G = f->G;
    t->B = f->B;
}

TNode_Desc* TNode_Sun::GetDesc() { return &TNode_Sun_Desc::Instance(); }

void TNode_Sun::Init() {
    occlusion.Create();
    renderLayer = kRenderLayer;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    icon.Load(kIconMesh);
    R = G = B = 0.2f;
    dirty = 2;
    // Without a device yet (tools writing scenes), the first draw makes it.
    if (g_Device.GetDevice()) g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices);
    // Every sun draws the same four pictures (two of them one file): they
    // come from the cache, shared, and the cache keeps them.
    for (size_t i = 0; i < textures.size(); ++i) textures[i] = g_Textures.Load(kTextureFiles[i], kTextureFolder, true);
    AddToTypeIndex(this, kTypeName);
}

void TNode_Sun::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kTypeName);
    occlusion.Release();
    g_Buffers.ReleaseVertexBuffer(quad);
}

// With row vectors this is the second row of rotation (m21, m22, m23). It is not normalised, so a
// scaled rotation would also change the sun's distance.
Vec3 TNode_Sun::Direction() const { return Vec3TransformNormal({0, 1, 0}, rotation); }

void TNode_Sun::WriteProperties(SceneWriter& w) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.WriteFloat(5, kRotationNames[r][c], rotation.m[r][c]);
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
}

void TNode_Sun::ReadProperties(const TiXmlElement* props) {
    TPropertyCheck check(props, "");
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) check.Float(kRotationNames[r][c], rotation.m[r][c]);
    check.Float("R", R);
    check.Float("G", G);
    check.Float("B", B);
    std::string refused = check.Refused();
    // The position does not pass through the checker above, so it is tested here; one bad
    // coordinate resets all three.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        position = {0, 0, 0};
        refused += std::string(refused.empty() ? "" : ", ") + "position (not a number)";
    }
    if (!refused.empty()) g_Log.WriteLine("%s \"%s\": defaults kept for %s", kTypeName, name, refused.c_str());
    dirty = 2;
}

void TNode_Sun::Update(float) { icon.Update(*this, false); }

void TNode_Sun::ApplyManipulator() { TakeManipulatorTransform(true, false); }

void TNode_Sun::SyncManipulator() { GiveManipulatorTransform(true, false); }

// Grows linearly towards the view axis: 1.1 at 0 degrees, 0.725 at 11, and plain 0.35 from 22 on.
// A growAngle of 0 fails the range test, so it is not divided by.
float TNode_Sun::CoronaSizeAt(float degrees) const {
    float size = coronaSize;
    if (degrees >= 0 && degrees < growAngle) size += coronaGrow * (growAngle - degrees) / growAngle;
    return size;
}

void TNode_Sun::ElementCentre(float p, float sx, float sy, float& cx, float& cy) {
    cx = 0.5f - p * (sx - 0.5f);
    cy = 0.5f - p * (sy - 0.5f);
}

void TNode_Sun::Render() {
    drawn = false;
    icon.Render(*this);
    if (!g_Device.GetDevice()) return;

    // The sun's place relative to the eye, in the camera's turned frame.
    const Vec3 offset = Direction() * kDistance;
    Matrix turn = g_Device.GetView();
    // The offset is already relative to the eye. The projection below transforms it with w = 1,
    // where a leftover translation would shift the sun.
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;
    const Vec3 seen = Vec3TransformNormal(offset, turn);
    // Behind the camera (or in its plane) nothing shows and nothing is counted.
    if (!(seen.z > 0)) return;
    // The positive z checked above keeps the division valid and the angle under 90 degrees.
    angle = std::atan(std::sqrt(seen.x * seen.x + seen.y * seen.y) / seen.z) * kRadToDeg;
    if (!(angle <= maxAngle)) return;

    // A small mesh at the sun's place, counted against what was drawn before.
    const Matrix& inv = g_Device.GetInvView();
    // The last row of the inverse view holds the camera's world position.
    const Vec3 eye{inv.m[3][0], inv.m[3][1], inv.m[3][2]};
    if (TMesh* mesh = g_Meshes.Get(icon.mesh.index); mesh && occlusion.Available()) {
        // The icon mesh is shared through the cache: placed here for the two
        // counting draws; icons are drawn at their nodes' own world matrices.
        mesh->FitHeight(kTestHeight);
        mesh->SetRotationMatrix(rotation);
        mesh->SetPosition(eye.x + offset.x, eye.y + offset.y, eye.z + offset.z);
        mesh->texturesEnabled = false;
        g_Device.SetTexture(0, nullptr);
        occlusion.Measure([mesh] { mesh->Draw(); });
        mesh->texturesEnabled = true;
        // A total of 0 counts as fully visible instead of dividing by zero; 30 of 120 gives 0.25.
        visibility = occlusion.Total() ? std::min(1.0f, float(occlusion.Visible()) / float(occlusion.Total())) : 1.0f;
    } else {
        visibility = 1;
    }

    const Vec4 clip = Vec4Transform({offset.x, offset.y, offset.z, 1}, turn * g_Device.GetProjection());
    if (!(clip.w > 0)) return;
    // Maps -1..1 to 0..1 with y turned downwards: (0.2, 0.4) after the division becomes (0.6,
    // 0.3).
    screenX = (clip.x / clip.w + 1) * 0.5f;
    screenY = (1 - clip.y / clip.w) * 0.5f;

    if (quad < 0) g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices);
    // Created after the mesh draws, which would otherwise start with depth testing already off.
    TSpriteStates states(false);
    // Added to the picture, weighted by alpha: the flare sprites carry the
    // visible share in their alpha, the corona in its colour.
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Buffers.Bind(0, quad);

    const float size = CoronaSizeAt(angle);
    // Half visible turns (230, 180, 55) into (115, 90, 27), with alpha kept at 255.
    const uint32_t corona = 0xFF000000u | Rgb(int(float(coronaColor[0]) * visibility),
                                              int(float(coronaColor[1]) * visibility),
                                              int(float(coronaColor[2]) * visibility));
    g_Textures.Bind(0, textures[0]);
    // The offsets are half the width and half the height, which centres the quad. A width of 0.75
    // of the height looks square on a 4:3 viewport.
    g_Buffers.WriteScreenQuad(quad, screenX - 0.375f * size, screenY - 0.5f * size, 0.75f * size, size, corona, 0, 0, 1,
                              1, 0.75f);
    g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);

    const uint32_t alpha = TSpriteStates::Byte(visibility) << 24;
    for (const FlareElement& e : flare) {
        float cx = 0, cy = 0;
        ElementCentre(e.position, screenX, screenY, cx, cy);
        // An index outside the array draws with an empty texture reference instead of reading past
        // the end.
        const bool known = e.texture >= 0 && e.texture < int(textures.size());
        g_Textures.Bind(0, known ? textures[size_t(e.texture)] : TTextureRef());
        g_Buffers.WriteScreenQuad(quad, cx - 0.375f * e.size, cy - 0.5f * e.size, 0.75f * e.size, e.size,
                                  alpha | Rgb(e.r, e.g, e.b), 0, 0, 1, 1, 0.75f);
        g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    drawn = true;
}
