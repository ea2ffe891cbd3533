#include "nodes/lights/TNode_GFX_PL_Flare.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "log/SceneWriter.h"
#include "engine/MathHelpers.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/TPropertyCheck.h"
#include "nodes/sky/TSpriteStates.h"
#include "platform/TextUtil.h"
#include "scene/RenderLayerList.h"
#include "scene/TNode.h"

namespace {
// The pool's static layout: position, normal, colour, texture coordinate.
struct FlareVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 36, "static vertex layout is 36 bytes");

// Two triangles of the unit square in the XY plane, facing -z towards the
// viewer once turned by the billboard basis.
constexpr FlareVertex kSquare[TNode_GFX_PL_Flare::kVertices] = {
    {{-1, -1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 1}, {{-1, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 0},
    {{1, -1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 1},  {{1, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 0},
    {{1, -1, 0}, {0, 0, 1}, 0xFFFFFFFF, 1, 1},  {{-1, 1, 0}, {0, 0, 1}, 0xFFFFFFFF, 0, 0}};

void WriteVertices(TBufferRef ref, const FlareVertex* v) {
    if (void* p = g_Buffers.Lock(ref)) {
        std::copy(v, v + TNode_GFX_PL_Flare::kVertices, static_cast<FlareVertex*>(p));
        g_Buffers.Unlock(ref);
    }
}
}  // namespace

TNode_GFX_PL_Flare_Desc::TNode_GFX_PL_Flare_Desc() { AddCompatibleType("PointLight"); }

TNode_GFX_PL_Flare_Desc& TNode_GFX_PL_Flare_Desc::Instance() {
    static TNode_GFX_PL_Flare_Desc desc;
    return desc;
}

// The copy keeps the source's texture and size; attaching it loads them.
TNode_GFX* TNode_GFX_PL_Flare_Desc::Clone(TNode_GFX* source) {
    auto* s = static_cast<TNode_GFX_PL_Flare*>(source);
    auto* g = new TNode_GFX_PL_Flare;
    CopyText(g->TexName, s->TexName);
    g->Size = s->Size;
    return g;
}

TNode_GFX_Desc* TNode_GFX_PL_Flare::GetDesc() { return &TNode_GFX_PL_Flare_Desc::Instance(); }

void TNode_GFX_PL_Flare::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    occlusion.Create();
    RegisterRender(this, nullptr, RenderGFXCallback, kRenderLayer);
    if (g_Buffers.CreateVertexBuffer(vertices, VF_Static, kVertices) >= 0) WriteVertices(vertices, kSquare);
    LoadTexture();
    testMesh = g_Meshes.Load(kTestMesh, kTestMeshFolder);
}

void TNode_GFX_PL_Flare::Release() {
    UnregisterRender(this, nullptr, RenderGFXCallback);
    occlusion.Release();
}

void TNode_GFX_PL_Flare::LoadTexture() { texture = g_Textures.Load(TexName, kTextureFolder, true); }

void TNode_GFX_PL_Flare::WriteProperties(SceneWriter& w) {
    w.WriteString(5, "TexName", TexName);
    w.WriteFloat(5, "Size", Size);
}

void TNode_GFX_PL_Flare::ReadProperties(const TiXmlElement* props) {
    TPropertyCheck check(props, std::string(kTypeName) + " on \"" + (owner ? owner->GetName() : "") + "\"");
    if (check.String("TexName", TexName)) LoadTexture();
    check.Float("Size", Size, 0);
    check.Finish();
}

float TNode_GFX_PL_Flare::MeasureVisibility() {
    TMesh* sphere = g_Meshes.Get(testMesh.index);
    if (!sphere) return 1;  // nothing to measure with
    // The sphere is shared with other users of the cache: placed here for
    // these two draws, untextured so no texture's alpha test thins it out.
    sphere->FitHeight(1);
    sphere->SetRotationMatrix(Matrix());
    sphere->SetPosition(owner->position.x, owner->position.y, owner->position.z);
    sphere->texturesEnabled = false;
    g_Device.SetTexture(0, nullptr);
    occlusion.Measure([sphere] { sphere->Draw(); });
    sphere->texturesEnabled = true;
    if (occlusion.Total() == 0) return 0;
    return std::min(1.0f, float(occlusion.Visible()) / float(occlusion.Total()));
}

void TNode_GFX_PL_Flare::Render() {
    if (!owner) return;
    visibility = occlusion.Available() ? MeasureVisibility() : 1.0f;

    const Vec3 at = owner->position;
    const Matrix& view = g_Device.GetView();
    // Exactly in the camera's plane the sprite would stand edge-on.
    if (Vec3TransformCoord(at, view).z == 0) return;
    const Matrix basis = BillboardBasis(g_Device.GetInvView());
    const Matrix turn = MatrixScaling(Size * 0.5f, Size * 0.5f, 1) * basis;
    const uint32_t level = static_cast<uint32_t>(std::clamp(visibility, 0.0f, 1.0f) * 255);
    const uint32_t colour = level << 24 | level << 16 | level << 8 | level;
    FlareVertex v[kVertices];
    for (int i = 0; i < kVertices; ++i) {
        v[i] = kSquare[i];
        v[i].position = Vec3TransformCoord(kSquare[i].position, turn) + at;
        v[i].normal = Vec3TransformNormal(kSquare[i].normal, turn);
        v[i].colour = colour;
    }
    WriteVertices(vertices, v);

    // Added to the picture, one to one: the visible share is already in the
    // colour. The factors are the flare's own, not whatever drew last, so a
    // lamp looks the same beside an emitter or without one.
    TSpriteStates states(true);
    TSpriteStates::Additive();
    g_Textures.Bind(0, texture);
    g_Buffers.Bind(0, vertices);
    g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
}
