// The pool of every vertex and index buffer the engine draws from: entries
// are only appended, so a ref stays valid for the run, and the caller's ref
// re-creates its buffer in place. Buffers of the same layout share one
// declaration record. The screen-quad writers fill pre-transformed quads for
// overlays, the font, post-processing and the GUI, in fractions of the
// current viewport (y downward).
// Buffers keep their contents through a device reset (the gfx layer keeps a
// CPU copy), so the pool has no lost or reset step.
// Depends on the render device (g_Device).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GfxTypes.h"

class GfxBuffer;
class GfxVertexDeclaration;
class PlatformWindow;

// An index into the pool's vertex-buffer list (or, for index buffers, the
// index-buffer list); -1 means not created.
using TBufferRef = int;

enum TVertexFormat { VF_Static = 0, VF_Skinned = 1, VF_Screen = 2, VF_Count = 3 };

// One pre-transformed vertex: pixels, depth, reciprocal w, A8R8G8B8, texture coordinate.
struct TScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(TScreenVertex) == 28, "screen vertex layout is 28 bytes");

// A standard layout: FVF code, stride and its declaration elements.
struct TVertexLayout {
    uint32_t fvf;
    uint32_t stride;
    int elementCount;  // the end marker included
    const D3DVERTEXELEMENT9* elements;
};

class TBufferPool {
public:
    static constexpr uint32_t kQuadVertices = 4;     // a strip quad
    static constexpr uint32_t kBatchQuadVertices = 6;  // a quad of a triangle-list batch

    TBufferPool();
    ~TBufferPool();
    TBufferPool(const TBufferPool&) = delete;
    TBufferPool& operator=(const TBufferPool&) = delete;

    void Init(PlatformWindow* window);
    static const TVertexLayout& Layout(TVertexFormat format);

    // A ref holding a valid index re-creates that entry's buffer; otherwise
    // a new entry is appended and its index stored in ref. elements must
    // outlive the pool (the record keeps the pointer). Returns the entry
    // index, -1 when the device refused the buffer.
    int CreateVertexBuffer(TBufferRef& ref, uint32_t fvf, int elementCount, const D3DVERTEXELEMENT9* elements,
                           uint32_t reserved, uint32_t stride, uint32_t vertexCount);
    // The same for one of the standard layouts.
    int CreateVertexBuffer(TBufferRef& ref, TVertexFormat format, uint32_t vertexCount);
    int CreateIndexBuffer(TBufferRef& ref, uint32_t indexCount);
    // Frees the entry's buffer; the entry stays, so ref may create it again.
    void ReleaseVertexBuffer(TBufferRef ref);

    // The whole buffer, valid until Unlock; null for a ref not created.
    void* Lock(TBufferRef ref);
    // Only bytes from offset (0: to the end): Unlock uploads just that part,
    // for buffers refilled in part every frame. Null when the range does not
    // fit. flags D3DLOCK_DISCARD for buffers rewritten every frame: the
    // caller writes the whole range.
    void* Lock(TBufferRef ref, uint32_t offset, uint32_t bytes, uint32_t flags = 0);
    void Unlock(TBufferRef ref);
    // Unlock when only the first bytes of the locked range were written.
    void Unlock(TBufferRef ref, uint32_t writtenBytes);
    uint16_t* LockIndices(TBufferRef ref);
    void UnlockIndices(TBufferRef ref);

    void Bind(uint32_t stream, TBufferRef ref);
    void BindIndices(TBufferRef ref);

    void WriteScreenQuad(TBufferRef ref, float x, float y, float w, float h, uint32_t colour, float u0, float v0,
                         float u1, float v1, float z);
    void WriteGradientQuad(TBufferRef ref, float x, float y, float w, float h, uint32_t colourTopLeft,
                           uint32_t colourTopRight, uint32_t colourBottomLeft, uint32_t colourBottomRight, float u0,
                           float v0, float u1, float v1, float z);
    // A w x h rectangle turned about its centre, shaped for a 4:3 viewport.
    void WriteRotatedQuad(TBufferRef ref, float angleDegrees, float centreX, float centreY, float w, float h,
                          uint32_t colour, float u0, float v0, float u1, float v1, float z);

    // A batch of quads as a triangle list; the caller keeps within the buffer.
    // EndQuads uploads just the quads added.
    void BeginQuads(TBufferRef ref);
    void AddQuad(float x, float y, float w, float h, uint32_t colour, float u0, float v0, float u1, float v1, float z);
    void EndQuads(TBufferRef ref);
    int BatchQuadCount() const { return batchQuads; }

    // What the pool holds.
    int VertexBufferCount() const { return int(vertexBuffers.size()); }
    int IndexBufferCount() const { return int(indexBuffers.size()); }
    int DeclarationCount() const { return int(declarations.size()); }
    int DeclarationOf(TBufferRef ref) const;
    uint32_t StrideOf(TBufferRef ref) const;
    GfxBuffer* VertexBuffer(TBufferRef ref) const;
    GfxBuffer* IndexBuffer(TBufferRef ref) const;
    TBufferRef CurrentIndices() const { return currentIndices; }

private:
    struct Declaration {
        uint32_t fvf = 0;
        int elementCount = 0;
        const D3DVERTEXELEMENT9* elements = nullptr;
        std::unique_ptr<GfxVertexDeclaration> object;
        uint32_t stride = 0;
    };
    struct VertexEntry {
        int declaration = -1;
        std::unique_ptr<GfxBuffer> buffer;
        bool created = false;
    };
    struct IndexEntry {
        std::unique_ptr<GfxBuffer> buffer;
        bool created = false;
    };

    int FindOrAddDeclaration(uint32_t fvf, int elementCount, const D3DVERTEXELEMENT9* elements, uint32_t stride);
    bool ValidVertex(TBufferRef ref) const;
    // The first four vertices of a screen buffer, locked for rewriting; null
    // when ref is not one.
    TScreenVertex* LockQuad(TBufferRef ref);

    std::vector<Declaration> declarations;
    std::vector<VertexEntry> vertexBuffers;
    std::vector<IndexEntry> indexBuffers;
    TBufferRef currentIndices = -1;
    PlatformWindow* window = nullptr;

    TBufferRef batchRef = -1;
    TScreenVertex* batchBegin = nullptr;
    TScreenVertex* batchCursor = nullptr;
    TScreenVertex* batchEnd = nullptr;
    int batchQuads = 0;
    float batchX = 0, batchY = 0, batchW = 0, batchH = 0;
};

extern TBufferPool g_Buffers;
