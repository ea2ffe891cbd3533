/*
 * Builds matrices and answers geometric queries for row vectors, with translations in row 3. The
 * functions share no mutable state: CubeFaceView goes through LookAtMatrix, EulerToMatrix
 * multiplies the three axis matrices, and the others work alone. LookAtMatrix and
 * RayTriangleIntersect report failure by returning false and leave their outputs untouched then.
 */
#include "engine/MathHelpers.h"

#include <algorithm>
#include <cmath>

namespace {
// The axis matrices of EulerToMatrix (rotation of column vectors written
// row-major, as the stored scene data expects).
Matrix AxisX(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    // Only the four cells of the turning plane are written; the others rely on a new Matrix being
    // the identity.
    Matrix m;
    m.m[1][1] = c;
    m.m[1][2] = -s;
    m.m[2][1] = s;
    m.m[2][2] = c;
    return m;
}
Matrix AxisY(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Matrix m;
    m.m[0][0] = c;
    m.m[0][2] = s;
    m.m[2][0] = -s;
    m.m[2][2] = c;
    return m;
}
Matrix AxisZ(float deg) {
    float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    Matrix m;
    m.m[0][0] = c;
    m.m[0][1] = -s;
    m.m[1][0] = s;
    m.m[1][1] = c;
    return m;
}

constexpr float kTiny = 1e-6f;
}  // namespace

Matrix EulerToMatrix(float ax, float ay, float az, int order) {
    Matrix x = AxisX(ax), y = AxisY(ay), z = AxisZ(az);
    switch (order) {
        case 0: return x * y * z;
        case 1: return x * z * y;
        case 2: return y * x * z;
        case 3: return y * z * x;
        case 4: return z * x * y;
        case 5: return z * y * x;
        default: return Matrix();
    }
}

Vec3 BezierPoint(float t, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    // The weights add up to 1; at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
    float u = 1.0f - t;
    return p0 * (t * t * t) + p1 * (3.0f * t * t * u) + p2 * (3.0f * t * u * u) + p3 * (u * u * u);
}

bool LookAtMatrix(Matrix& out, const Vec3& eye, const Vec3& target, const Vec3& up) {
    Vec3 z = target - eye;
    float len = Vec3Length(z);
    if (len < kTiny) return false;
    z *= 1.0f / len;

    // Removes the part of v along z, which is right only because z already has length 1. Looking
    // along (0, 1, 0) with that same up leaves zero, as does the first fallback; (0, 0, 1) then
    // gives x = (-1, 0, 0).
    auto orthogonal = [&](const Vec3& v) { return v - z * Vec3Dot(v, z); };
    Vec3 y = orthogonal(up);
    if (Vec3Length(y) < kTiny) y = orthogonal({0, 1, 0});
    if (Vec3Length(y) < kTiny) y = orthogonal({0, 0, 1});
    if (Vec3Length(y) < kTiny) return false;
    y = Vec3Normalize(y);
    Vec3 x = Vec3Cross(y, z);

    Matrix r;
    r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
    r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
    r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
    // Row 3 cancels the eye's component along each axis, so the eye itself maps to the origin.
    r.m[3][0] = -Vec3Dot(x, eye);
    r.m[3][1] = -Vec3Dot(y, eye);
    r.m[3][2] = -Vec3Dot(z, eye);
    out = r;
    return true;
}

bool RayTriangleIntersect(const Vec3& origin, const Vec3& dir, const Vec3& v0, const Vec3& v1, const Vec3& v2,
                          float* distance) {
    Vec3 e1 = v1 - v0, e2 = v2 - v0;
    Vec3 p = Vec3Cross(dir, e2);
    float det = Vec3Dot(e1, p);
    // Near zero, the ray is parallel to the triangle or the triangle has no area, and the division
    // below would blow up. Both signs pass, hence two-sided.
    if (det > -0.0001f && det < 0.0001f) return false;
    float inv = 1.0f / det;
    Vec3 t = origin - v0;
    float u = Vec3Dot(t, p) * inv;
    if (u < 0.0f || u > 1.0f) return false;
    Vec3 q = Vec3Cross(t, e1);
    float v = Vec3Dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return false;
    // Counted in lengths of dir; a triangle behind the origin also hits, with a negative distance.
    if (distance) *distance = Vec3Dot(e2, q) * inv;
    return true;
}

TBox TransformBox(const TBox& box, const Matrix& m) {
    TBox out;
    for (int i = 0; i < 8; ++i) {
        // Bits 0, 1 and 2 of i choose max for x, y and z: i = 5 gives max.x, min.y, max.z.
        Vec3 corner{(i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                    (i & 4) ? box.max.z : box.min.z};
        Vec3 p = Vec3TransformCoord(corner, m);
        // The first corner replaces the default extent of -0.5 to 0.5, which would otherwise be
        // merged into the result.
        if (i == 0) {
            out.min = out.max = p;
            continue;
        }
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y), std::min(out.min.z, p.z)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y), std::max(out.max.z, p.z)};
    }
    return out;
}

Matrix BillboardBasis(const Matrix& inverseView) {
    Matrix b = inverseView;
    b.m[3][0] = b.m[3][1] = b.m[3][2] = 0;
    const Vec3 x{b.m[0][0], b.m[0][1], b.m[0][2]}, y{b.m[1][0], b.m[1][1], b.m[1][2]},
        z{b.m[2][0], b.m[2][1], b.m[2][2]};
    // A negative triple product means the three axes are mirrored; negating one row makes it
    // positive again.
    if (Vec3Dot(Vec3Cross(x, y), z) < 0)
        for (int c = 0; c < 3; ++c) b.m[0][c] = -b.m[0][c];
    return b;
}

Matrix CubeFaceView(int face, const Vec3& position) {
    static const Vec3 kDirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    face = std::clamp(face, 0, 5);
    Vec3 up{0, 1, 0};
    // (0, 1, 0) is parallel to these two views, and LookAtMatrix's own fallback would use (0, 0,
    // 1) for both.
    if (face == 2) up = {0, 0, -1};
    if (face == 3) up = {0, 0, 1};
    Matrix view;
    LookAtMatrix(view, position, position + kDirs[face], up);
    return view;
}

Matrix PlacementMatrix(const Quat& q, const Vec3& p) {
    Matrix m = MatrixRotationQuaternion(q);
    m.m[3][0] = p.x;
    m.m[3][1] = p.y;
    m.m[3][2] = p.z;
    return m;
}
