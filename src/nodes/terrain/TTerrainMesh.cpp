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

    TTerrainTriangle tris[2];
    for (int i = 0; i + 1 < nz; ++i)
        for (int j = 0; j + 1 < nx; ++j) {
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
        }
}
