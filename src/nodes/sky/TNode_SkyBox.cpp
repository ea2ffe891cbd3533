#include "nodes/sky/TNode_SkyBox.h"

#include <algorithm>
#include <cmath>

#include <tinyxml.h>

#include "log/SceneWriter.h"
#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"

namespace {
// The pool's static layout: position, normal, colour, texture coordinate.
struct SkyVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SkyVertex) == 36, "static vertex layout is 36 bytes");

constexpr float kX = 1000, kY = 750, kZ = 1000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Two triangles a face, wound to face the camera inside the box, every
// normal pointing in. The faces' textures are authored for these
// coordinates (the front face runs u from +x to -x, for one).
constexpr SkyVertex kBox[TNode_SkyBox::kVertices] = {
    // z = +1000
    {{-kX, -kY, kZ}, {0, 0, -1}, kWhite, 1, 1}, {{-kX, kY, kZ}, {0, 0, -1}, kWhite, 1, 0},
    {{kX, kY, kZ}, {0, 0, -1}, kWhite, 0, 0},   {{kX, kY, kZ}, {0, 0, -1}, kWhite, 0, 0},
    {{kX, -kY, kZ}, {0, 0, -1}, kWhite, 0, 1},  {{-kX, -kY, kZ}, {0, 0, -1}, kWhite, 1, 1},
    // z = -1000
    {{-kX, kY, -kZ}, {0, 0, 1}, kWhite, 0, 0},  {{-kX, -kY, -kZ}, {0, 0, 1}, kWhite, 0, 1},
    {{kX, kY, -kZ}, {0, 0, 1}, kWhite, 1, 0},   {{kX, -kY, -kZ}, {0, 0, 1}, kWhite, 1, 1},
    {{kX, kY, -kZ}, {0, 0, 1}, kWhite, 1, 0},   {{-kX, -kY, -kZ}, {0, 0, 1}, kWhite, 0, 1},
    // x = -1000
    {{-kX, -kY, -kZ}, {1, 0, 0}, kWhite, 1, 1}, {{-kX, kY, -kZ}, {1, 0, 0}, kWhite, 1, 0},
    {{-kX, kY, kZ}, {1, 0, 0}, kWhite, 0, 0},   {{-kX, kY, kZ}, {1, 0, 0}, kWhite, 0, 0},
    {{-kX, -kY, kZ}, {1, 0, 0}, kWhite, 0, 1},  {{-kX, -kY, -kZ}, {1, 0, 0}, kWhite, 1, 1},
    // x = +1000
    {{kX, kY, -kZ}, {-1, 0, 0}, kWhite, 0, 0},  {{kX, -kY, -kZ}, {-1, 0, 0}, kWhite, 0, 1},
    {{kX, kY, kZ}, {-1, 0, 0}, kWhite, 1, 0},   {{kX, kY, kZ}, {-1, 0, 0}, kWhite, 1, 0},
    {{kX, -kY, -kZ}, {-1, 0, 0}, kWhite, 0, 1}, {{kX, -kY, kZ}, {-1, 0, 0}, kWhite, 1, 1},
    // y = +750
    {{-kX, kY, -kZ}, {0, -1, 0}, kWhite, 0, 0}, {{kX, kY, -kZ}, {0, -1, 0}, kWhite, 0, 1},
    {{kX, kY, kZ}, {0, -1, 0}, kWhite, 1, 1},   {{kX, kY, kZ}, {0, -1, 0}, kWhite, 1, 1},
    {{-kX, kY, kZ}, {0, -1, 0}, kWhite, 1, 0},  {{-kX, kY, -kZ}, {0, -1, 0}, kWhite, 0, 0},
    // y = -750
    {{kX, -kY, -kZ}, {0, 1, 0}, kWhite, 1, 1},  {{-kX, -kY, -kZ}, {0, 1, 0}, kWhite, 0, 1},
    {{kX, -kY, kZ}, {0, 1, 0}, kWhite, 1, 0},   {{kX, -kY, kZ}, {0, 1, 0}, kWhite, 1, 0},
    {{-kX, -kY, -kZ}, {0, 1, 0}, kWhite, 0, 1}, {{-kX, -kY, kZ}, {0, 1, 0}, kWhite, 0, 0},
};

// Front, Back, Right, Left, Up, Down: the faces at +z, -z, +x, -x, +y, -y.
constexpr int kFirstVertex[TNode_SkyBox::kSides] = {0, 6, 18, 12, 24, 30};
}  // namespace

TNode_SkyBox_Desc& TNode_SkyBox_Desc::Instance() {
    static TNode_SkyBox_Desc desc;
    return desc;
}

void TNode_SkyBox_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_SkyBox*>(to);
    auto* f = static_cast<TNode_SkyBox*>(from);
    for (int s = 0; s < TNode_SkyBox::kSets; ++s)
        for (int i = 0; i < TNode_SkyBox::kSides; ++i) t->sides[s][i] = f->sides[s][i];
    t->selectedSide = f->selectedSide;
}

TNode_Desc* TNode_SkyBox::GetDesc() { return &TNode_SkyBox_Desc::Instance(); }

int TNode_SkyBox::FirstVertex(int side) { return kFirstVertex[std::clamp(side, 0, kSides - 1)]; }

void TNode_SkyBox::Init() {
    renderLayer = kRenderLayer;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    dirty = 2;
    AddToTypeIndex(this, kTypeName);
    selectedSide = 0;
    // Without a device yet (tools writing scenes), the first draw makes it.
    if (g_Device.GetDevice()) FillVertices();
}

void TNode_SkyBox::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kTypeName);
}

void TNode_SkyBox::FillVertices() {
    if (g_Buffers.CreateVertexBuffer(vertices, VF_Static, kVertices) < 0) return;
    if (void* p = g_Buffers.Lock(vertices)) {
        std::copy(std::begin(kBox), std::end(kBox), static_cast<SkyVertex*>(p));
        g_Buffers.Unlock(vertices);
    }
}

void TNode_SkyBox::LoadSide(int side, const char* file) {
    if (side < 0 || side >= kSides) return;
    Side& s = sides[currentSet][side];
    if (file != s.file) CopyText(s.file, file);
    s.texture = g_Textures.Load(s.file, kTextureFolder, true);
}

void TNode_SkyBox::WriteProperties(SceneWriter& w) {
    for (const Side& s : sides[currentSet]) w.WriteString(5, "Side", s.file);
}

// The "Side" elements name the faces in order; fewer than six leave the
// later faces as they were.
void TNode_SkyBox::ReadProperties(const TiXmlElement* props) {
    int side = 0;
    int extra = 0;
    for (const TiXmlElement* e = props ? props->FirstChildElement("Side") : nullptr; e;
         e = e->NextSiblingElement("Side")) {
        if (side == kSides) {
            ++extra;
            continue;
        }
        const char* file = e->Attribute("val");
        if (file) LoadSide(side, file);
        ++side;
    }
    if (extra > 0) g_Log.WriteLine("%s \"%s\": %d \"Side\" elements beyond the six ignored", kTypeName, name, extra);
}

Matrix TNode_SkyBox::ShrinkToProjection(const Matrix& p) {
    // A projection whose w is the depth alone (m44 = 0) clips at its far
    // plane, far = m43 / (1 - m33). Seen from its centre without depth
    // test, the box looks the same at any size, so it is shrunk until its
    // farthest corner lies well inside that plane. The screensaver's
    // projections (m44 = 1) reach past the box and leave it as it is.
    if (p.m[3][3] != 0 || p.m[2][3] != 1 || p.m[2][2] == 1) return Matrix();
    const float farPlane = p.m[3][2] / (1 - p.m[2][2]);
    const float corner = std::sqrt(1000.0f * 1000.0f * 2 + 750.0f * 750.0f);
    if (!(farPlane > 0) || farPlane * 0.5f >= corner) return Matrix();
    const float s = farPlane * 0.5f / corner;
    return MatrixScaling(s, s, s);
}

void TNode_SkyBox::Render() {
    if (currentSet < 0 || currentSet >= setCount || !g_Device.GetDevice()) return;
    if (vertices < 0) FillVertices();
    // Turned with the camera, never moved: the view without its translation.
    const Matrix view = g_Device.GetView();
    Matrix turn = view;
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0;
    g_Device.SetView(turn);
    const Matrix world = g_Device.GetWorld();
    g_Device.SetWorld(ShrinkToProjection(g_Device.GetProjection()));
    const uint32_t lighting = g_Device.GetRenderState(D3DRS_LIGHTING);
    const uint32_t blend = g_Device.GetRenderState(D3DRS_ALPHABLENDENABLE);
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    g_Buffers.Bind(0, vertices);
    g_Device.SetRenderState(D3DRS_ZENABLE, 0);
    for (int i = 0; i < kSides; ++i) {
        g_Textures.Bind(0, sides[currentSet][i].texture);
        g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(kFirstVertex[i]), 2);
    }
    g_Device.SetView(view);
    g_Device.SetWorld(world);
    g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    g_Device.SetRenderState(D3DRS_LIGHTING, lighting);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}
