// The device side of TMesh: buffers in the pool, material textures through
// the texture cache, and the two-pass drawing with the fixed stage or an
// effect technique.
#include <algorithm>
#include <cstring>

#include "engine/render/TBufferPool.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"

namespace {
// RefOf copies both fields whole with memcpy, so a size changed on one side only has to stop the
// build.
static_assert(sizeof(TMeshTextureSlot::name) == sizeof(TTextureRef::name) &&
                  sizeof(TMeshTextureSlot::folder) == sizeof(TTextureRef::folder),
              "a material's texture slot names a texture as the cache does");

// The index is the one LoadTextures stored in the slot, so the handle is of use only after that
// call.
TTextureRef RefOf(const TMeshTextureSlot& slot) {
    TTextureRef ref;
    std::memcpy(ref.name, slot.name, sizeof ref.name);
    std::memcpy(ref.folder, slot.folder, sizeof ref.folder);
    ref.index = slot.index;
    return ref;
}

// No material has been bound yet in this pass.
constexpr int kNoMaterialYet = -2;
}  // namespace

// A buffer that can't be created doesn't end the loop: the other objects and groups still get
// theirs. The mesh counts as uploaded only when every creation succeeded, and ReadyToDraw tries
// again at the next draw otherwise.
bool TMesh::Upload() {
    if (!g_Device.GetDevice()) return false;
    bool ok = true;
    opaqueColours.assign(data.objects.size(), 0);
    for (size_t i = 0; i < data.objects.size(); ++i) {
        bool opaque = true;
        // Alpha is the top byte of the colour: 0xFFFFFFFF gives 0xFF, while a single vertex of
        // 0x80FFFFFF gives 0x80 and marks the whole object as not opaque. An object without
        // vertices counts as opaque.
        for (const TSkinnedVertex& v : data.objects[i].vertices) opaque = opaque && (v.colour >> 24) == 0xFF;
        opaqueColours[i] = opaque;
    }
    for (TMeshObject& o : data.objects) {
        if (o.vertices.empty()) continue;
        const uint32_t count = static_cast<uint32_t>(o.vertices.size());
        if (g_Buffers.CreateVertexBuffer(o.vertexBuffer, VF_Skinned, count) < 0) {
            ok = false;
            continue;
        }
        if (void* p = g_Buffers.Lock(o.vertexBuffer)) {
            std::memcpy(p, o.vertices.data(), o.vertices.size() * sizeof(TSkinnedVertex));
            g_Buffers.Unlock(o.vertexBuffer);
        }
        for (TFaceGroup& g : o.groups) {
            if (g.indices.empty()) continue;
            if (g_Buffers.CreateIndexBuffer(g.indexBuffer, static_cast<uint32_t>(g.indices.size())) < 0) {
                ok = false;
                continue;
            }
            if (uint16_t* p = g_Buffers.LockIndices(g.indexBuffer)) {
                std::memcpy(p, g.indices.data(), g.indices.size() * sizeof(uint16_t));
                g_Buffers.UnlockIndices(g.indexBuffer);
            }
        }
    }
    uploaded = ok;
    return ok;
}

// Looks in the material's own folder first, then in the shared one. The bound on k keeps it inside
// the slot array when textureCount is larger.
void TMesh::LoadTextures() {
    for (TMeshMaterial& m : data.materials)
        for (int k = 0; k < m.textureCount && k < kMaxMaterialTextures; ++k) {
            TMeshTextureSlot& slot = m.textures[k];
            TTextureRef ref = g_Textures.Load(slot.name, slot.folder, true);
            if (ref.index < 0 || !g_Textures.IsLoaded(ref.index)) {
                const TTextureRef shared = g_Textures.Load(slot.name, kSharedTextureFolder, true);
                // The shared handle wins only when its texture is loaded; if both tries fail, the
                // slot keeps the index of the first.
                if (shared.index >= 0 && g_Textures.IsLoaded(shared.index)) ref = shared;
            }
            slot.index = ref.index;
        }
}

void TMesh::ReleaseTextures() {
    for (TMeshMaterial& m : data.materials)
        for (int k = 0; k < m.textureCount && k < kMaxMaterialTextures; ++k) g_Textures.Release(RefOf(m.textures[k]));
}

// An index outside the material list, -1 included, unbinds stage 0 and leaves the sampler alone.
// Otherwise only stage 0 gets the material's addressing, which both draw methods put back to WRAP
// when done.
void TMesh::BindMaterial(int material) {
    if (material < 0 || material >= static_cast<int>(data.materials.size())) {
        g_Device.SetTexture(0, nullptr);
        return;
    }
    const TMeshMaterial& m = data.materials[material];
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, m.tileU ? D3DTADDRESS_WRAP : D3DTADDRESS_MIRROR);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, m.tileV ? D3DTADDRESS_WRAP : D3DTADDRESS_MIRROR);
    if (singleTexture) {
        g_Textures.Bind(0, m.textureCount > 0 ? RefOf(m.textures[0]) : TTextureRef());
        return;
    }
    for (int k = 0; k < m.textureCount && k < kMaxMaterialTextures; ++k) g_Textures.Bind(k, RefOf(m.textures[k]));
}

// Tells whether blending this group could change the picture. Each doubt answers true, so false is
// a proof that every pixel has full alpha and passes the alpha test; ClassifyGroups relies on it
// to draw a blended group without blending.
bool TMesh::CanShowBlend(size_t object, const TFaceGroup& g, bool alphaFollows) const {
    if (alphaBlend || !alphaFollows || !texturesEnabled || object >= opaqueColours.size() || !opaqueColours[object])
        return true;
    if (g.material < 0 || g.material >= static_cast<int>(data.materials.size())) return true;
    const TMeshMaterial& m = data.materials[size_t(g.material)];
    // Counts the textures BindMaterial would bind: of 3 textures, 1 with singleTexture and
    // otherwise up to the limit.
    const int used = singleTexture ? std::min(m.textureCount, 1) : std::min(m.textureCount, kMaxMaterialTextures);
    if (used <= 0) return true;
    for (int k = 0; k < used; ++k)
        if (!g_Textures.IsOpaque(m.textures[k].index)) return true;
    // Blending alpha 1 over the target gives the source only by addition.
    if (g_Device.GetRenderState(D3DRS_BLENDOP) != D3DBLENDOP_ADD) return true;
    // Alpha 1 against the test of the blended pass.
    switch (g_Device.GetRenderState(D3DRS_ALPHAFUNC)) {
        case D3DCMP_ALWAYS:
        // Full alpha is 255, which is at least any reference up to 255, so no pixel is rejected.
        case D3DCMP_GREATEREQUAL:
            return false;
        // 255 > 8 passes, but 255 > 255 fails and would drop every pixel, so at 255 the test does
        // show.
        case D3DCMP_GREATER:
            return alphaRef >= 255;
        // Comparisons such as LESS or EQUAL can reject full alpha.
        default:
            return true;
    }
}

// Asks the question of every group with triangles, blended or not. Before the upload the answer is
// false, as opaqueColours is filled there; an uploaded mesh without triangles gives true.
bool TMesh::DrawsOpaque(bool follows) const {
    if (!uploaded) return false;
    for (size_t i = 0; i < data.objects.size(); ++i)
        for (const TFaceGroup& g : data.objects[i].groups)
            if (g.triangleCount > 0 && CanShowBlend(i, g, follows)) return false;
    return true;
}

// Pass -1 draws the plain groups with blending and alpha test off, 0 the unblended groups and 1
// the blended ones. EndPass must follow with the same number.
void TMesh::BeginPass(int pass) {
    if (pass < 0) {
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        return;
    }
    const bool custom = customAlphaRef;
    // Without customAlphaRef the reference and blend factors stay as the device has them.
    auto customBlend = [&] {
        if (!custom) return;
        g_Device.SetRenderState(D3DRS_ALPHAREF, alphaRef);
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    };
    if (pass == 0) {
        // alphaBlend applies to the whole mesh, so even groups not marked as blended are drawn
        // with blending here.
        if (alphaBlend) g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        customBlend();
        return;
    }
    if (alphaBlend) {
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        customBlend();
        return;
    }
    // Blended groups take their opacity from the texture's alpha.
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    // MODULATE multiplies the two: texture alpha 0.5 and diffuse alpha 0.5 give 0.25. That is why
    // CanShowBlend wants both the vertex colours and the textures opaque.
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    // Replaces the kDrawAlphaRef set at the start of the draw, whatever customAlphaRef says.
    g_Device.SetRenderState(D3DRS_ALPHAREF, alphaRef);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void TMesh::EndPass(int pass) {
    if (pass < 0) {
        // The passes after the plain one expect the test on, as Draw and DrawWithEffect set it.
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        return;
    }
    if (pass == 0) {
        if (alphaBlend) g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    } else {
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
}

// Stores one flag per group, object by object, in the order DrawPass walks them. It has to run
// before the passes of each draw, and a change of order in one place needs the same in the other.
void TMesh::ClassifyGroups(bool alphaFollows) {
    plainGroups.clear();
    anyPlainGroup = false;
    for (size_t i = 0; i < data.objects.size(); ++i)
        for (const TFaceGroup& g : data.objects[i].groups) {
            const bool p = g.blended && !CanShowBlend(i, g, alphaFollows);
            plainGroups.push_back(p);
            anyPlainGroup = anyPlainGroup || p;
        }
}

void TMesh::DrawPass(int pass, const TShaderRef* effect) {
    // With no plain group, the state changes of BeginPass and EndPass are spared too.
    if (pass < 0 && !anyPlainGroup) return;
    BeginPass(pass);
    const bool blendedPass = pass == 1;
    size_t groupIndex = 0;
    for (const TMeshObject& o : data.objects) {
        if (o.vertices.empty() || o.vertexBuffer < 0) {
            // A skipped object still uses up its flags: passing over 3 groups moves the index from
            // 0 to 3, where the next object's flags begin.
            groupIndex += o.groups.size();
            continue;
        }
        bool bound = false;
        // Differs from -1, so a first group without a material still reaches BindMaterial and
        // clears stage 0.
        int previousMaterial = kNoMaterialYet;
        for (const TFaceGroup& g : o.groups) {
            const bool isPlain = groupIndex < plainGroups.size() && plainGroups[groupIndex];
            // Counted before the tests below can skip the group, or later groups would read the
            // wrong flag.
            ++groupIndex;
            // Puts each group in exactly one pass: a plain one in -1, any other in 0 or 1 by its
            // blended mark.
            const bool inPass = pass < 0 ? isPlain : !isPlain && g.blended == blendedPass;
            if (!inPass || g.triangleCount <= 0 || g.indexBuffer < 0) continue;
            // Bound at the first group that is drawn, so an object with nothing in this pass costs
            // no binding.
            if (!bound) {
                g_Buffers.Bind(0, o.vertexBuffer);
                bound = true;
            }
            // The counter has 16 bits and wraps: 65000 + 1000 gives 464.
            trianglesDrawn = static_cast<uint16_t>(trianglesDrawn + g.triangleCount);
            if (texturesEnabled && g.material != previousMaterial) {
                BindMaterial(g.material);
                previousMaterial = g.material;
            }
            g_Buffers.BindIndices(g.indexBuffer);
            // Textures were changed inside an open effect pass, so they must be committed before
            // the draw call.
            if (effect) g_Shaders.CommitChanges(*effect);
            g_Device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, static_cast<uint32_t>(o.vertices.size()), 0,
                                          static_cast<uint32_t>(g.triangleCount));
        }
    }
    EndPass(pass);
}

// A mesh decoded while there was no device gets its textures and buffers
// at its first draw.
bool TMesh::ReadyToDraw() {
    if (uploaded) return true;
    if (!g_Device.GetDevice()) return false;
    LoadTextures();
    return Upload();
}

void TMesh::Draw() {
    if (!ReadyToDraw()) return;
    const Matrix savedWorld = g_Device.GetWorld();
    g_Device.SetWorld(world);
    g_Device.SetRenderState(D3DRS_ALPHAREF, kDrawAlphaRef);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    trianglesDrawn = 0;
    // Without lighting the fixed stage takes its diffuse alpha from the vertices, so their colours
    // can prove a group opaque. With lighting on, no group is classed as plain.
    ClassifyGroups(!g_Device.GetRenderState(D3DRS_LIGHTING));
    // Solid groups go first, so the blended ones of the last pass mix with what lies behind them.
    DrawPass(-1, nullptr);
    DrawPass(0, nullptr);
    DrawPass(1, nullptr);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    g_Device.SetWorld(savedWorld);
    g_Device.SetTexture(1, nullptr);
}

void TMesh::DrawWithEffect(const TShaderRef& effect, const char* technique) {
    if (!ReadyToDraw()) return;
    UpdateAnimation(&effect);
    const Matrix savedWorld = g_Device.GetWorld();
    g_Device.SetWorld(world);
    g_Device.SetRenderState(D3DRS_ALPHAREF, kDrawAlphaRef);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    trianglesDrawn = 0;
    // A shader may compute alpha in its own way, so the mesh's flag decides here instead of the
    // lighting state.
    ClassifyGroups(alphaFollowsTexture);
    g_Shaders.BeginTechnique(effect, technique);
    // All three group passes run within each technique pass, and trianglesDrawn adds up over them:
    // 100 triangles in a technique of two passes count as 200.
    while (g_Shaders.BeginPass(effect)) {
        DrawPass(-1, &effect);
        DrawPass(0, &effect);
        DrawPass(1, &effect);
        g_Shaders.EndPass(effect);
    }
    g_Shaders.EndTechnique(effect);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    g_Device.SetWorld(savedWorld);
    g_Device.SetTexture(1, nullptr);
}
