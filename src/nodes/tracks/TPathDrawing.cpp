/*
 * Turns a path into one list of coloured lines and draws it, then draws the points as spheres on
 * top of that data. The line vertices are gathered in memory, copied into the caller's pool buffer
 * and drawn in world space. The spheres do not depend on the buffer, so a path without segments,
 * or a failed buffer creation, still shows its points.
 */
#include "nodes/tracks/TPathDrawing.h"

#include <vector>

#include "engine/render/TRenderDevice.h"
#include "nodes/tracks/TPath.h"

namespace {
// The layout of the pool's static vertices: position, normal, colour, texture coordinate.
struct LineVertex {
    Vec3 position;
    Vec3 normal;
    uint32_t colour;
    float u, v;
};
// The vertices are copied whole into the locked buffer, so size and field order must match the
// pool's layout: 12 + 12 + 4 + 8 bytes.
static_assert(sizeof(LineVertex) == 36, "static vertex layout is 36 bytes");

// A handle whose key computes it automatically is not the author's to move,
// so it is not shown.
template <class Point>
bool HandleHidden(const TPath<Point>& path, int i) {
    // For handles only: point 4 belongs to key 3 and point 5 to key 6. A handle whose key lies
    // outside the path counts as visible.
    const int key = i % 3 == 1 ? i - 1 : i + 1;
    return key >= 0 && key < path.pointCount && PointAutoTangent(path.points[key]);
}
}  // namespace

template <class Point>
void DrawPathForEditor(const TPath<Point>& path, TBufferRef& lines, int selectedPoint, int selectedTarget) {
    if (path.segmentCount > 0) {
        std::vector<LineVertex> v;
        // Each segment adds 25 curve lines, 2 handle lines and 2 target lines, 29 in all or 58
        // vertices. A line with nothing to show is added with zero length, which keeps that number
        // fixed.
        v.reserve(size_t(path.segmentCount) * kPathLineVertices);
        auto add = [&](const Vec3& a, const Vec3& b, uint32_t colour) {
            v.push_back({a, {0, 1, 0}, colour, 0, 0});
            v.push_back({b, {0, 1, 0}, colour, 0, 0});
        };
        for (int s = 0; s < path.segmentCount; ++s) {
            for (int j = 0; j < kPathCurveLines; ++j)
                add(path.Curve(s, 1 - float(j) / kPathCurveLines), path.Curve(s, 1 - float(j + 1) / kPathCurveLines),
                    kPathCurveColour);
            const Vec3 p0 = TPath<Point>::Pos(path.points[3 * s]), p3 = TPath<Point>::Pos(path.points[3 * s + 3]);
            add(p0, HandleHidden(path, 3 * s + 1) ? p0 : TPath<Point>::Pos(path.points[3 * s + 1]),
                kPathHandleLineColour);
            add(p3, HandleHidden(path, 3 * s + 2) ? p3 : TPath<Point>::Pos(path.points[3 * s + 2]),
                kPathHandleLineColour);
            for (const int key : {3 * s, 3 * s + 3}) {
                const Vec3 k = TPath<Point>::Pos(path.points[key]);
                Vec3 target = k;
                // PointTarget leaves target alone when the key has none, so the line collapses
                // onto the key.
                PointTarget(path.points[key], target);
                add(k, target, kPathTargetLineColour);
            }
        }
        const uint32_t count = uint32_t(v.size());
        if (g_Buffers.CreateVertexBuffer(lines, VF_Static, count) >= 0) {
            if (void* p = g_Buffers.Lock(lines)) {
                std::copy(v.begin(), v.end(), static_cast<LineVertex*>(p));
                g_Buffers.Unlock(lines);
            }
            const Matrix saved = g_Device.GetWorld();
            // Path points are already world coordinates, so the world matrix must be identity
            // here; the caller's matrix is put back after the draw.
            g_Device.SetWorld(Matrix());
            g_Device.SetTexture(0, nullptr);
            g_Device.SetRenderState(D3DRS_LIGHTING, 0);
            g_Buffers.Bind(0, lines);
            g_Device.DrawPrimitive(D3DPT_LINELIST, 0, count / 2);
            g_Device.SetWorld(saved);
        }
    }
    // A looped path's last point is point 0 again.
    const int shown = path.loped && path.pointCount > 1 ? path.pointCount - 1 : path.pointCount;
    for (int i = 0; i < shown; ++i) {
        const Point& p = path.points[i];
        const bool key = i % 3 == 0;
        if (!key && HandleHidden(path, i)) continue;
        // Selection wins over the role colours, for keys and handles alike.
        const uint32_t colour = i == selectedPoint ? kPathSelectedColour : key ? kPathKeyColour : kPathHandleColour;
        g_Device.DrawSphere(p.x, p.y, p.z, kPathPointRadius, colour);
        Vec3 target;
        if (key && PointTarget(p, target))
            g_Device.DrawSphere(target.x, target.y, target.z, kPathPointRadius,
                                i == selectedTarget ? kPathSelectedColour : kPathTargetColour);
    }
}

// The template body lives here, so a further point type needs its own instantiation to link.
template void DrawPathForEditor(const TPath<TTrackPoint>&, TBufferRef&, int, int);
template void DrawPathForEditor(const TPath<TCameraPoint>&, TBufferRef&, int, int);
