#include "nodes/terrain/TTerrainMesh.h"

#include <algorithm>

namespace {
int MaterialOf(const TLandCell& c, int materialCount) {
    return c.TextIndex >= 0 && c.TextIndex < materialCount ? c.TextIndex : 0;
}
}  // namespace

void TTerrainMesh::Build(const TTerrainGrid& grid, int materialCount) {
    materialCount = std::max(materialCount, 1);
    materials.resize(size_t(materialCount));
    for (TTerrainMaterialLists& m : materials) {
        m.opaque.clear();
        m.blend.clear();
    }
    lighting.clear();
    const int nx = grid.NumX(), nz = grid.NumZ();
    lighting.reserve(size_t(grid.CellCount()) * 6);

    // Normals and positions once per vertex, not once per corner.
    std::vector<TTerrainVertex> base(size_t(nx) * size_t(nz));
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j) {
            TTerrainVertex& v = base[size_t(i) * size_t(nx) + size_t(j)];
            v.position = grid.Position(j, i);
            v.normal = grid.Normal(j, i);
            v.colour = grid.At(j, i).shade * 0x010101u;
            v.u = float(j) * TTerrainGrid::kTexRepeatsPerCell;
            v.v = -float(i) * TTerrainGrid::kTexRepeatsPerCell;
        }
    const bool onlyBlack = materialCount == 1;
    auto corner = [&](const TTerrainTriangle& t, int k, uint32_t alpha) {
        TTerrainVertex v = base[size_t(t.row[k]) * size_t(nx) + size_t(t.col[k])];
        v.colour |= alpha << 24;
        return v;
    };
    auto put = [&](std::vector<TTerrainVertex>& list, const TTerrainTriangle& t, const uint32_t alpha[3]) {
        for (int k = 0; k < 3; ++k) list.push_back(corner(t, k, alpha[k]));
    };

    // One cell's two triangles into the lists.
    TTerrainTriangle tris[2];
    auto addCell = [&](int j, int i) {
        grid.CellTriangles(j, i, tris);
        for (const TTerrainTriangle& t : tris) {
            static const uint32_t kOpaque[3] = {255, 255, 255};
            put(lighting, t, kOpaque);
            int mat[3];
            for (int k = 0; k < 3; ++k) mat[k] = MaterialOf(grid.At(t.col[k], t.row[k]), materialCount);
            if (onlyBlack) {
                put(materials[0].opaque, t, kOpaque);
                continue;
            }
            if (mat[0] == mat[1] && mat[1] == mat[2]) {
                put(materials[size_t(mat[0])].opaque, t, kOpaque);
                continue;
            }
            const int own = mat[t.owner];
            uint32_t alpha[3];
            for (int k = 0; k < 3; ++k) alpha[k] = mat[k] == own ? 255 : 0;
            put(materials[size_t(own)].blend, t, alpha);
            for (int k = 0; k < 3; ++k) {
                if (mat[k] == own) continue;
                for (int o = 0; o < 3; ++o) alpha[o] = o == k ? 255 : 0;
                put(materials[size_t(mat[k])].blend, t, alpha);
            }
        }
    };

    chunks.clear();
    auto triangles = [](const std::vector<TTerrainVertex>& list) { return uint32_t(list.size() / 3); };
    for (int ci = 0; ci + 1 < nz; ci += kChunkCells)
        for (int cj = 0; cj + 1 < nx; cj += kChunkCells) {
            const int iEnd = std::min(ci + kChunkCells, nz - 1), jEnd = std::min(cj + kChunkCells, nx - 1);
            TTerrainChunk chunk;
            chunk.lo = chunk.hi = base[size_t(ci) * size_t(nx) + size_t(cj)].position;
            for (int i = ci; i <= iEnd; ++i)
                for (int j = cj; j <= jEnd; ++j) {
                    const Vec3& p = base[size_t(i) * size_t(nx) + size_t(j)].position;
                    chunk.lo = {std::min(chunk.lo.x, p.x), std::min(chunk.lo.y, p.y), std::min(chunk.lo.z, p.z)};
                    chunk.hi = {std::max(chunk.hi.x, p.x), std::max(chunk.hi.y, p.y), std::max(chunk.hi.z, p.z)};
                }
            chunk.lighting.first = triangles(lighting);
            chunk.opaque.resize(materials.size());
            chunk.blend.resize(materials.size());
            for (size_t m = 0; m < materials.size(); ++m) {
                chunk.opaque[m].first = triangles(materials[m].opaque);
                chunk.blend[m].first = triangles(materials[m].blend);
            }
            for (int i = ci; i < iEnd; ++i)
                for (int j = cj; j < jEnd; ++j) addCell(j, i);
            chunk.lighting.count = triangles(lighting) - chunk.lighting.first;
            for (size_t m = 0; m < materials.size(); ++m) {
                chunk.opaque[m].count = triangles(materials[m].opaque) - chunk.opaque[m].first;
                chunk.blend[m].count = triangles(materials[m].blend) - chunk.blend[m].first;
            }
            chunks.push_back(std::move(chunk));
        }
}
