#include "nodes/terrain/TTerrainGrid.h"

#include <algorithm>
#include <cmath>

bool TTerrainGrid::Acceptable(int32_t nx, int32_t nz, float sx, float sz, const char** reason) {
    const char* why = nullptr;
    // A single vertex per side has no cell and would divide by zero.
    if (nx < 2 || nz < 2)
        why = "fewer than 2 vertices a side";
    else if (int64_t(nx) * int64_t(nz) > kMaxVertices)
        why = "more than 257 x 257 vertices";
    else if (!(sx >= kMinSize) || !(sz >= kMinSize) || !(sx <= kMaxSize) || !(sz <= kMaxSize))
        why = "extent outside 0.01..1e6";
    if (reason) *reason = why;
    return why == nullptr;
}

bool TTerrainGrid::Create(int32_t nx, int32_t nz, float sx, float sz) {
    if (!Acceptable(nx, nz, sx, sz, nullptr)) return false;
    numX = nx;
    numZ = nz;
    sizeX = sx;
    sizeZ = sz;
    cells.assign(size_t(nx) * size_t(nz), TLandCell());
    return true;
}

bool TTerrainGrid::Resize(int32_t nx, int32_t nz, float sx, float sz) {
    if (!Acceptable(nx, nz, sx, sz, nullptr)) return false;
    std::vector<TLandCell> fresh(size_t(nx) * size_t(nz));
    for (int i = 0; i < std::min(nz, int32_t(numZ)); ++i)
        for (int j = 0; j < std::min(nx, int32_t(numX)); ++j) {
            TLandCell& c = fresh[size_t(i) * size_t(nx) + size_t(j)];
            c.TextIndex = At(j, i).TextIndex;
            c.Height = At(j, i).Height;
        }
    numX = nx;
    numZ = nz;
    sizeX = sx;
    sizeZ = sz;
    cells = std::move(fresh);
    return true;
}

Vec3 TTerrainGrid::Position(int col, int row) const { return {VertexX(col), At(col, row).Height, VertexZ(row)}; }

Vec3 TTerrainGrid::Normal(int j, int i) const {
    const Vec3 p = Position(j, i);
    // Edges to the neighbours; a missing neighbour drops its two quads.
    const bool hasL = j > 0, hasR = j + 1 < numX, hasU = i > 0, hasD = i + 1 < numZ;
    const Vec3 l = hasL ? Position(j - 1, i) - p : Vec3();
    const Vec3 r = hasR ? Position(j + 1, i) - p : Vec3();
    const Vec3 u = hasU ? Position(j, i - 1) - p : Vec3();
    const Vec3 d = hasD ? Position(j, i + 1) - p : Vec3();
    Vec3 sum;
    if (hasL && hasU) sum += Vec3Cross(l, u);
    if (hasU && hasR) sum += Vec3Cross(u, r);
    if (hasR && hasD) sum += Vec3Cross(r, d);
    if (hasD && hasL) sum += Vec3Cross(d, l);
    const float len = Vec3Length(sum);
    return len > 1e-12f ? sum * (1.0f / len) : Vec3(0, 1, 0);
}

float TTerrainGrid::HeightAt(float x, float z) const {
    const float w = CellW(), d = CellD();
    const float gx = (sizeX * 0.5f + x) / w, gz = (sizeZ * 0.5f - z) / d;
    if (std::isnan(gx) || std::isnan(gz)) return At(0, 0).Height;
    // The cell is clamped to the grid, the point within it is not: beyond
    // the edge the cell's plane carries on.
    const int j = int(std::clamp(std::floor(gx), 0.0f, float(numX - 2)));
    const int i = int(std::clamp(std::floor(gz), 0.0f, float(numZ - 2)));
    const float fx = gx - float(j), fz = gz - float(i);
    const float hA = At(j, i).Height, hB = At(j + 1, i).Height;
    const float hC = At(j + 1, i + 1).Height, hD = At(j, i + 1).Height;
    float h;
    if ((i + j) % 2 == 0) {
        // Diagonal A-C: triangle A, B, C above it (fx >= fz), A, C, D below.
        h = fx >= fz ? hA + fx * (hB - hA) + fz * (hC - hB) : hA + fz * (hD - hA) + fx * (hC - hD);
    } else {
        // Diagonal B-D: triangle A, B, D before it, D, B, C after.
        h = fx + fz <= 1 ? hA + fx * (hB - hA) + fz * (hD - hA) : hC + (1 - fx) * (hD - hC) + (1 - fz) * (hB - hC);
    }
    return SaneHeight(h);
}

void TTerrainGrid::CellTriangles(int j, int i, TTerrainTriangle out[2]) const {
    if ((i + j) % 2 == 0) {
        out[0] = {{j, j + 1, j + 1}, {i, i, i + 1}, 0};  // A, B, C, owned by A
        out[1] = {{j, j + 1, j}, {i, i + 1, i + 1}, 0};  // A, C, D, owned by A
    } else {
        out[0] = {{j, j + 1, j}, {i, i, i + 1}, 0};          // A, B, D, owned by A
        out[1] = {{j, j + 1, j + 1}, {i + 1, i, i + 1}, 2};  // D, B, C, owned by C
    }
}

float TTerrainGrid::SaneHeight(float h) {
    if (!std::isfinite(h)) return 0;
    return std::clamp(h, -kMaxHeight, kMaxHeight);
}
