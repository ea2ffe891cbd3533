/*
 * Keeps a copy of the GL state last set and issues a call only when the wanted value differs from
 * it. The setters share one pattern: compare, let Changed count the call as issued or saved, then
 * store the value while sending it. For object names ~0u means unknown, so the next bind goes
 * through whatever the context holds. The Forget methods put an entry back to that mark, and must
 * run when an object is deleted, because GL hands freed names out again.
 */
#include "platform/GfxStateCache.h"

#include <cstring>

// Assigning a fresh object also zeroes the call counters and clears both known flags, so the
// texture and sampler tables are filled again on their next use.
void GfxStateCache::Reset() { *this = GfxStateCache(); }

// A target other than cube map or 3D shares slot 0 with the 2D texture.
int GfxStateCache::TargetSlot(GLenum target) {
    if (target == GL_TEXTURE_CUBE_MAP) return 1;
    if (target == GL_TEXTURE_3D) return 2;
    return 0;
}

int GfxStateCache::CapSlot(GLenum cap) {
    switch (cap) {
        case GL_BLEND: return 0;
        case GL_DEPTH_TEST: return 1;
        case GL_CULL_FACE: return 2;
        case GL_SCISSOR_TEST: return 3;
        case GL_STENCIL_TEST: return 4;
        case GL_FRAMEBUFFER_SRGB: return 5;
        case GL_MULTISAMPLE: return 6;
        default: return 7;
    }
}

void GfxStateCache::UseProgram(GLuint p) {
    if (Changed(program != p)) glUseProgram(program = p);
}

void GfxStateCache::BindVertexArray(GLuint v) {
    if (Changed(vao != v)) {
        glBindVertexArray(vao = v);
        // The element buffer binding is part of the vertex array object, so the remembered one
        // belonged to the array just left. Bind the vertex array first and its element buffer
        // after it.
        elementBuffer = ~0u;
    }
}

void GfxStateCache::BindArrayBuffer(GLuint b) {
    if (Changed(arrayBuffer != b)) glBindBuffer(GL_ARRAY_BUFFER, arrayBuffer = b);
}

void GfxStateCache::BindElementBuffer(GLuint b) {
    if (Changed(elementBuffer != b)) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, elementBuffer = b);
}

void GfxStateCache::ActiveUnit(int unit) {
    // This does not go through Changed, so unit switches do not show in the counters.
    if (activeUnit != unit) glActiveTexture(GL_TEXTURE0 + (activeUnit = unit));
}

void GfxStateCache::BindTexture(int unit, GLenum target, GLuint tex) {
    // A zero entry would claim that no texture is bound. Filling the table with 0xFF bytes makes
    // each entry ~0u, so the first bind of each slot reaches GL.
    if (!texturesKnown) {
        std::memset(textures, 0xFF, sizeof(textures));
        texturesKnown = true;
    }
    GLuint& slot = textures[unit][TargetSlot(target)];
    if (Changed(slot != tex)) {
        ActiveUnit(unit);
        glBindTexture(target, slot = tex);
    }
}

void GfxStateCache::BindTextureForEdit(GLenum target, GLuint tex) {
    BindTexture(kEditUnit, target, tex);
    // BindTexture leaves the active unit alone when the texture is already bound there. Without
    // this call the edits that follow could land on another unit's texture.
    ActiveUnit(kEditUnit);
}

void GfxStateCache::BindSampler(int unit, GLuint s) {
    if (!samplersKnown) {
        std::memset(samplers, 0xFF, sizeof(samplers));
        samplersKnown = true;
    }
    if (Changed(samplers[unit] != s)) glBindSampler(unit, samplers[unit] = s);
}

void GfxStateCache::BindFramebuffer(GLuint fbo) {
    if (Changed(framebuffer != fbo)) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer = fbo);
}

void GfxStateCache::ForgetTexture(GLuint tex) {
    // One texture can be bound on several units at once, so the whole table is searched.
    for (auto& unit : textures)
        for (GLuint& t : unit)
            if (t == tex) t = ~0u;
}

void GfxStateCache::ForgetBuffer(GLuint b) {
    if (arrayBuffer == b) arrayBuffer = ~0u;
    if (elementBuffer == b) elementBuffer = ~0u;
}

void GfxStateCache::ForgetFramebuffer(GLuint fbo) {
    if (framebuffer == fbo) framebuffer = ~0u;
}

void GfxStateCache::ForgetProgram(GLuint p) {
    if (program == p) program = ~0u;
}

void GfxStateCache::Enable(GLenum cap, bool on) {
    int slot = CapSlot(cap);
    int want = on ? 1 : 0;
    // The last slot stands for capabilities that are not tracked.
    if (Changed(slot == 7 || enableState[slot] != want)) {
        if (on) glEnable(cap); else glDisable(cap);
        // Capabilities without a slot of their own share slot 7. Storing a value there would let
        // one of them suppress a call meant for another.
        if (slot != 7) enableState[slot] = want;
    }
}

void GfxStateCache::DepthFunc(GLenum f) {
    if (Changed(depthFunc != f)) glDepthFunc(depthFunc = f);
}

void GfxStateCache::DepthMask(bool on) {
    // The field is an int so that its initial -1 differs from both on and off.
    if (Changed(depthMask != (on ? 1 : 0))) {
        depthMask = on ? 1 : 0;
        glDepthMask(on ? GL_TRUE : GL_FALSE);
    }
}

void GfxStateCache::BlendFunc(GLenum src, GLenum dst) {
    if (Changed(blendSrc != src || blendDst != dst)) glBlendFunc(blendSrc = src, blendDst = dst);
}

void GfxStateCache::BlendEquation(GLenum eq) {
    if (Changed(blendEq != eq)) glBlendEquation(blendEq = eq);
}

void GfxStateCache::ColorMask(uint32_t mask) {
    if (Changed(colorMask != mask)) {
        colorMask = mask;
        glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                    mask & 8 ? GL_TRUE : GL_FALSE);
    }
}

void GfxStateCache::CullFace(GLenum face) {
    if (Changed(cullFace != face)) glCullFace(cullFace = face);
}

void GfxStateCache::PolygonMode(GLenum mode) {
    if (Changed(polygonMode != mode)) glPolygonMode(GL_FRONT_AND_BACK, polygonMode = mode);
}

void GfxStateCache::Viewport(int x, int y, int w, int h) {
    if (Changed(viewport[0] != x || viewport[1] != y || viewport[2] != w || viewport[3] != h)) {
        viewport[0] = x; viewport[1] = y; viewport[2] = w; viewport[3] = h;
        glViewport(x, y, w, h);
    }
}

void GfxStateCache::DepthRange(float n, float f) {
    if (Changed(depthRange[0] != n || depthRange[1] != f)) {
        depthRange[0] = n; depthRange[1] = f;
        glDepthRange(n, f);
    }
}

void GfxStateCache::Scissor(int x, int y, int w, int h) {
    if (Changed(scissor[0] != x || scissor[1] != y || scissor[2] != w || scissor[3] != h)) {
        scissor[0] = x; scissor[1] = y; scissor[2] = w; scissor[3] = h;
        glScissor(x, y, w, h);
    }
}

void GfxStateCache::ClipDistances(uint32_t mask) {
    // A change of mask counts as one issued call, though up to six enables or disables may follow.
    if (!Changed(clipMask != mask)) return;
    for (int i = 0; i < 6; ++i) {
        bool want = (mask >> i) & 1;
        // From mask 1 to mask 5 only plane 2 is enabled, since plane 0 is on already. With the old
        // mask unknown, all six planes are set explicitly.
        if (clipMask == ~0u || (((clipMask >> i) & 1) != want)) {
            if (want) glEnable(GL_CLIP_DISTANCE0 + i); else glDisable(GL_CLIP_DISTANCE0 + i);
        }
    }
    clipMask = mask;
}
