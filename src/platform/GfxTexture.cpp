/*
 * Creates GL textures and moves pixels between them and the CPU, either a whole level at once with
 * Upload and Read or through a lock. Create must succeed first: it fixes the size, format and
 * level count that the other methods check against. LockRect fills a staging copy and hands out a
 * pointer into it, and UnlockRect sends the locked rect back through UploadRect. All GL work binds
 * on the cache's edit unit, so the bindings used for drawing stay as they are, and it is skipped
 * once the shared contextAlive flag is false.
 */
#include "platform/GfxTexture.h"

#include <algorithm>
#include <cstring>

#include "platform/GfxDevice.h"
#include "platform/GfxFormatGL.h"
#include "platform/GfxGL.h"
#include "platform/GfxStateCache.h"

GfxTexture::~GfxTexture() {
    // With the context gone, its GL names are gone too, and neither the device nor the cache is
    // touched.
    if (!contextAlive || !*contextAlive) return;
    if (device) device->ForgetResource(this);
    if (name) {
        // The cache has to drop the name because GL may give it to the next texture, whose first
        // bind would then be filtered out as already done.
        cache->ForgetTexture(name);
        glDeleteTextures(1, &name);
    }
}

// Each level halves the size, rounding down but not below 1: a width of 5 gives 5, 2, 1.
uint32_t GfxTexture::LevelWidth(uint32_t level) const { return std::max(1u, width >> level); }
uint32_t GfxTexture::LevelHeight(uint32_t level) const { return std::max(1u, height >> level); }
uint32_t GfxTexture::LevelDepth(uint32_t level) const {
    return type == GfxTextureType::Volume ? std::max(1u, depth >> level) : 1u;
}

// Rows are counted in the format's own unit, which for compressed formats is a row of blocks.
// Level 2 of a 64 x 64 A8R8G8B8 texture is 16 x 16 and takes 16 * 4 * 16 = 1024 bytes.
size_t GfxTexture::LevelBytes(uint32_t level) const {
    return size_t(GfxFormatRowBytes(format, LevelWidth(level))) * GfxFormatRowCount(format, LevelHeight(level)) *
           LevelDepth(level);
}

// GL numbers the six cube face targets consecutively from positive X, so the face index is simply
// added. Binding and parameters still use the cube target itself.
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
    // Counts the halvings of the largest side down to 1: 256 x 64 has eight, so nine levels. A
    // request for 0 levels, or for more than that, gets the full chain.
    uint32_t fullChain = 1;
    for (uint32_t m = std::max({width, height, depth}); m > 1; m >>= 1) ++fullChain;
    levels = (lv == 0 || lv > fullChain) ? fullChain : lv;
    if (IsRenderTarget()) levels = 1;
    target = t == GfxTextureType::Cube ? GL_TEXTURE_CUBE_MAP : t == GfxTextureType::Volume ? GL_TEXTURE_3D
                                                                                          : GL_TEXTURE_2D;
    glGenTextures(1, &name);
    cache->BindTextureForEdit(target, name);
    // Clears errors left by earlier calls, so that the check at the end reports only on this
    // creation.
    while (glGetError() != GL_NO_ERROR) {}
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum level is far higher, and a chain cut short would count as incomplete
    // when sampled with mipmaps.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    GLint swizzle[4] = {gl.swizzle[0], gl.swizzle[1], gl.swizzle[2], gl.swizzle[3]};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    uint32_t faces = t == GfxTextureType::Cube ? 6 : 1;
    // Null data reserves storage for each level and face without filling it; the pixels are
    // undefined until something is uploaded or drawn.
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
    // The size must match exactly, because GL reads as much as the level's dimensions imply,
    // whatever the caller's buffer holds.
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

GfxResult GfxTexture::LockRect(uint32_t level, GfxLockedRect* out, uint32_t face, const GfxRect* rect,
                               uint32_t flags) {
    // One lock at a time for the whole texture: a second one fails even on another level or face.
    // Volumes are refused, which is why UploadRect needs only the 2-D calls.
    if (!out || level >= levels || lockedLevel >= 0 || type == GfxTextureType::Volume) return D3DERR_INVALIDCALL;
    const uint32_t faces = type == GfxTextureType::Cube ? 6u : 1u;
    if (face >= faces) return D3DERR_INVALIDCALL;
    const int32_t lw = int32_t(LevelWidth(level)), lh = int32_t(LevelHeight(level));
    GfxRect r{0, 0, lw, lh};
    if (rect) {
        r = *rect;
        if (r.left < 0 || r.top < 0 || r.right > lw || r.bottom > lh || r.left >= r.right || r.top >= r.bottom)
            return D3DERR_INVALIDCALL;
        // Blocks are 4 x 4: a rect must not cut one, except at the level's edge.
        if (GfxFormatIsCompressed(format) && (r.left % 4 || r.top % 4 || (r.right % 4 && r.right != lw) ||
                                              (r.bottom % 4 && r.bottom != lh)))
            return D3DERR_INVALIDCALL;
    }
    // The copies are laid out level by level with the faces side by side: level 2, face 3 of a
    // cube map is entry 2 * 6 + 3 = 15.
    if (staging.size() != size_t(levels) * faces) staging.resize(size_t(levels) * faces);
    std::vector<uint8_t>& copy = staging[size_t(level) * faces + face];
    // The copy always spans the whole level, even for a small rect, so the pitch does not depend
    // on what was locked.
    if (copy.size() != LevelBytes(level)) copy.assign(LevelBytes(level), 0);
    // Only a lock that keeps what the level holds needs it back from the GPU.
    if (!(flags & D3DLOCK_DISCARD) && !ReadInto(level, face, copy.data())) std::fill(copy.begin(), copy.end(), 0);
    // The lock is recorded after the last check that can fail, so a refused call leaves the
    // texture unlocked.
    lockedLevel = int(level);
    lockedFace = int(face);
    lockedFlags = flags;
    lockedRect = r;
    out->Pitch = int(GfxFormatRowBytes(format, uint32_t(lw)));
    // Skips the rows above the rect, then the bytes to its left, in blocks for compressed formats.
    // In a DXT1 level 64 wide the pitch is 16 * 8 = 128, so a rect at left 8, top 4 starts at 128
    // + 2 * 8 = 144.
    out->pBits = copy.data() + size_t(GfxFormatRowCount(format, uint32_t(r.top))) * size_t(out->Pitch) +
                 GfxFormatRowBytes(format, uint32_t(r.left));
    return D3D_OK;
}

GfxResult GfxTexture::UnlockRect(uint32_t level, uint32_t face) {
    // Level and face must be those given to LockRect.
    if (lockedLevel != int(level) || lockedFace != int(face)) return D3DERR_INVALIDCALL;
    const uint32_t faces = type == GfxTextureType::Cube ? 6u : 1u;
    bool ok = true;
    if (!(lockedFlags & D3DLOCK_READONLY))
        ok = UploadRect(level, face, lockedRect, staging[size_t(level) * faces + face].data());
    // The lock ends even when the upload failed, so the texture can be locked again.
    lockedLevel = lockedFace = -1;
    lockedFlags = 0;
    return ok ? D3D_OK : D3DERR_INVALIDCALL;
}

bool GfxTexture::UploadRect(uint32_t level, uint32_t face, const GfxRect& r, const uint8_t* levelBytes) {
    GfxFormatGL gl;
    if (!name || !GfxFormatToGL(format, gl) || !contextAlive || !*contextAlive) return false;
    const uint32_t lw = LevelWidth(level), lh = LevelHeight(level);
    if (r.left == 0 && r.top == 0 && uint32_t(r.right) == lw && uint32_t(r.bottom) == lh)
        return Upload(level, face, levelBytes, LevelBytes(level));
    cache->BindTextureForEdit(target, name);
    const GLenum ft = FaceTarget(target, face);
    const size_t pitch = GfxFormatRowBytes(format, lw);
    // The same offset LockRect used for its pointer, so the upload starts at the first byte the
    // caller was given.
    const uint8_t* first = levelBytes + size_t(GfxFormatRowCount(format, uint32_t(r.top))) * pitch +
                           GfxFormatRowBytes(format, uint32_t(r.left));
    const GLsizei w = r.right - r.left, h = r.bottom - r.top;
    if (gl.compressed) {
        // A row of blocks of the rect is contiguous in the level's layout;
        // the rows are not, so each goes up on its own.
        const size_t rowBytes = GfxFormatRowBytes(format, uint32_t(r.right)) - GfxFormatRowBytes(format, uint32_t(r.left));
        // Each step is four pixel rows and one pitch of data. The last strip may be lower: a level
        // 10 high goes up in heights of 4, 4 and 2, which GL accepts only because that strip ends
        // at the level's edge.
        for (int32_t y = r.top; y < r.bottom; y += 4, first += pitch)
            glCompressedTexSubImage2D(ft, GLint(level), r.left, y, w, std::min(4, r.bottom - y), gl.internal,
                                      GLsizei(rowBytes), first);
    } else {
        // The source rows are as wide as the level, not the rect, so GL must be told their length
        // to step correctly. It goes back to 0 afterwards because Upload relies on rows exactly as
        // wide as the picture.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(lw));
        glTexSubImage2D(ft, GLint(level), r.left, r.top, w, h, gl.format, gl.type, first);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    }
    GFX_CHECK("GfxTexture::UploadRect");
    return true;
}

bool GfxTexture::Read(uint32_t level, uint32_t face, std::vector<uint8_t>& out) const {
    if (!name || level >= levels || face >= (type == GfxTextureType::Cube ? 6u : 1u)) return false;
    if (!contextAlive || !*contextAlive) return false;
    // Sized before the read, since ReadInto writes through a bare pointer and cannot grow the
    // buffer.
    out.assign(LevelBytes(level), 0);
    return ReadInto(level, face, out.data());
}

// The buffer must hold LevelBytes(level) bytes. The checks are repeated here because LockRect
// calls this directly. Reading back makes the CPU wait for GPU work on the texture, which a
// discarding lock avoids.
bool GfxTexture::ReadInto(uint32_t level, uint32_t face, uint8_t* out) const {
    GfxFormatGL gl;
    if (!name || level >= levels || !GfxFormatToGL(format, gl) || !contextAlive || !*contextAlive) return false;
    if (face >= (type == GfxTextureType::Cube ? 6u : 1u)) return false;
    cache->BindTextureForEdit(target, name);
    GLenum ft = FaceTarget(target, face);
    if (gl.compressed)
        glGetCompressedTexImage(ft, GLint(level), out);
    else
        glGetTexImage(ft, GLint(level), gl.format, gl.type, out);
    GFX_CHECK("GfxTexture::Read");
    return true;
}
