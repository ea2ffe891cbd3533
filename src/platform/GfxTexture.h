// A texture of the gfx device: 2-D, cube map or volume, with its mip levels,
// in any of the device's formats (A8R8G8B8, X8R8G8B8, R5G6B5, DXT1/3/5 and
// the others of GfxTypes.h). Pixel data goes in and comes out the way the
// engine's files store it: rows top first, tightly packed (block rows for
// compressed formats), 32-bit colours as A8R8G8B8 values in memory order.
// Created and owned by whoever asked GfxDevice for it.
// Depends on the device's GL state cache (platform-internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GfxTypes.h"

class GfxDevice;
class GfxStateCache;

enum class GfxTextureType { Texture2D, Cube, Volume };

class GfxTexture {
public:
    ~GfxTexture();
    GfxTexture(const GfxTexture&) = delete;
    GfxTexture& operator=(const GfxTexture&) = delete;

    GfxTextureType Type() const { return type; }
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    uint32_t Depth() const { return depth; }
    uint32_t Levels() const { return levels; }
    D3DFORMAT Format() const { return format; }
    uint32_t Usage() const { return usage; }
    bool IsRenderTarget() const { return (usage & D3DUSAGE_RENDERTARGET) != 0; }
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t LevelDepth(uint32_t level) const;
    // Bytes one level (one face) takes.
    size_t LevelBytes(uint32_t level) const;

    // Replaces a whole level (of one face for cube maps); false when the
    // size does not match or the level is out of range.
    bool Upload(uint32_t level, uint32_t face, const void* data, size_t bytes);
    // A CPU copy of the level (of one face) to write into, or of rect within
    // it (null: the whole level; compressed formats: on block boundaries);
    // UnlockRect uploads just what was locked, so the rest of the level
    // keeps what it holds. The copy holds the level's pixels unless flags
    // have D3DLOCK_DISCARD: then nothing is read back and the caller writes
    // every byte it locked. D3DLOCK_READONLY uploads nothing on unlock. Each
    // level keeps its copy from lock to lock: only its first lock allocates.
    GfxResult LockRect(uint32_t level, GfxLockedRect* out, uint32_t face = 0, const GfxRect* rect = nullptr,
                       uint32_t flags = 0);
    GfxResult UnlockRect(uint32_t level, uint32_t face = 0);
    // The level's pixels in the upload layout above.
    bool Read(uint32_t level, uint32_t face, std::vector<uint8_t>& out) const;

    // For the device: GL name and target, and a serial that no texture made
    // later has (GL names and addresses come back).
    unsigned GlName() const { return name; }
    unsigned GlTarget() const { return target; }
    uint64_t Serial() const { return serial; }

private:
    friend class GfxDevice;
    GfxTexture() = default;
    bool ReadInto(uint32_t level, uint32_t face, uint8_t* out) const;
    bool UploadRect(uint32_t level, uint32_t face, const GfxRect& rect, const uint8_t* levelBytes);
    bool Create(GfxDevice* device, GfxStateCache* cache, std::shared_ptr<bool> alive, GfxTextureType type,
                uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage, D3DFORMAT format);

    GfxDevice* device = nullptr;  // told when the texture goes
    GfxStateCache* cache = nullptr;
    std::shared_ptr<bool> contextAlive;
    GfxTextureType type = GfxTextureType::Texture2D;
    uint32_t width = 0, height = 0, depth = 1, levels = 1, usage = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    unsigned name = 0, target = 0;
    uint64_t serial = 0;
    int lockedLevel = -1, lockedFace = -1;
    uint32_t lockedFlags = 0;
    GfxRect lockedRect;
    // One CPU copy per level and face, made by its first lock.
    std::vector<std::vector<uint8_t>> staging;
};
