/*
 * Wraps a GL renderbuffer used for depth, telling the device when it goes so that no cached
 * framebuffer keeps it.
 */
#include "platform/GfxDepthSurface.h"

#include "platform/GfxDevice.h"
#include "platform/GfxGL.h"

GfxDepthSurface::~GfxDepthSurface() {
    if (!contextAlive || !*contextAlive) return;
    if (device) device->ForgetResource(this);
    if (name) glDeleteRenderbuffers(1, &name);
}

bool GfxDepthSurface::Create(GfxDevice* dev, std::shared_ptr<bool> alive, uint32_t w, uint32_t h, D3DFORMAT fmt,
                             uint32_t samples) {
    device = dev;
    serial = GfxNewResourceSerial();
    contextAlive = std::move(alive);
    width = w;
    height = h;
    format = fmt;
    // Formats not named below get 24 bits of depth without stencil.
    GLenum internal = GL_DEPTH_COMPONENT24;
    if (fmt == D3DFMT_D16 || fmt == D3DFMT_D16_LOCKABLE) internal = GL_DEPTH_COMPONENT16;
    if (fmt == D3DFMT_D24S8) internal = GL_DEPTH24_STENCIL8;
    if (fmt == D3DFMT_D32) internal = GL_DEPTH_COMPONENT32F;
    glGenRenderbuffers(1, &name);
    glBindRenderbuffer(GL_RENDERBUFFER, name);
    // Old errors are drained first, so the check after the storage call speaks for that call
    // alone. A size or sample count the driver refuses makes Create return false.
    while (glGetError() != GL_NO_ERROR) {}
    if (samples > 1)
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, internal, w, h);
    else
        glRenderbufferStorage(GL_RENDERBUFFER, internal, w, h);
    bool ok = glGetError() == GL_NO_ERROR;
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return ok;
}
