/*
 * Creates, re-creates, locks and binds vertex and index buffers, and turns rectangles given as
 * viewport fractions into pre-transformed vertices. Creation resolves a vertex layout to a
 * declaration record, and the entry keeps that record's index, from which Bind and StrideOf later
 * get declaration and stride. Lookups by ref check the range and the created flag, so a bad ref
 * gives null, -1, 0 or no action. Single quads lock, write and unlock in one call, whereas a batch
 * stays locked from BeginQuads through the AddQuad calls to EndQuads, with its cursor and viewport
 * held in the pool meanwhile.
 */
#include "engine/render/TBufferPool.h"

#include <cmath>
#include <cstddef>
#include <cstring>

#include "engine/render/TRenderDevice.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxVertexDeclaration.h"

TBufferPool g_Buffers;

namespace {
const D3DVERTEXELEMENT9 kStaticElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
    {0, 28, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};
const D3DVERTEXELEMENT9 kSkinnedElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_BLENDWEIGHT, 0},
    {0, 28, D3DDECLTYPE_UBYTE4, 0, D3DDECLUSAGE_BLENDINDICES, 0},
    {0, 32, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_NORMAL, 0},
    {0, 44, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
    {0, 48, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    {0, 56, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 1},
    D3DDECL_END()};
const D3DVERTEXELEMENT9 kScreenElements[] = {
    {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
    {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
    {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END()};

// Indexed by TVertexFormat, so the rows must keep the enum's order. Each stride is the last
// element's offset plus its size: the static layout ends with two floats at offset 28, giving 36.
const TVertexLayout kLayouts[VF_Count] = {
    {0x152, 36, 5, kStaticElements},
    {0x125E, 64, 8, kSkinnedElements},
    {0x144, 28, 4, kScreenElements},
};

// Width factor that keeps a rotated quad square on a 4:3 viewport.
constexpr float kAspect43 = 1.3333334f;

// Compares field by field, so two separate arrays with equal contents count as the same layout.
bool SameElement(const D3DVERTEXELEMENT9& a, const D3DVERTEXELEMENT9& b) {
    return a.Stream == b.Stream && a.Offset == b.Offset && a.Type == b.Type && a.Method == b.Method &&
           a.Usage == b.Usage && a.UsageIndex == b.UsageIndex;
}

// Does not write rhw: the value must already be in the buffer, which is why CreateVertexBuffer
// fills it in.
void SetVertex(TScreenVertex& v, float x, float y, float z, uint32_t colour, float u, float tv) {
    v.x = x;
    v.y = y;
    v.z = z;
    v.colour = colour;
    v.u = u;
    v.v = tv;
}
}  // namespace

// Defined here rather than in the header, where GfxBuffer and GfxVertexDeclaration are only
// forward-declared and the unique_ptr members could not destroy them.
TBufferPool::TBufferPool() = default;
TBufferPool::~TBufferPool() = default;

void TBufferPool::Init(PlatformWindow* w) {
    window = w;
    currentIndices = -1;
}

// A format outside the enum falls back to the static layout instead of reading past the table.
const TVertexLayout& TBufferPool::Layout(TVertexFormat format) {
    return kLayouts[format >= 0 && format < VF_Count ? format : VF_Static];
}

// Returns an index and not a pointer because push_back may move the records. The search is linear,
// and records are not removed when a buffer is released.
int TBufferPool::FindOrAddDeclaration(uint32_t fvf, int elementCount, const D3DVERTEXELEMENT9* elements,
                                      uint32_t stride) {
    for (size_t i = 0; i < declarations.size(); ++i) {
        const Declaration& d = declarations[i];
        if (d.fvf != fvf || d.stride != stride || d.elementCount != elementCount) continue;
        bool same = true;
        // Both arrays have elementCount entries here, since a differing count was skipped above;
        // the loop stops at the first mismatch.
        for (int e = 0; e < elementCount && same; ++e) same = SameElement(d.elements[e], elements[e]);
        if (same) return int(i);
    }
    Declaration d;
    d.fvf = fvf;
    d.elementCount = elementCount;
    d.elements = elements;
    d.stride = stride;
    if (GfxDevice* dev = g_Device.GetDevice()) d.object = dev->CreateVertexDeclaration(elements);
    declarations.push_back(std::move(d));
    return int(declarations.size() - 1);
}

int TBufferPool::CreateVertexBuffer(TBufferRef& ref, uint32_t fvf, int elementCount,
                                    const D3DVERTEXELEMENT9* elements, uint32_t /*reserved*/, uint32_t stride,
                                    uint32_t vertexCount) {
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev || !elements || elementCount <= 0) return -1;
    // Only a ref outside the list appends. The ref is stored before the device is asked for the
    // buffer, so after a refusal the caller still holds the index and a retry reuses the same
    // entry.
    if (ref < 0 || ref >= int(vertexBuffers.size())) {
        vertexBuffers.emplace_back();
        ref = int(vertexBuffers.size() - 1);
    }
    // Taken after the append, which may move the entries. FindOrAddDeclaration grows a different
    // vector, so the reference stays good.
    VertexEntry& e = vertexBuffers[ref];
    // The old buffer goes first, so old and new never take up memory together; if creation then
    // fails, the old contents are gone too.
    e.buffer.reset();
    e.declaration = FindOrAddDeclaration(fvf, elementCount, elements, stride);
    e.buffer = dev->CreateVertexBuffer(uint32_t(uint64_t(vertexCount) * stride), fvf);
    e.created = e.buffer != nullptr;
    // Screen vertices start with a reciprocal w of 1: the quad writers leave it as it is.
    if (e.created && fvf == kLayouts[VF_Screen].fvf && stride == sizeof(TScreenVertex)) {
        void* p = nullptr;
        if (e.buffer->Lock(0, 0, &p) == D3D_OK) {
            auto* v = static_cast<TScreenVertex*>(p);
            for (uint32_t i = 0; i < vertexCount; ++i) v[i].rhw = 1.0f;
            e.buffer->Unlock();
        }
    }
    return e.created ? ref : -1;
}

int TBufferPool::CreateVertexBuffer(TBufferRef& ref, TVertexFormat format, uint32_t vertexCount) {
    const TVertexLayout& l = Layout(format);
    return CreateVertexBuffer(ref, l.fvf, l.elementCount, l.elements, 0, l.stride, vertexCount);
}

void TBufferPool::ReleaseVertexBuffer(TBufferRef ref) {
    if (ref < 0 || ref >= int(vertexBuffers.size())) return;
    vertexBuffers[ref].buffer.reset();
    // Clearing the flag makes ValidVertex refuse the ref until it is created again; the
    // declaration index stays in the entry but is no longer handed out.
    vertexBuffers[ref].created = false;
}

int TBufferPool::CreateIndexBuffer(TBufferRef& ref, uint32_t indexCount) {
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev) return -1;
    if (ref < 0 || ref >= int(indexBuffers.size())) {
        indexBuffers.emplace_back();
        ref = int(indexBuffers.size() - 1);
    }
    IndexEntry& e = indexBuffers[ref];
    // The device must let go of the buffer before it is destroyed below, or it would be left
    // pointing at freed memory.
    if (currentIndices == ref && dev) dev->SetIndices(nullptr);
    e.buffer.reset();
    // Indices are 16-bit, two bytes each: 36 indices take 72 bytes.
    e.buffer = dev->CreateIndexBuffer(indexCount * 2);
    e.created = e.buffer != nullptr;
    return e.created ? ref : -1;
}

// The common gate for vertex refs: past it, the entry has a buffer and a declaration index that
// can be used without further checks.
bool TBufferPool::ValidVertex(TBufferRef ref) const {
    return ref >= 0 && ref < int(vertexBuffers.size()) && vertexBuffers[ref].created;
}

GfxBuffer* TBufferPool::VertexBuffer(TBufferRef ref) const {
    return ValidVertex(ref) ? vertexBuffers[ref].buffer.get() : nullptr;
}

GfxBuffer* TBufferPool::IndexBuffer(TBufferRef ref) const {
    return ref >= 0 && ref < int(indexBuffers.size()) && indexBuffers[ref].created ? indexBuffers[ref].buffer.get()
                                                                                   : nullptr;
}

int TBufferPool::DeclarationOf(TBufferRef ref) const { return ValidVertex(ref) ? vertexBuffers[ref].declaration : -1; }

// The 0 for a bad ref never equals sizeof(TScreenVertex), so the quad writers' stride test rejects
// such refs as well.
uint32_t TBufferPool::StrideOf(TBufferRef ref) const {
    return ValidVertex(ref) ? declarations[vertexBuffers[ref].declaration].stride : 0;
}

// Null also when the buffer itself refuses the lock, so test the result before writing.
void* TBufferPool::Lock(TBufferRef ref) {
    GfxBuffer* b = VertexBuffer(ref);
    void* p = nullptr;
    return b && b->Lock(0, 0, &p) == D3D_OK ? p : nullptr;
}

void* TBufferPool::Lock(TBufferRef ref, uint32_t offset, uint32_t bytes, uint32_t flags) {
    GfxBuffer* b = VertexBuffer(ref);
    void* p = nullptr;
    return b && b->Lock(offset, bytes, &p, flags) == D3D_OK ? p : nullptr;
}

void TBufferPool::Unlock(TBufferRef ref) {
    if (GfxBuffer* b = VertexBuffer(ref)) b->Unlock();
}

void TBufferPool::Unlock(TBufferRef ref, uint32_t writtenBytes) {
    if (GfxBuffer* b = VertexBuffer(ref)) b->Unlock(writtenBytes);
}

uint16_t* TBufferPool::LockIndices(TBufferRef ref) {
    GfxBuffer* b = IndexBuffer(ref);
    void* p = nullptr;
    return b && b->Lock(0, 0, &p) == D3D_OK ? static_cast<uint16_t*>(p) : nullptr;
}

void TBufferPool::UnlockIndices(TBufferRef ref) {
    if (GfxBuffer* b = IndexBuffer(ref)) b->Unlock();
}

// Sets declaration, FVF and stream together from one record, so they cannot disagree. With a bad
// ref nothing is set and the earlier binding stays in force.
void TBufferPool::Bind(uint32_t stream, TBufferRef ref) {
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev || !ValidVertex(ref)) return;
    const Declaration& d = declarations[vertexBuffers[ref].declaration];
    dev->SetVertexDeclaration(d.object.get());
    dev->SetFVF(d.fvf);
    dev->SetStreamSource(stream, vertexBuffers[ref].buffer.get(), 0, d.stride);
}

void TBufferPool::BindIndices(TBufferRef ref) {
    GfxDevice* dev = g_Device.GetDevice();
    GfxBuffer* b = IndexBuffer(ref);
    if (!dev || !b) return;
    dev->SetIndices(b);
    // Remembered so that CreateIndexBuffer can tell when it is about to replace the bound buffer.
    currentIndices = ref;
}

// Rejects buffers with another stride or room for fewer than four vertices. Only 4 * 28 = 112
// bytes are locked, however large the buffer is.
TScreenVertex* TBufferPool::LockQuad(TBufferRef ref) {
    GfxBuffer* b = VertexBuffer(ref);
    if (!b || StrideOf(ref) != sizeof(TScreenVertex) || b->Size() < kQuadVertices * sizeof(TScreenVertex))
        return nullptr;
    return static_cast<TScreenVertex*>(Lock(ref, 0, kQuadVertices * sizeof(TScreenVertex), D3DLOCK_DISCARD));
}

void TBufferPool::WriteScreenQuad(TBufferRef ref, float x, float y, float w, float h, uint32_t colour, float u0,
                                  float v0, float u1, float v1, float z) {
    WriteGradientQuad(ref, x, y, w, h, colour, colour, colour, colour, u0, v0, u1, v1, z);
}

void TBufferPool::WriteGradientQuad(TBufferRef ref, float x, float y, float w, float h, uint32_t topLeft,
                                    uint32_t topRight, uint32_t bottomLeft, uint32_t bottomRight, float u0, float v0,
                                    float u1, float v1, float z) {
    TScreenVertex* v = LockQuad(ref);
    if (!v) return;
    const GfxViewport vp = g_Device.GetViewport();
    // Fractions become pixels through the viewport at the time of the call: with an 800 pixel wide
    // viewport at X 0, x 0.25 and w 0.5 give left 200 and right 600. After a viewport change the
    // quad must be written again.
    const float left = float(vp.X) + float(vp.Width) * x, top = float(vp.Y) + float(vp.Height) * y;
    const float right = left + float(vp.Width) * w, bottom = top + float(vp.Height) * h;
    // Strip order is bottom-left, top-left, bottom-right, top-right, so the two triangles share
    // the diagonal from top-left to bottom-right.
    SetVertex(v[0], left, bottom, z, bottomLeft, u0, v1);
    SetVertex(v[1], left, top, z, topLeft, u0, v0);
    SetVertex(v[2], right, bottom, z, bottomRight, u1, v1);
    SetVertex(v[3], right, top, z, topRight, u1, v0);
    Unlock(ref);
}

void TBufferPool::WriteRotatedQuad(TBufferRef ref, float angleDegrees, float cx, float cy, float w, float h,
                                   uint32_t colour, float u0, float v0, float u1, float v1, float z) {
    TScreenVertex* v = LockQuad(ref);
    if (!v) return;
    const GfxViewport vp = g_Device.GetViewport();
    const float a = angleDegrees * kDegToRad;
    // P and S carry the width, Q and R the height, each split into its cosine and sine part. At
    // angle 0, Q and S vanish and the corners lie at plus or minus P and R; a positive angle turns
    // the quad clockwise on screen, as y points down.
    const float P = w * kAspect43 * std::cos(a), Q = h * std::sin(a);
    const float R = h * std::cos(a), S = w * kAspect43 * std::sin(a);
    // 0.375 * 4/3 is 0.5, so at angle 0 the quad reaches half of w to each side. Turned by 90
    // degrees on 800x600, h 0.5 reaches 0.5 * 0.375 * 800 = 150 pixels sideways, the same as its
    // upright half height of 0.5 * 0.5 * 600.
    auto px = [&](float dx) { return float(vp.X) + float(vp.Width) * (cx + dx * 0.375f); };
    auto py = [&](float dy) { return float(vp.Y) + float(vp.Height) * (cy + dy * 0.5f); };
    SetVertex(v[0], px(-P - Q), py(R - S), z, colour, u0, v1);
    SetVertex(v[1], px(Q - P), py(-R - S), z, colour, u0, v0);
    SetVertex(v[2], px(P - Q), py(S + R), z, colour, u1, v1);
    SetVertex(v[3], px(P + Q), py(S - R), z, colour, u1, v0);
    Unlock(ref);
}

void TBufferPool::BeginQuads(TBufferRef ref) {
    // Cleared before any check, so that after a failed begin the cursor is null and AddQuad and
    // EndQuads do nothing.
    batchRef = -1;
    batchCursor = batchEnd = batchBegin = nullptr;
    batchQuads = 0;
    GfxBuffer* b = VertexBuffer(ref);
    if (!b || StrideOf(ref) != sizeof(TScreenVertex)) return;
    // Read once for the whole batch; a viewport change between BeginQuads and EndQuads does not
    // affect the quads added.
    const GfxViewport vp = g_Device.GetViewport();
    batchX = float(vp.X);
    batchY = float(vp.Y);
    batchW = float(vp.Width);
    batchH = float(vp.Height);
    batchCursor = static_cast<TScreenVertex*>(Lock(ref, 0, 0, D3DLOCK_DISCARD));
    if (!batchCursor) return;
    batchBegin = batchCursor;
    // Whole vertices only. AddQuad needs six free ones, so a buffer of 20 vertices takes three
    // quads and drops the fourth, which is not counted either.
    batchEnd = batchCursor + b->Size() / sizeof(TScreenVertex);
    batchRef = ref;
}

void TBufferPool::AddQuad(float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1, float v1,
                          float z) {
    // A quad past the end of the buffer is dropped rather than written out of bounds.
    if (!batchCursor || batchEnd - batchCursor < std::ptrdiff_t(kBatchQuadVertices)) return;
    const float left = batchX + batchW * x, top = batchY + batchH * y;
    const float right = left + batchW * w, bottom = top + batchH * h;
    TScreenVertex* v = batchCursor;
    // Two separate triangles, with bottom-right and top-left repeated because a list shares no
    // vertices. Both keep the winding the strip quads have.
    SetVertex(v[0], left, bottom, z, colour, u0, v1);
    SetVertex(v[1], left, top, z, colour, u0, v0);
    SetVertex(v[2], right, bottom, z, colour, u1, v1);
    SetVertex(v[3], right, bottom, z, colour, u1, v1);
    SetVertex(v[4], left, top, z, colour, u0, v0);
    SetVertex(v[5], right, top, z, colour, u1, v0);
    batchCursor += kBatchQuadVertices;
    ++batchQuads;
}

// Needs the ref given to BeginQuads; the lock is released only for that one. Two quads upload 12 *
// 28 = 336 bytes. batchQuads is left alone, so BatchQuadCount still tells how much to draw
// afterwards.
void TBufferPool::EndQuads(TBufferRef ref) {
    if (ref == batchRef && batchCursor) Unlock(ref, uint32_t((batchCursor - batchBegin) * sizeof(TScreenVertex)));
    batchRef = -1;
    batchCursor = batchEnd = batchBegin = nullptr;
}
