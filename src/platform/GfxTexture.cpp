#include "platform/GfxTexture.h"

#include <algorithm>
#include <cstring>

#include "platform/GfxDevice.h"
#include "platform/GfxFormatGL.h"
#include "platform/GfxGL.h"
#include "platform/GfxStateCache.h"

GfxTexture::~GfxTexture() {
    if (!contextAlive || !*contextAlive) return;
    if (device) device->ForgetResource(this);
    if (name) {
        cache->ForgetTexture(name);
        glDeleteTextures(1, &name);
    }
}

uint32_t GfxTexture::LevelWidth(uint32_t level) const { return std::max(1u, width >> level); }
uint32_t GfxTexture::LevelHeight(uint32_t level) const { return std::max(1u, height >> level); }
uint32_t GfxTexture::LevelDepth(uint32_t level) const {
    return type == GfxTextureType::Volume ? std::max(1u, depth >> level) : 1u;
}

size_t GfxTexture::LevelBytes(uint32_t level) const {
    return size_t(GfxFormatRowBytes(format, LevelWidth(level))) * GfxFormatRowCount(format, LevelHeight(level)) *
           LevelDepth(level);
}

static GLenum FaceTarget(GLenum target, uint32_t face) {
    return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
}

bool GfxTexture::Create(GfxDevice* dev, GfxStateCache* c, std::shared_ptr<bool> alive, GfxTextureType t, uint32_t w,
                        uint32_t h, uint32_t d, uint32_t lv, uint32_t use, D3DFORMAT fmt) {
    device = dev;
    serial = GfxNewResourceSerial();
    cache = c;
    contextAlive = std::move(alive);
    type = t;
    width = w;
    height = t == GfxTextureType::Cube ? w : h;
    depth = t == GfxTextureType::Volume ? d : 1;
    usage = use;
    format = fmt;
    GfxFormatGL gl;
    if (w == 0 || height == 0 || depth == 0 || !GfxFormatToGL(fmt, gl)) return false;
    uint32_t fullChain = 1;
    for (uint32_t m = std::max({width, height, depth}); m > 1; m >>= 1) ++fullChain;
    levels = (lv == 0 || lv > fullChain) ? fullChain : lv;
    if (IsRenderTarget()) levels = 1;
    target = t == GfxTextureType::Cube ? GL_TEXTURE_CUBE_MAP : t == GfxTextureType::Volume ? GL_TEXTURE_3D
                                                                                          : GL_TEXTURE_2D;
    glGenTextures(1, &name);
    cache->BindTextureForEdit(target, name);
    while (glGetError() != GL_NO_ERROR) {}
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    GLint swizzle[4] = {gl.swizzle[0], gl.swizzle[1], gl.swizzle[2], gl.swizzle[3]};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    uint32_t faces = t == GfxTextureType::Cube ? 6 : 1;
    for (uint32_t level = 0; level < levels; ++level) {
        for (uint32_t face = 0; face < faces; ++face) {
            GLenum ft = FaceTarget(target, face);
            GLsizei lw = LevelWidth(level), lh = LevelHeight(level), ld = LevelDepth(level);
            if (gl.compressed) {
                GLsizei bytes = GLsizei(LevelBytes(level));
                if (t == GfxTextureType::Volume)
                    glCompressedTexImage3D(ft, level, gl.internal, lw, lh, ld, 0, bytes, nullptr);
                else
                    glCompressedTexImage2D(ft, level, gl.internal, lw, lh, 0, bytes, nullptr);
            } else if (t == GfxTextureType::Volume) {
                glTexImage3D(ft, level, gl.internal, lw, lh, ld, 0, gl.format, gl.type, nullptr);
            } else {
                glTexImage2D(ft, level, gl.internal, lw, lh, 0, gl.format, gl.type, nullptr);
            }
        }
    }
    return glGetError() == GL_NO_ERROR;
}

bool GfxTexture::Upload(uint32_t level, uint32_t face, const void* data, size_t bytes) {
    GfxFormatGL gl;
    if (!name || level >= levels || !data || bytes != LevelBytes(level) || !GfxFormatToGL(format, gl)) return false;
    if (face >= (type == GfxTextureType::Cube ? 6u : 1u)) return false;
    if (!contextAlive || !*contextAlive) return false;
    cache->BindTextureForEdit(target, name);
    GLenum ft = FaceTarget(target, face);
    GLsizei lw = LevelWidth(level), lh = LevelHeight(level), ld = LevelDepth(level);
    if (gl.compressed) {
        if (type == GfxTextureType::Volume)
            glCompressedTexSubImage3D(ft, level, 0, 0, 0, lw, lh, ld, gl.internal, GLsizei(bytes), data);
        else
            glCompressedTexSubImage2D(ft, level, 0, 0, lw, lh, gl.internal, GLsizei(bytes), data);
    } else if (type == GfxTextureType::Volume) {
        glTexSubImage3D(ft, level, 0, 0, 0, lw, lh, ld, gl.format, gl.type, data);
    } else {
        glTexSubImage2D(ft, level, 0, 0, lw, lh, gl.format, gl.type, data);
    }
    GFX_CHECK("GfxTexture::Upload");
    return true;
}

GfxResult GfxTexture::LockRect(uint32_t level, GfxLockedRect* out, uint32_t face) {
    if (!out || level >= levels || lockedLevel >= 0 || type == GfxTextureType::Volume) return D3DERR_INVALIDCALL;
    if (face >= (type == GfxTextureType::Cube ? 6u : 1u)) return D3DERR_INVALIDCALL;
    // Keep what the level holds, so a partial write leaves the rest intact.
    if (!Read(level, face, lockBuffer)) lockBuffer.assign(LevelBytes(level), 0);
    lockedLevel = int(level);
    lockedFace = int(face);
    out->Pitch = int(GfxFormatRowBytes(format, LevelWidth(level)));
    out->pBits = lockBuffer.data();
    return D3D_OK;
}

GfxResult GfxTexture::UnlockRect(uint32_t level, uint32_t face) {
    if (lockedLevel != int(level) || lockedFace != int(face)) return D3DERR_INVALIDCALL;
    bool ok = Upload(level, face, lockBuffer.data(), lockBuffer.size());
    lockedLevel = lockedFace = -1;
    std::vector<uint8_t>().swap(lockBuffer);
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

bool GfxTexture::Read(uint32_t level, uint32_t face, std::vector<uint8_t>& out) const {
    GfxFormatGL gl;
    if (!name || level >= levels || !GfxFormatToGL(format, gl) || !contextAlive || !*contextAlive) return false;
    if (face >= (type == GfxTextureType::Cube ? 6u : 1u)) return false;
    out.assign(LevelBytes(level), 0);
    cache->BindTextureForEdit(target, name);
    GLenum ft = FaceTarget(target, face);
    if (gl.compressed)
        glGetCompressedTexImage(ft, level, out.data());
    else
        glGetTexImage(ft, level, gl.format, gl.type, out.data());
    GFX_CHECK("GfxTexture::Read");
    return true;
}
