/*
 * Pairs a block of memory with a GL buffer of the same size. Lock hands out the memory and notes
 * the range, and Unlock sends that range to GL; a second Lock before Unlock is refused.
 */
#include "platform/GfxBuffer.h"

#include <algorithm>

#include "platform/GfxDevice.h"
#include "platform/GfxGL.h"
#include "platform/GfxStateCache.h"

GfxBuffer::~GfxBuffer() {
    // Once the device has cleared the shared flag, the device and cache pointers lead nowhere and
    // the GL name has gone with its context.
    if (!contextAlive || !*contextAlive) return;
    if (device) device->ForgetResource(this);
    if (name) {
        cache->ForgetBuffer(name);
        glDeleteBuffers(1, &name);
    }
}

bool GfxBuffer::Create(GfxDevice* d, GfxStateCache* c, std::shared_ptr<bool> alive, Kind k, size_t bytes,
                       uint32_t f) {
    device = d;
    serial = GfxNewResourceSerial();
    cache = c;
    contextAlive = std::move(alive);
    kind = k;
    fvf = f;
    if (bytes == 0) return false;
    data.assign(bytes, 0);
    glGenBuffers(1, &name);
    // Uploads go through the array binding: the element binding belongs to
    // the vertex array in use and must not be disturbed here.
    cache->BindArrayBuffer(name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data.data(), GL_DYNAMIC_DRAW);
    uploadedBytes += bytes;
    GFX_CHECK("GfxBuffer::Create");
    return true;
}

GfxResult GfxBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    if (!out || locked || offset > data.size()) return D3DERR_INVALIDCALL;
    // The sum is made in size_t, so a large offset plus size does not wrap at 32 bits where size_t
    // is wider.
    size_t end = size == 0 ? data.size() : size_t(offset) + size;
    if (end > data.size()) return D3DERR_INVALIDCALL;
    locked = true;
    lockFlags = flags;
    lockBegin = offset;
    lockEnd = end;
    *out = data.data() + offset;
    return D3D_OK;
}

GfxResult GfxBuffer::Unlock(size_t written) {
    // A count beyond the locked range is cut to it; a count of 0 leaves an empty range and nothing
    // is uploaded.
    if (locked) lockEnd = lockBegin + std::min(written, lockEnd - lockBegin);
    return Unlock();
}

GfxResult GfxBuffer::Unlock() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    if (lockEnd <= lockBegin || (lockFlags & D3DLOCK_READONLY) || !contextAlive || !*contextAlive) return D3D_OK;
    cache->BindArrayBuffer(name);
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(lockBegin), GLsizeiptr(lockEnd - lockBegin), data.data() + lockBegin);
    uploadedBytes += lockEnd - lockBegin;
    GFX_CHECK("GfxBuffer::Unlock");
    return D3D_OK;
}
