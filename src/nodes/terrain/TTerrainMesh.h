// The terrain's drawing data built from its grid, before it goes to the
// device: for each material an opaque and a blend triangle list, and one
// list with every triangle once for the lighting and fog passes. Blending
// is additive: a triangle whose corners differ in material goes into the
// blend list of each material it touches, with alpha 255 at the corners of
// that material and 0 elsewhere, so the shares sum to one everywhere.
// Triangle lists without indices: a grid of any accepted size draws
// without an index type to overflow. The cells go in square chunks, each
// chunk's triangles together in every list, so a chunk out of view can be
// left out of a draw.
// Depends on the terrain grid only.
#pragma once

#include <cstdint>
#include <vector>

#include "nodes/terrain/TTerrainGrid.h"

// The engine's static vertex layout (VF_Static): position, normal,
// A8R8G8B8 colour, one texture coordinate.
struct TTerrainVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(TTerrainVertex) == 36, "terrain vertices use the static layout");

struct TTerrainMaterialLists {
    std::vector<TTerrainVertex> opaque;  // three vertices per triangle
    std::vector<TTerrainVertex> blend;
    uint32_t OpaqueTriangles() const { return uint32_t(opaque.size() / 3); }
    uint32_t BlendTriangles() const { return uint32_t(blend.size() / 3); }
};

// Where one chunk's triangles lie in the lists: first triangle and count.
struct TTriangleRange {
    uint32_t first = 0, count = 0;
};

struct TTerrainChunk {
    Vec3 lo, hi;  // box of its vertices in the grid's space
    TTriangleRange lighting;
    std::vector<TTriangleRange> opaque, blend;  // per material
};

// The vertices of one list that changed since the device last had them,
// [first, end); end past first means something to send.
struct TVertexSpan {
    uint32_t first = 0, end = 0;
    bool Empty() const { return end <= first; }
    void Add(uint32_t a, uint32_t b);
};

// What a partial rebuild changed in every list.
struct TMeshChange {
    TVertexSpan lighting;
    std::vector<TVertexSpan> opaque, blend;  // per material
};

class TTerrainMesh {
public:
    // Cells a side of one chunk.
    static constexpr int kChunkCells = 16;

    // Rebuilds every list from the grid for materialCount materials
    // (material 0 included). A vertex whose material index lies outside
    // 0..materialCount-1 counts as material 0.
    void Build(const TTerrainGrid& grid, int materialCount);
    // Rebuilds only the chunks whose triangles the vertices of columns
    // col0..col1 and rows row0..row1 (inclusive) reach, their heights or
    // materials changed (normals of their neighbours included). The lists
    // come out as Build makes them; change gets the spans of vertices that
    // differ (to the list's end where a list changed length). Needs a mesh
    // built from a grid of the same size and material count (false, and
    // nothing done, otherwise).
    bool UpdateRegion(const TTerrainGrid& grid, int materialCount, int col0, int row0, int col1, int row1,
                      TMeshChange& change);

    std::vector<TTerrainMaterialLists> materials;
    std::vector<TTerrainVertex> lighting;
    // In the order their triangles come in the lists.
    std::vector<TTerrainChunk> chunks;

private:
    // One chunk's triangles, per list, as Build appends them.
    struct ChunkLists {
        Vec3 lo, hi;
        std::vector<TTerrainVertex> lighting;
        std::vector<std::vector<TTerrainVertex>> opaque, blend;
    };
    static void BuildChunk(const TTerrainGrid& grid, int materialCount, int ci, int cj, ChunkLists& out);
    int builtX = 0, builtZ = 0, builtMaterials = 0;
};
