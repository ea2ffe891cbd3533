// The height field of a terrain: a regular grid of vertices centred on the
// origin, one height, one material index and one shade per vertex, with the
// queries everything standing on the ground needs (heights, normals, the
// triangulation). The triangulation is a checkerboard: cells with an even
// column + row are split along the diagonal from their first corner to the
// opposite one, the others along the other diagonal; the terrain, its
// shadow overlay and its decals all use it.
// Knows nothing of drawing or of nodes.
// Depends on the math module only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Math3D.h"

struct TLandCell {
    int32_t TextIndex = 1;  // material index
    float Height = 0;
    uint8_t shade = 255;    // vertex colour
    uint8_t inView = 0;     // editor: the vertex is inside the view
    uint32_t marker = 0xFFFFFFFF;  // editor: marker colour
};

// One triangle of the grid: its corners as (column, row) and the corner
// that owns it for material blending.
struct TTerrainTriangle {
    int col[3];
    int row[3];
    int owner;  // 0..2, index into col/row
};

class TTerrainGrid {
public:
    static constexpr int kDefaultSide = 18;
    static constexpr float kDefaultSize = 120;
    // The vertices a grid may hold, in any shape: 257 x 257 (65 536 cells)
    // keeps the drawing data of the worst material pattern near 60 MB.
    static constexpr int64_t kMaxVertices = int64_t{257} * 257;
    // The most vertices a side that the terrain tools make from a picture.
    static constexpr int kMaxSide = 257;
    static constexpr float kMaxSize = 1.0e6f;
    // Smaller extents do not survive the scene file's six decimals.
    static constexpr float kMinSize = 0.01f;
    static constexpr float kMaxHeight = 1.0e6f;
    static constexpr float kTexRepeatsPerCell = 0.5f;

    // Whether a grid of that many vertices per side and that extent may be
    // made; a reason for the log when not.
    static bool Acceptable(int32_t numX, int32_t numZ, float sizeX, float sizeZ, const char** reason);

    // A new grid (every vertex material 1, height 0); false (unchanged)
    // when the values are not acceptable.
    bool Create(int32_t numX, int32_t numZ, float sizeX, float sizeZ);
    // A new grid that keeps material and height of the vertices that still
    // exist (column < new NumX, row < new NumZ); the others get 1 and 0.
    bool Resize(int32_t numX, int32_t numZ, float sizeX, float sizeZ);

    int NumX() const { return numX; }
    int NumZ() const { return numZ; }
    float SizeX() const { return sizeX; }
    float SizeZ() const { return sizeZ; }
    float CellW() const { return sizeX / float(numX - 1); }
    float CellD() const { return sizeZ / float(numZ - 1); }
    int CellCount() const { return (numX - 1) * (numZ - 1); }

    TLandCell& At(int col, int row) { return cells[size_t(row) * size_t(numX) + size_t(col)]; }
    const TLandCell& At(int col, int row) const { return cells[size_t(row) * size_t(numX) + size_t(col)]; }
    std::vector<TLandCell>& Cells() { return cells; }
    const std::vector<TLandCell>& Cells() const { return cells; }
    bool Contains(int col, int row) const { return col >= 0 && row >= 0 && col < numX && row < numZ; }

    // Local position of a vertex.
    Vec3 Position(int col, int row) const;
    float VertexX(int col) const { return float(col) * CellW() - sizeX * 0.5f; }
    float VertexZ(int row) const { return sizeZ * 0.5f - float(row) * CellD(); }
    // Normalised sum of the normals of the (up to four) quads around the vertex.
    Vec3 Normal(int col, int row) const;
    // Height of the ground under local (x, z): the plane of the cell's
    // triangle that holds the point. Points outside the grid take the plane
    // of the nearest edge cell's triangle, carried on (kept within the
    // height limits); NaN coordinates give the first vertex's height.
    float HeightAt(float x, float z) const;

    // The two triangles of cell (col, row), with their owners.
    void CellTriangles(int col, int row, TTerrainTriangle out[2]) const;

    // A finite height within the limits (NaN and infinities become 0).
    static float SaneHeight(float h);

private:
    int numX = kDefaultSide, numZ = kDefaultSide;
    float sizeX = kDefaultSize, sizeZ = kDefaultSize;
    std::vector<TLandCell> cells = std::vector<TLandCell>(size_t(kDefaultSide) * kDefaultSide);
};
