/*
 * Carries a brush stroke from the pointer to the grid. PointerRay makes a world-space ray,
 * PickVertex finds the cell it meets, Select lists the vertices the brush covers around that spot,
 * and Apply raises, lowers or paints them. No state is kept between the calls; Apply's result
 * tells the caller whether the grid was touched.
 */
#include "nodes/terrain/TTerrainSculpt.h"

#include <algorithm>
#include <cmath>

#include "engine/MathHelpers.h"

// px and py run from 0 to 1 across the view from its top left corner, so (0.5, 0.5) gives vx = vy
// = 0, straight ahead.
void TTerrainSculpt::PointerRay(float px, float py, const Matrix& projection, const Matrix& invView, Vec3& origin,
                                Vec3& direction) {
    // The pointer in view space on the plane z = 1.
    const float vx = (px * 2 - 1) / projection.m[0][0];
    const float vy = (1 - py * 2) / projection.m[1][1];
    const Vec3 dirView{vx, vy, 1};
    direction = Vec3Normalize(Vec3TransformNormal(dirView, invView));
    // The last row of the inverse view matrix is the eye's position in the world.
    origin = {invView.m[3][0], invView.m[3][1], invView.m[3][2]};
}

// Gives the first corner (lowest column and row) of the nearest cell hit. On a miss col and row
// stay as they were.
bool TTerrainSculpt::PickVertex(const TTerrainGrid& grid, const Matrix& world, const Vec3& origin,
                                const Vec3& direction, int& col, int& row) {
    // A ray with a NaN or infinity in it meets nothing.
    for (float c : {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z})
        if (!std::isfinite(c)) return false;
    // In the grid's own space a block of cells the ray passes beside is
    // left out whole; the distances along the ray stay those of the world.
    Matrix toLocal;
    // A world matrix without an inverse turns off the block test, and each triangle is then moved
    // into world space instead.
    const bool local = MatrixInverse(toLocal, world);
    const Vec3 o = local ? Vec3TransformCoord(origin, toLocal) : origin;
    // Must not be normalised: under a world scale of 2 its length halves, which is what keeps
    // distances equal to those of the world ray.
    const Vec3 d = local ? Vec3TransformNormal(direction, toLocal) : direction;
    bool hit = false;
    float nearest = 0;
    TTerrainTriangle tris[2];
    constexpr int kBlock = 16;
    for (int bi = 0; bi + 1 < grid.NumZ(); bi += kBlock)
        for (int bj = 0; bj + 1 < grid.NumX(); bj += kBlock) {
            const int iEnd = std::min(bi + kBlock, grid.NumZ() - 1), jEnd = std::min(bj + kBlock, grid.NumX() - 1);
            if (local) {
                float lo = grid.At(bj, bi).Height, hi = lo;
                for (int i = bi; i <= iEnd; ++i)
                    for (int j = bj; j <= jEnd; ++j) {
                        lo = std::min(lo, grid.At(j, i).Height);
                        hi = std::max(hi, grid.At(j, i).Height);
                    }
                // The block's box, a little larger for rounding.
                const float pad = 1e-3f * (1 + std::fabs(hi) + std::fabs(lo));
                const float bmin[3] = {std::min(grid.VertexX(bj), grid.VertexX(jEnd)) - pad, lo - pad,
                                       std::min(grid.VertexZ(bi), grid.VertexZ(iEnd)) - pad};
                const float bmax[3] = {std::max(grid.VertexX(bj), grid.VertexX(jEnd)) + pad, hi + pad,
                                       std::max(grid.VertexZ(bi), grid.VertexZ(iEnd)) + pad};
                const float po[3] = {o.x, o.y, o.z}, pd[3] = {d.x, d.y, d.z};
                // Starting at 0 leaves out boxes that lie wholly behind the origin.
                float t0 = 0, t1 = 3.4e38f;
                for (int a = 0; a < 3 && t0 <= t1; ++a) {
                    // The ray runs along this pair of faces: outside them it misses the box, and
                    // t1 = -1 ends the loop; between them they set no limit. Dividing by a
                    // near-zero component is avoided.
                    if (std::fabs(pd[a]) < 1e-20f) {
                        if (po[a] < bmin[a] || po[a] > bmax[a]) t1 = -1;
                        continue;
                    }
                    float ta = (bmin[a] - po[a]) / pd[a], tb = (bmax[a] - po[a]) / pd[a];
                    if (ta > tb) std::swap(ta, tb);
                    t0 = std::max(t0, ta);
                    t1 = std::min(t1, tb);
                }
                // A box entered beyond the nearest hit so far cannot hold a nearer one.
                if (t0 > t1 || (hit && t0 > nearest)) continue;
            }
            for (int i = bi; i < iEnd; ++i)
                for (int j = bj; j < jEnd; ++j) {
                    grid.CellTriangles(j, i, tris);
                    for (const TTerrainTriangle& t : tris) {
                        Vec3 v[3];
                        for (int k = 0; k < 3; ++k) {
                            v[k] = grid.Position(t.col[k], t.row[k]);
                            if (!local) v[k] = Vec3TransformCoord(v[k], world);
                        }
                        float dist = 0;
                        // Written as a negation so that a NaN distance is dropped as well.
                        if (!RayTriangleIntersect(o, d, v[0], v[1], v[2], &dist) || !(dist >= 0)) continue;
                        if (!hit || dist < nearest) {
                            hit = true;
                            nearest = dist;
                            col = j;
                            row = i;
                        }
                    }
                }
        }
    return hit;
}

std::vector<TBrushVertex> TTerrainSculpt::Select(const TTerrainGrid& grid, const TTerrainBrush& brush, int col,
                                                 int row) {
    std::vector<TBrushVertex> out;
    // Size 3 gives h = 1 and covers col - 1 to col + 1; an even size such as 4 reaches one further
    // back, col - 2 to col + 1.
    const int s = brush.size, h = s / 2;
    if (s <= 0 || brush.weight.size() < size_t(s) * size_t(s) || brush.paint.size() < size_t(s) * size_t(s))
        return out;
    for (int b = 0; b < s; ++b)
        for (int a = 0; a < s; ++a) {
            const int j = col - h + a, i = row - h + b;
            // Past the grid's edge the brush is cut off, so the result may hold fewer than S x S
            // vertices.
            if (!grid.Contains(j, i)) continue;
            const size_t k = size_t(b) * size_t(s) + size_t(a);
            out.push_back({j, i, brush.paint[k] == 1, brush.weight[k]});
        }
    return out;
}

bool TTerrainSculpt::Apply(TTerrainGrid& grid, const std::vector<TBrushVertex>& selection, TTerrainEditMode mode,
                           float dt, int material, int materialCount) {
    bool changed = false;
    for (const TBrushVertex& v : selection) {
        if (!grid.Contains(v.col, v.row)) continue;
        TLandCell& c = grid.At(v.col, v.row);
        switch (mode) {
            case TEM_Raise:
            case TEM_Lower: {
                // Scaled by the elapsed time, so a stroke's effect follows how long it lasts
                // rather than how many calls it takes.
                const float step = dt * kRate * v.weight;
                c.Height = TTerrainGrid::SaneHeight(mode == TEM_Raise ? c.Height + step : c.Height - step);
                changed = true;
                break;
            }
            case TEM_Paint:
                // Material 0 cannot be painted: only 1 to materialCount - 1 are accepted.
                if (v.paint && materialCount > 1 && material >= 1 && material < materialCount) {
                    // Compared before the assignment, so painting a vertex with the material it
                    // already has does not count as a change.
                    changed = changed || c.TextIndex != material;
                    c.TextIndex = material;
                }
                break;
            default:
                break;
        }
    }
    return changed;
}
