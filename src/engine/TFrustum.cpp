#include "engine/TFrustum.h"

#include <cmath>

TFrustum::TFrustum() = default;

TFrustum::TFrustum(const Matrix& vp) {
    // A point p is shown when its clip coordinates (p, 1) * vp satisfy
    // -w <= x <= w, -w <= y <= w, 0 <= z <= w; each inequality is a plane
    // made of the matrix's columns.
    auto column = [&](int c) { return Plane{vp.m[0][c], vp.m[1][c], vp.m[2][c], vp.m[3][c]}; };
    auto sum = [](const Plane& p, const Plane& q, float s) {
        return Plane{p.a + s * q.a, p.b + s * q.b, p.c + s * q.c, p.d + s * q.d};
    };
    const Plane x = column(0), y = column(1), z = column(2), w = column(3);
    planes[0] = sum(w, x, 1);   // left
    planes[1] = sum(w, x, -1);  // right
    planes[2] = sum(w, y, 1);   // bottom
    planes[3] = sum(w, y, -1);  // top
    planes[4] = z;              // near
    planes[5] = sum(w, z, -1);  // far
    for (Plane& p : planes) {
        const float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
        // A degenerate plane (a broken matrix) must not hide anything.
        if (!(len > 0) || !std::isfinite(len) || !std::isfinite(p.d)) {
            p = Plane{};
            continue;
        }
        p = {p.a / len, p.b / len, p.c / len, p.d / len};
    }
}

TFrustum::Side TFrustum::Classify(const TBox& box) const {
    Side side = Side::Inside;
    for (const Plane& p : planes) {
        // The corner furthest along the plane's normal, and the nearest.
        const float far = p.a * (p.a >= 0 ? box.max.x : box.min.x) + p.b * (p.b >= 0 ? box.max.y : box.min.y) +
                          p.c * (p.c >= 0 ? box.max.z : box.min.z) + p.d;
        if (far < 0) return Side::Outside;
        const float near = p.a * (p.a >= 0 ? box.min.x : box.max.x) + p.b * (p.b >= 0 ? box.min.y : box.max.y) +
                           p.c * (p.c >= 0 ? box.min.z : box.max.z) + p.d;
        if (near < 0) side = Side::Partly;
    }
    return side;
}
