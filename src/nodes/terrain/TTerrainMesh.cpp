/*
 * Turns the grid into triangle lists chunk by chunk, and can later remake a few chunks without
 * rebuilding the rest. Build and UpdateRegion both get a chunk's triangles from BuildChunk: Build
 * appends them and records where each share lies, while UpdateRegion splices them over the old
 * share and moves the ranges of the chunks behind it. Build has to run first, because UpdateRegion
 * relies on those ranges and on the grid size and material count stored with them.
 */
#include "nodes/terrain/TTerrainMesh.h"

#include <algorithm>

namespace {
int MaterialOf(const TLandCell& c, int materialCount) {
    return c.TextIndex >= 0 && c.TextIndex < materialCount ? c.TextIndex : 0;
}

uint32_t Triangles(size_t vertices) { return uint32_t(vertices / 3); }

// Puts the chunk's new share of one list in place of its old one: in place
// when the length is the same, else spliced (the later chunks' shares move).
// Returns the change of length in triangles; span gets what differs.
int64_t Splice(std::vector<TTerrainVertex>& list, const TTriangleRange& old, const std::vector<TTerrainVertex>& fresh,
               TVertexSpan& span) {
    // Ranges count triangles, the lists hold vertices: a range of first 10, count 4 covers
    // vertices 30 to 41.
    const size_t at = size_t(old.first) * 3, had = size_t(old.count) * 3;
    if (fresh.size() == had) {
        if (!fresh.empty()) {
            std::copy(fresh.begin(), fresh.end(), list.begin() + std::ptrdiff_t(at));
            span.Add(uint32_t(at), uint32_t(at + had));
        }
        return 0;
    }
    // Only the surplus is inserted: going from 12 to 18 vertices overwrites 12 and inserts 6, so
    // the tail of the list moves once.
    if (fresh.size() > had) {
        std::copy(fresh.begin(), fresh.begin() + std::ptrdiff_t(had), list.begin() + std::ptrdiff_t(at));
        list.insert(list.begin() + std::ptrdiff_t(at + had), fresh.begin() + std::ptrdiff_t(had), fresh.end());
    } else {
        std::copy(fresh.begin(), fresh.end(), list.begin() + std::ptrdiff_t(at));
        list.erase(list.begin() + std::ptrdiff_t(at + fresh.size()), list.begin() + std::ptrdiff_t(at + had));
    }
    // Everything behind the share has moved too, so the span runs to the list's new end.
    span.Add(uint32_t(at), uint32_t(list.size()));
    return int64_t(fresh.size() / 3) - int64_t(old.count);
}
}  // namespace

// Keeps one span that encloses both, so untouched vertices between them count as changed: [0, 30)
// and [90, 120) become [0, 120).
void TVertexSpan::Add(uint32_t a, uint32_t b) {
    if (b <= a) return;
    if (Empty()) {
        first = a;
        end = b;
        return;
    }
    first = std::min(first, a);
    end = std::max(end, b);
}

// ci and cj are the row and column of the chunk's first cell. The lists in out are cleared but
// keep their memory, so one ChunkLists can serve many chunks in turn.
void TTerrainMesh::BuildChunk(const TTerrainGrid& grid, int materialCount, int ci, int cj, ChunkLists& out) {
    const int nx = grid.NumX(), nz = grid.NumZ();
    // These are the last vertices, not the last cells, and neighbouring chunks share them. With 18
    // vertices a side the first chunk spans vertices 0 to 16 and the second 16 to 17.
    const int iEnd = std::min(ci + kChunkCells, nz - 1), jEnd = std::min(cj + kChunkCells, nx - 1);
    const int w = jEnd - cj + 1;
    out.lighting.clear();
    out.opaque.resize(size_t(materialCount));
    out.blend.resize(size_t(materialCount));
    for (auto& l : out.opaque) l.clear();
    for (auto& l : out.blend) l.clear();

    // Normals and positions once per vertex of the chunk, not once per corner.
    std::vector<TTerrainVertex> base(size_t(w) * size_t(iEnd - ci + 1));
    for (int i = ci; i <= iEnd; ++i)
        for (int j = cj; j <= jEnd; ++j) {
            TTerrainVertex& v = base[size_t(i - ci) * size_t(w) + size_t(j - cj)];
            v.position = grid.Position(j, i);
            v.normal = grid.Normal(j, i);
            // Copies the shade into the three colour bytes (0x80 gives 0x808080) and leaves the
            // top byte 0, which put needs to OR the alpha in.
            v.colour = grid.At(j, i).shade * 0x010101u;
            v.u = float(j) * TTerrainGrid::kTexRepeatsPerCell;
            // Counted from the grid's first row, not the chunk's, so the texture runs on across
            // chunk borders.
            v.v = -float(i) * TTerrainGrid::kTexRepeatsPerCell;
        }
    out.lo = out.hi = base[0].position;
    for (const TTerrainVertex& v : base) {
        const Vec3& p = v.position;
        out.lo = {std::min(out.lo.x, p.x), std::min(out.lo.y, p.y), std::min(out.lo.z, p.z)};
        out.hi = {std::max(out.hi.x, p.x), std::max(out.hi.y, p.y), std::max(out.hi.z, p.z)};
    }

    const bool onlyBlack = materialCount == 1;
    auto put = [&](std::vector<TTerrainVertex>& list, const TTerrainTriangle& t, const uint32_t alpha[3]) {
        for (int k = 0; k < 3; ++k) {
            // The triangle's corners are grid coordinates; base starts at (cj, ci), hence the
            // subtraction.
            TTerrainVertex v = base[size_t(t.row[k] - ci) * size_t(w) + size_t(t.col[k] - cj)];
            v.colour |= alpha[k] << 24;
            list.push_back(v);
        }
    };
    TTerrainTriangle tris[2];
    for (int i = ci; i < iEnd; ++i)
        for (int j = cj; j < jEnd; ++j) {
            grid.CellTriangles(j, i, tris);
            for (const TTerrainTriangle& t : tris) {
                static const uint32_t kOpaque[3] = {255, 255, 255};
                put(out.lighting, t, kOpaque);
                int mat[3];
                for (int k = 0; k < 3; ++k) mat[k] = MaterialOf(grid.At(t.col[k], t.row[k]), materialCount);
                if (onlyBlack) {
                    put(out.opaque[0], t, kOpaque);
                    continue;
                }
                if (mat[0] == mat[1] && mat[1] == mat[2]) {
                    put(out.opaque[size_t(mat[0])], t, kOpaque);
                    continue;
                }
                // The owner's material takes all its corners in one copy; each other corner adds a
                // copy of its own. With materials 1, 2, 2 and owner 0, blend[1] gets alphas 255,
                // 0, 0 and blend[2] gets the triangle twice, with 0, 255, 0 and 0, 0, 255. Each
                // corner is thus at 255 in exactly one copy.
                const int own = mat[t.owner];
                uint32_t alpha[3];
                for (int k = 0; k < 3; ++k) alpha[k] = mat[k] == own ? 255 : 0;
                put(out.blend[size_t(own)], t, alpha);
                for (int k = 0; k < 3; ++k) {
                    if (mat[k] == own) continue;
                    for (int o = 0; o < 3; ++o) alpha[o] = o == k ? 255 : 0;
                    put(out.blend[size_t(mat[k])], t, alpha);
                }
            }
        }
}

void TTerrainMesh::Build(const TTerrainGrid& grid, int materialCount) {
    // Material 0 has to exist, since indices out of range fall back to it.
    materialCount = std::max(materialCount, 1);
    materials.resize(size_t(materialCount));
    for (TTerrainMaterialLists& m : materials) {
        m.opaque.clear();
        m.blend.clear();
    }
    lighting.clear();
    const int nx = grid.NumX(), nz = grid.NumZ();
    lighting.reserve(size_t(grid.CellCount()) * 6);
    chunks.clear();
    ChunkLists part;
    auto append = [](std::vector<TTerrainVertex>& to, const std::vector<TTerrainVertex>& from) {
        to.insert(to.end(), from.begin(), from.end());
    };
    for (int ci = 0; ci + 1 < nz; ci += kChunkCells)
        for (int cj = 0; cj + 1 < nx; cj += kChunkCells) {
            BuildChunk(grid, materialCount, ci, cj, part);
            TTerrainChunk chunk;
            chunk.lo = part.lo;
            chunk.hi = part.hi;
            // The list's length before the append is where this chunk's share starts, so the range
            // has to be taken first.
            chunk.lighting = {Triangles(lighting.size()), Triangles(part.lighting.size())};
            append(lighting, part.lighting);
            chunk.opaque.resize(materials.size());
            chunk.blend.resize(materials.size());
            for (size_t m = 0; m < materials.size(); ++m) {
                chunk.opaque[m] = {Triangles(materials[m].opaque.size()), Triangles(part.opaque[m].size())};
                chunk.blend[m] = {Triangles(materials[m].blend.size()), Triangles(part.blend[m].size())};
                append(materials[m].opaque, part.opaque[m]);
                append(materials[m].blend, part.blend[m]);
            }
            chunks.push_back(std::move(chunk));
        }
    builtX = nx;
    builtZ = nz;
    builtMaterials = materialCount;
}

bool TTerrainMesh::UpdateRegion(const TTerrainGrid& grid, int materialCount, int col0, int row0, int col1, int row1,
                                TMeshChange& change) {
    materialCount = std::max(materialCount, 1);
    const int nx = grid.NumX(), nz = grid.NumZ();
    // The splices below trust the stored ranges, which only fit the grid size and material count
    // of the last Build.
    if (nx != builtX || nz != builtZ || materialCount != builtMaterials) return false;
    // Spans already in change are kept and widened, not cleared.
    change.opaque.resize(size_t(materialCount));
    change.blend.resize(size_t(materialCount));
    if (col0 > col1 || row0 > row1) return true;
    // A changed vertex moves its neighbours' normals: the cells touching
    // any of those are remade.
    const int cellC0 = std::max(col0 - 2, 0), cellC1 = std::min(col1 + 1, nx - 2);
    // A vertex in row r alters normals in rows r - 1 to r + 1, and those touch cell rows r - 2 to
    // r + 1. Row 16 gives cell rows 14 to 17, so chunk rows 0 and 1 are both remade.
    const int cellR0 = std::max(row0 - 2, 0), cellR1 = std::min(row1 + 1, nz - 2);
    if (cellC0 > cellC1 || cellR0 > cellR1) return true;
    // Has to match the number of chunks Build makes per row: 17 vertices give 15 / 16 + 1 = 1, 18
    // give 2.
    const int chunksX = (nx - 2) / kChunkCells + 1;
    ChunkLists part;
    for (int bi = cellR0 / kChunkCells; bi <= cellR1 / kChunkCells; ++bi)
        for (int bj = cellC0 / kChunkCells; bj <= cellC1 / kChunkCells; ++bj) {
            const size_t k = size_t(bi) * size_t(chunksX) + size_t(bj);
            if (k >= chunks.size()) continue;
            BuildChunk(grid, materialCount, bi * kChunkCells, bj * kChunkCells, part);
            TTerrainChunk& chunk = chunks[k];
            chunk.lo = part.lo;
            chunk.hi = part.hi;
            // The later chunks' shares of a list follow a change of length.
            auto shift = [&](auto rangeOf, int64_t delta) {
                if (delta == 0) return;
                // Goes through all later chunks, not just those in the region, because their
                // shares lie behind this one in the list.
                for (size_t n = k + 1; n < chunks.size(); ++n) {
                    TTriangleRange& r = rangeOf(chunks[n]);
                    r.first = uint32_t(int64_t(r.first) + delta);
                }
            };
            // Splice needs the old count to know how much to replace, so the count is updated only
            // afterwards. The chunk's own first stays, as nothing before it moved.
            int64_t d = Splice(lighting, chunk.lighting, part.lighting, change.lighting);
            chunk.lighting.count = Triangles(part.lighting.size());
            shift([](TTerrainChunk& c) -> TTriangleRange& { return c.lighting; }, d);
            for (size_t m = 0; m < materials.size(); ++m) {
                d = Splice(materials[m].opaque, chunk.opaque[m], part.opaque[m], change.opaque[m]);
                chunk.opaque[m].count = Triangles(part.opaque[m].size());
                shift([m](TTerrainChunk& c) -> TTriangleRange& { return c.opaque[m]; }, d);
                d = Splice(materials[m].blend, chunk.blend[m], part.blend[m], change.blend[m]);
                chunk.blend[m].count = Triangles(part.blend[m].size());
                shift([m](TTerrainChunk& c) -> TTriangleRange& { return c.blend[m]; }, d);
            }
        }
    return true;
}
