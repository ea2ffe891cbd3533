// A vertex or index buffer of the gfx device. It keeps a CPU copy (the
// "managed" behaviour the engine relies on: contents survive a device
// reset), hands that copy out by Lock and uploads the written range on
// Unlock. A D3DLOCK_DISCARD lock is taken as the promise that the caller
// rewrites the range; the range is still uploaded in place, without giving
// the buffer fresh storage first: on Mesa's llvmpipe, which runs vertex
// stages inside the draw call, orphaning (glBufferData with no data) cost
// about 90 us a lock against under 2 us for the in-place upload
// (bench_frame_costs, BM_ScreenQuads). Index buffers hold 16-bit indices. Created and owned by whoever
// asked GfxDevice for it.
// Depends on the device's GL state cache (platform-internal).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GfxTypes.h"

class GfxDevice;
class GfxStateCache;

class GfxBuffer {
public:
    enum class Kind { Vertex, Index };
    ~GfxBuffer();
    GfxBuffer(const GfxBuffer&) = delete;
    GfxBuffer& operator=(const GfxBuffer&) = delete;

    Kind GetKind() const { return kind; }
    size_t Size() const { return data.size(); }
    uint32_t Fvf() const { return fvf; }

    // offset and size in bytes; size 0 means to the end. The pointer stays
    // valid until Unlock. flags: D3DLOCK_DISCARD (above), D3DLOCK_READONLY
    // (Unlock uploads nothing).
    GfxResult Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags = 0);
    GfxResult Unlock();
    // Unlock when only the first `written` bytes of the locked range were
    // written: just those go up (the CPU copy keeps the rest as it was).
    GfxResult Unlock(size_t written);
    // Bytes sent to the GPU since the buffer was made (for tests and benchmarks).
    uint64_t UploadedBytes() const { return uploadedBytes; }
    const uint8_t* Data() const { return data.data(); }

    unsigned GlName() const { return name; }
    // Tells this buffer apart from any made before it at the same address.
    uint64_t Serial() const { return serial; }

private:
    friend class GfxDevice;
    GfxBuffer() = default;
    bool Create(GfxDevice* device, GfxStateCache* cache, std::shared_ptr<bool> alive, Kind kind, size_t bytes,
                uint32_t fvf);

    GfxDevice* device = nullptr;  // told when the buffer goes
    GfxStateCache* cache = nullptr;
    std::shared_ptr<bool> contextAlive;
    Kind kind = Kind::Vertex;
    uint32_t fvf = 0;
    std::vector<uint8_t> data;
    unsigned name = 0;
    uint64_t serial = 0;
    bool locked = false;
    uint32_t lockFlags = 0;
    size_t lockBegin = 0, lockEnd = 0;
    uint64_t uploadedBytes = 0;
};
