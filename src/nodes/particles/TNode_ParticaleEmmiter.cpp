#include "nodes/particles/TNode_ParticaleEmmiter.h"

#include <memory>

#include "log/SceneWriter.h"
#include "engine/MathHelpers.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"
#include "scene/TValueContainer.h"

namespace {
// The pool's static layout: position, normal, colour, texture coordinate.
struct SpriteVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 36, "static vertex layout is 36 bytes");

constexpr uint32_t kColourWriteRgb = 0x7;  // red, green and blue; not alpha

// The square every particle is drawn as, two clockwise triangles in the XY
// plane: x, y, u, v.
constexpr float kSquare[TNode_ParticaleEmmiter::kVerticesPerParticle][4] = {
    {-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, 1, 0, 0}};

// The twelve spawn parameters, Gravity in a rollout of its own.
class TSpriteSpawnValues : public TValueContainer {
public:
    void DeclareValues() override {
        for (const TSpawnField& f : TParticleSimulation::Fields())
            AddEntry(f.count ? kInt : kFloat, f.name, f.real == &TParticleSpawn::Gravity ? "Gravity" : "Spawn properties");
    }
    void BindValue(int& index) override {
        TValueContainer::BindValue(index);
        TParticleSpawn& s = static_cast<TNode_ParticaleEmmiter*>(node)->sim.spawn;
        for (const TSpawnField& f : TParticleSimulation::Fields())
            BindEntry(index, f.count ? static_cast<void*>(&(s.*f.count)) : static_cast<void*>(&(s.*f.real)));
    }
};
}  // namespace

TValueContainer* NewSpriteSpawnValues() { return new TSpriteSpawnValues; }

TNode_ParticaleEmmiter_Desc& TNode_ParticaleEmmiter_Desc::Instance() {
    static TNode_ParticaleEmmiter_Desc desc;
    return desc;
}

TValueContainer* TNode_ParticaleEmmiter_Desc::GetValueContainer() {
    static const std::unique_ptr<TValueContainer> values(NewSpriteSpawnValues());
    return values.get();
}

void TNode_ParticaleEmmiter_Desc::CopySpriteFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_ParticaleEmmiter*>(to);
    auto* f = static_cast<TNode_ParticaleEmmiter*>(from);
    t->sim.spawn = f->sim.spawn;
    CopyText(t->TexName, f->TexName);
    t->texture = f->texture;
    t->UseAlpha = f->UseAlpha;
}

TNode_Desc* TNode_ParticaleEmmiter::GetDesc() { return &TNode_ParticaleEmmiter_Desc::Instance(); }

void TNode_ParticaleEmmiter::Init() {
    TParticleEmitter::Init();
    LoadTexture(kDefaultTexture);
    // Without a device yet (tools writing scenes), the first draw makes it.
    if (g_Device.GetDevice()) g_Buffers.CreateVertexBuffer(vertices, VF_Static, kVertexCount);
}

void TNode_ParticaleEmmiter::LoadTexture(const char* file) {
    if (file != TexName) CopyText(TexName, file);
    texture = g_Textures.Load(TexName, kTextureFolder, true);
}

void TNode_ParticaleEmmiter::WriteProperties(SceneWriter& w) {
    WriteRotation(w);
    w.WriteString(5, "TexName", TexName);
    w.WriteBool(5, "UseAlpha", UseAlpha);
}

void TNode_ParticaleEmmiter::ReadProperties(const TiXmlElement* props) {
    ReadRotation(props);
    if (ReadString(props, "TexName", TexName)) LoadTexture(TexName);
    ReadBool(props, "UseAlpha", UseAlpha);
    // The spawn parameters came through the value container just before.
    SanitizeValues();
}

int TNode_ParticaleEmmiter::WriteSquares() {
    const int living = sim.Living();
    auto* out = static_cast<SpriteVertex*>(
        g_Buffers.Lock(vertices, 0, uint32_t(living * kVerticesPerParticle * sizeof(SpriteVertex)), D3DLOCK_DISCARD));
    if (!out) return 0;
    // The inverse view without its translation turns the square to face the
    // camera (mirrored in a reflection, as the reflected scene is).
    const Matrix& view = g_Device.GetView();
    const Matrix inv = BillboardBasis(g_Device.GetInvView());
    const Vec3 right{inv.m[0][0], inv.m[0][1], inv.m[0][2]};
    const Vec3 up{inv.m[1][0], inv.m[1][1], inv.m[1][2]};
    const Vec3 facing{inv.m[2][0], inv.m[2][1], inv.m[2][2]};
    const float whenBlend = sim.spawn.WhenBlend;
    int written = 0;
    for (const TParticle& p : sim.Slots()) {
        if (!p.alive) continue;
        if (written == living) break;  // the lock holds no more
        const Vec3& at = p.position;
        const float depth = at.x * view.m[0][2] + at.y * view.m[1][2] + at.z * view.m[2][2] + view.m[3][2];
        if (depth == 0) continue;
        const float half = (p.initSize + (p.finalSize - p.initSize) * TParticleSimulation::LifeFraction(p)) * 0.5f;
        const auto shade = static_cast<uint32_t>(TParticleSimulation::SpriteAlpha(p, whenBlend) * kColourScale);
        const uint32_t colour = UseAlpha ? (shade << 24) | 0x00FFFFFFu : shade * 0x01010101u;
        for (const auto& c : kSquare) {
            SpriteVertex& v = *out++;
            v.position = at + right * (c[0] * half) + up * (c[1] * half);
            v.normal = facing;
            v.colour = colour;
            v.u = c[2];
            v.v = c[3];
        }
        ++written;
    }
    g_Buffers.Unlock(vertices);
    return written;
}

void TNode_ParticaleEmmiter::Render() {
    DrawEditorAids();
    lastDrawn = 0;
    if (sim.Living() == 0 || !g_Device.GetDevice()) return;
    if (vertices < 0) g_Buffers.CreateVertexBuffer(vertices, VF_Static, kVertexCount);
    lastDrawn = WriteSquares();
    if (lastDrawn == 0) return;

    const Matrix saved = g_Device.GetWorld();
    g_Device.SetWorld(Matrix());
    g_Shaders.SetShaders(nullptr, nullptr);
    // The vertex colour carries the fade: unlit, texture times colour.
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetTextureTimesDiffuse(0);
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    // Additive unless the sprite's alpha says how much it covers. The
    // additive factors are set, not taken from whatever drew before, so a
    // sprite looks the same wherever it falls in the frame.
    g_Device.SetRenderState(D3DRS_SRCBLEND, UseAlpha ? D3DBLEND_SRCALPHA : D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_DESTBLEND, UseAlpha ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE);
    // Added light covers nothing: the target's alpha (how much of a water
    // reflection is covered) is left alone.
    const uint32_t colourWrite = g_Device.GetRenderState(D3DRS_COLORWRITEENABLE);
    if (!UseAlpha) g_Device.SetRenderState(D3DRS_COLORWRITEENABLE, colourWrite & kColourWriteRgb);
    g_Textures.Bind(0, texture);
    g_Buffers.Bind(0, vertices);
    g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(2 * lastDrawn));
    g_Device.SetRenderState(D3DRS_COLORWRITEENABLE, colourWrite);
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    // The factors are left additive, as emitters have always left them.
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetWorld(saved);
}
