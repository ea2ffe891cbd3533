#include "nodes/terrain/TTerrainSculpt.h"

#include <cmath>

#include "engine/MathHelpers.h"

void TTerrainSculpt::PointerRay(float px, float py, const Matrix& projection, const Matrix& invView, Vec3& origin,
                                Vec3& direction) {
    // The pointer in view space on the plane z = 1.
    const float vx = (px * 2 - 1) / projection.m[0][0];
    const float vy = (1 - py * 2) / projection.m[1][1];
    const Vec3 dirView{vx, vy, 1};
    direction = Vec3Normalize(Vec3TransformNormal(dirView, invView));
    origin = {invView.m[3][0], invView.m[3][1], invView.m[3][2]};
}

bool TTerrainSculpt::PickVertex(const TTerrainGrid& grid, const Matrix& world, const Vec3& origin,
                                const Vec3& direction, int& col, int& row) {
    // A ray with a NaN or infinity in it meets nothing.
    for (float c : {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z})
        if (!std::isfinite(c)) return false;
    bool hit = false;
    float nearest = 0;
    TTerrainTriangle tris[2];
    for (int i = 0; i + 1 < grid.NumZ(); ++i)
        for (int j = 0; j + 1 < grid.NumX(); ++j) {
            grid.CellTriangles(j, i, tris);
            for (const TTerrainTriangle& t : tris) {
                Vec3 v[3];
                for (int k = 0; k < 3; ++k) v[k] = Vec3TransformCoord(grid.Position(t.col[k], t.row[k]), world);
                float d = 0;
                if (!RayTriangleIntersect(origin, direction, v[0], v[1], v[2], &d) || !(d >= 0)) continue;
                if (!hit || d < nearest) {
                    hit = true;
                    nearest = d;
                    col = j;
                    row = i;
                }
            }
        }
    return hit;
}

std::vector<TBrushVertex> TTerrainSculpt::Select(const TTerrainGrid& grid, const TTerrainBrush& brush, int col,
                                                 int row) {
    std::vector<TBrushVertex> out;
    const int s = brush.size, h = s / 2;
    if (s <= 0 || brush.weight.size() < size_t(s) * size_t(s) || brush.paint.size() < size_t(s) * size_t(s))
        return out;
    for (int b = 0; b < s; ++b)
        for (int a = 0; a < s; ++a) {
            const int j = col - h + a, i = row - h + b;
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
                const float step = dt * kRate * v.weight;
                c.Height = TTerrainGrid::SaneHeight(mode == TEM_Raise ? c.Height + step : c.Height - step);
                changed = true;
                break;
            }
            case TEM_Paint:
                if (v.paint && materialCount > 1 && material >= 1 && material < materialCount) {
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
