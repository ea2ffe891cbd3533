// The one owner of OpenGL state for the gfx device and its resources: every
// bind and enable goes through here, so a change that is already in force
// costs no GL call, and resources that bind to edit (textures, buffers)
// leave the cache in step with the context. Included only by the
// platform's own .cpp files.
// Depends on libepoxy.
#pragma once

#include <cstdint>

#include "platform/GfxGL.h"

class GfxStateCache {
public:
    static constexpr int kUnits = 16;
    // Texture unit kept free for uploads and read-backs.
    static constexpr int kEditUnit = kUnits - 1;

    void Reset();  // forgets everything (after the context was made)

    void UseProgram(GLuint p);
    void BindVertexArray(GLuint vao);
    void BindArrayBuffer(GLuint b);
    void BindElementBuffer(GLuint b);  // recorded per vertex array (one here)
    void BindTexture(int unit, GLenum target, GLuint tex);
    // Binds on the edit unit and leaves it active.
    void BindTextureForEdit(GLenum target, GLuint tex);
    void BindSampler(int unit, GLuint sampler);
    void BindFramebuffer(GLuint fbo);
    void ForgetTexture(GLuint tex);
    void ForgetBuffer(GLuint b);
    void ForgetFramebuffer(GLuint fbo);
    GLuint BoundFramebuffer() const { return framebuffer; }
    void ForgetProgram(GLuint p);

    void Enable(GLenum cap, bool on);
    void DepthFunc(GLenum f);
    void DepthMask(bool on);
    void BlendFunc(GLenum src, GLenum dst);
    void BlendEquation(GLenum eq);
    void ColorMask(uint32_t mask);  // bit 0 red .. bit 3 alpha
    void CullFace(GLenum face);
    void PolygonMode(GLenum mode);
    void Viewport(int x, int y, int w, int h);
    void DepthRange(float n, float f);
    void Scissor(int x, int y, int w, int h);
    void ClipDistances(uint32_t mask);

    // GL calls issued and calls saved since the last ResetCounters.
    uint64_t callsIssued = 0, callsFiltered = 0;
    void ResetCounters() { callsIssued = callsFiltered = 0; }

private:
    int activeUnit = -1;
    GLuint program = ~0u, vao = ~0u, arrayBuffer = ~0u, elementBuffer = ~0u, framebuffer = ~0u;
    GLuint textures[kUnits][3] = {};  // 2D, cube, 3D
    bool texturesKnown = false;
    GLuint samplers[kUnits] = {};
    bool samplersKnown = false;
    int enableState[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // -1 unknown, 0 off, 1 on
    GLenum depthFunc = 0, blendSrc = 0, blendDst = 0, blendEq = 0, cullFace = 0, polygonMode = 0;
    int depthMask = -1;
    uint32_t colorMask = ~0u;
    int viewport[4] = {-1, -1, -1, -1};
    int scissor[4] = {-1, -1, -1, -1};
    float depthRange[2] = {-1, -1};
    uint32_t clipMask = ~0u;

    bool Changed(bool differs) {
        if (differs) ++callsIssued; else ++callsFiltered;
        return differs;
    }
    static int TargetSlot(GLenum target);
    static int CapSlot(GLenum cap);
    void ActiveUnit(int unit);
};
