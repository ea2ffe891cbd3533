#include "platform/GfxBuffer.h"

#include <algorithm>

#include "platform/GfxDevice.h"
#include "platform/GfxGL.h"
#include "platform/GfxStateCache.h"

GfxBuffer::~GfxBuffer() {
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
    UploadAll();
    GFX_CHECK("GfxBuffer::Create");
    return true;
}

// Uploads go through the array binding: the element binding belongs to the
// vertex array in use and must not be disturbed here.
void GfxBuffer::UploadAll() {
    cache->BindArrayBuffer(name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), data.data(), GL_DYNAMIC_DRAW);
    gpuBegin = 0;
    gpuEnd = data.size();
    uploadedBytes += data.size();
}

GfxResult GfxBuffer::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    if (!out || locked || offset > data.size()) return D3DERR_INVALIDCALL;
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
    if (locked) lockEnd = lockBegin + std::min(written, lockEnd - lockBegin);
    return Unlock();
}

GfxResult GfxBuffer::Unlock() {
    if (!locked) return D3DERR_INVALIDCALL;
    locked = false;
    if (lockEnd <= lockBegin || (lockFlags & D3DLOCK_READONLY) || !contextAlive || !*contextAlive) return D3D_OK;
    cache->BindArrayBuffer(name);
    if (lockFlags & D3DLOCK_DISCARD) {
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size()), nullptr, GL_DYNAMIC_DRAW);
        gpuBegin = lockBegin;
        gpuEnd = lockEnd;
    } else if (lockEnd < gpuBegin || lockBegin > gpuEnd) {
        // Two separate ranges would need more than one to describe them.
        UploadAll();
        GFX_CHECK("GfxBuffer::Unlock");
        return D3D_OK;
    } else {
        gpuBegin = std::min(gpuBegin, lockBegin);
        gpuEnd = std::max(gpuEnd, lockEnd);
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(lockBegin), GLsizeiptr(lockEnd - lockBegin), data.data() + lockBegin);
    uploadedBytes += lockEnd - lockBegin;
    GFX_CHECK("GfxBuffer::Unlock");
    return D3D_OK;
}

void GfxBuffer::MakeResident(size_t begin, size_t end) {
    if ((begin >= gpuBegin && end <= gpuEnd) || !contextAlive || !*contextAlive) return;
    UploadAll();
    GFX_CHECK("GfxBuffer::MakeResident");
}
