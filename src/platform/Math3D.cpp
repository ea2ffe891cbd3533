/*
 * Builds and applies 4 x 4 transforms, and does the vector, quaternion and plane arithmetic around
 * them. The functions keep no state and hand back new values; builders start from a default
 * Matrix, which is the identity, and write just the elements that differ. Points, directions and
 * planes all pass through Vec4Transform, told apart by what goes in the fourth component.
 * Rotations can go from quaternion to matrix and back, and MatrixDecompose strips the scale before
 * taking that way back.
 */
#include "platform/Math3D.h"

#include <cmath>


Matrix Matrix::operator*(const Matrix& o) const { return MatrixMultiply(*this, o); }

// Exact comparison with no tolerance: matrices that differ by rounding are unequal, and so is one
// holding a NaN, even against itself.
bool Matrix::operator==(const Matrix& o) const {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c]) return false;
    return true;
}

float Vec3Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Vec3Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Vec3Length(const Vec3& v) { return std::sqrt(Vec3Dot(v, v)); }

// Only an exact zero length is caught, to avoid the division; tiny vectors are still scaled up to
// unit length.
Vec3 Vec3Normalize(const Vec3& v) {
    float len = Vec3Length(v);
    if (len == 0.0f) return {0, 0, 0};
    return v * (1.0f / len);
}

// t is not clamped, so values outside 0..1 extrapolate beyond a or b.
Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// Each result component is v dotted with one column of m. The w of v scales row 3, so w = 1 adds
// the translation and w = 0 drops it.
Vec4 Vec4Transform(const Vec4& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m) {
    Vec4 r = Vec4Transform({v.x, v.y, v.z, 1.0f}, m);
    // A w of zero has no finite point, so the result becomes (0, 0, 0) instead of infinities.
    float inv = r.w != 0.0f ? 1.0f / r.w : 0.0f;
    return {r.x * inv, r.y * inv, r.z * inv};
}

Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m) {
    Vec4 r = Vec4Transform({v.x, v.y, v.z, 0.0f}, m);
    return {r.x, r.y, r.z};
}

// With row vectors the product applies a first, then b. The result is gathered in a local, so a
// caller may assign it to either operand.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                        a.m[i][3] * b.m[3][j];
    return r;
}

Matrix MatrixTranspose(const Matrix& m) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
    return r;
}

bool MatrixInverse(Matrix& out, const Matrix& mat, float* determinant) {
    // Cofactor expansion on the flattened matrix.
    const float* m = &mat.m[0][0];
    // Holds the transposed cofactors, not yet divided by the determinant. Element [r][c] sits at
    // index 4 * r + c. Filling this array first lets out and mat be the same matrix.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Row 0 of the matrix times column 0 of the cofactor array gives the determinant without
    // further products.
    float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Stored before the singular test, so the caller gets the zero as well.
    if (determinant) *determinant = det;
    if (det == 0.0f) return false;
    float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) (&out.m[0][0])[i] = inv[i] * invDet;
    return true;
}

Matrix MatrixTranslation(float x, float y, float z) {
    Matrix r;
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Matrix MatrixScaling(float x, float y, float z) {
    Matrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// A positive angle turns +y towards +z; likewise Y turns +z towards +x, and Z turns +x towards +y.
// At 90 degrees row 1 is about (0, 0, 1), which is where the y axis lands.
Matrix MatrixRotationX(float a) {
    Matrix r;
    float c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationY(float a) {
    Matrix r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Matrix MatrixRotationZ(float a) {
    Matrix r;
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Matrix MatrixRotationAxis(const Vec3& axis, float a) {
    Vec3 v = Vec3Normalize(axis);
    float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    Matrix r;
    r.m[0][0] = t * v.x * v.x + c;
    r.m[0][1] = t * v.x * v.y + s * v.z;
    r.m[0][2] = t * v.x * v.z - s * v.y;
    r.m[1][0] = t * v.x * v.y - s * v.z;
    r.m[1][1] = t * v.y * v.y + c;
    r.m[1][2] = t * v.y * v.z + s * v.x;
    r.m[2][0] = t * v.x * v.z + s * v.y;
    r.m[2][1] = t * v.y * v.z - s * v.x;
    r.m[2][2] = t * v.z * v.z + c;
    return r;
}

// Expects a unit quaternion; any other length puts scale and skew into the matrix. Normalise first
// if in doubt.
Matrix MatrixRotationQuaternion(const Quat& q) {
    Matrix r;
    r.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    r.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    r.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    r.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    r.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    r.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    r.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return r;
}

Quat QuaternionNormalize(const Quat& q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion has no direction to keep, so it becomes the identity rotation.
    if (len == 0.0f) return {0, 0, 0, 1};
    float inv = 1.0f / len;
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// Needs unit, perpendicular rows, because the formulas read the diagonal as pure rotation. Each
// branch first finds a component that is surely large, with s four times its value, then divides
// by s to get the others. A half turn about x has diagonal (1, -1, -1) and trace -1, so the second
// branch runs: s = 4, x = 1, and w comes out 0 instead of being a divisor.
Quat QuaternionRotationMatrix(const Matrix& mat) {
    const auto& m = mat.m;
    Quat q;
    float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = 0.25f * s;
        q.x = (m[1][2] - m[2][1]) / s;
        q.y = (m[2][0] - m[0][2]) / s;
        q.z = (m[0][1] - m[1][0]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
        q.w = (m[1][2] - m[2][1]) / s;
        q.x = 0.25f * s;
        q.y = (m[1][0] + m[0][1]) / s;
        q.z = (m[2][0] + m[0][2]) / s;
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
        q.w = (m[2][0] - m[0][2]) / s;
        q.x = (m[1][0] + m[0][1]) / s;
        q.y = 0.25f * s;
        q.z = (m[2][1] + m[1][2]) / s;
    } else {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
        q.w = (m[0][1] - m[1][0]) / s;
        q.x = (m[2][0] + m[0][2]) / s;
        q.y = (m[2][1] + m[1][2]) / s;
        q.z = 0.25f * s;
    }
    // Takes out the rounding error left by the square root and divisions.
    return QuaternionNormalize(q);
}

// Scale is the length of each of the first three rows. When one is zero, translation and scale
// have already been written but rotation keeps its old value.
bool MatrixDecompose(Vec3& scale, Quat& rotation, Vec3& translation, const Matrix& m) {
    translation = {m.m[3][0], m.m[3][1], m.m[3][2]};
    Vec3 rows[3];
    float s[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = {m.m[i][0], m.m[i][1], m.m[i][2]};
        s[i] = Vec3Length(rows[i]);
    }
    scale = {s[0], s[1], s[2]};
    if (s[0] == 0.0f || s[1] == 0.0f || s[2] == 0.0f) return false;
    // Dividing each row by its length leaves the unit rows that QuaternionRotationMatrix needs.
    Matrix r;
    for (int i = 0; i < 3; ++i) {
        r.m[i][0] = rows[i].x / s[i];
        r.m[i][1] = rows[i].y / s[i];
        r.m[i][2] = rows[i].z / s[i];
    }
    rotation = QuaternionRotationMatrix(r);
    return true;
}

// Rows 0 to 2 mirror directions and row 3 carries the offset from d. For the plane y = 2, that is
// (0, 1, 0, -2), [1][1] is -1 and [3][1] is 4, so y = 5 maps to -5 + 4 = -1. A plane with a zero
// normal gives the identity.
Matrix MatrixReflect(const Plane& plane) {
    Plane p = PlaneNormalize(plane);
    Matrix r;
    const float n[4] = {p.a, p.b, p.c, p.d};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = (i == j ? 1.0f : 0.0f) - 2.0f * n[i] * n[j];
    return r;
}

// The camera axes go into the columns, which makes the 3 x 3 part the inverse of the camera's own
// rotation; row 3 then moves eye to the origin. The up vector must not be parallel to the view
// direction, or the cross product vanishes and x and y become zero.
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up) {
    Vec3 z = Vec3Normalize(at - eye);
    Vec3 x = Vec3Normalize(Vec3Cross(up, z));
    // Already of unit length, since z and x are perpendicular unit vectors.
    Vec3 y = Vec3Cross(z, x);
    Matrix r;
    r.m[0][0] = x.x; r.m[0][1] = y.x; r.m[0][2] = z.x;
    r.m[1][0] = x.y; r.m[1][1] = y.y; r.m[1][2] = z.y;
    r.m[2][0] = x.z; r.m[2][1] = y.z; r.m[2][2] = z.z;
    r.m[3][0] = -Vec3Dot(x, eye);
    r.m[3][1] = -Vec3Dot(y, eye);
    r.m[3][2] = -Vec3Dot(z, eye);
    return r;
}

// Needs zn and zf to differ and aspect to be non-zero. A 90 degree fovY with aspect 2 gives ys = 1
// and xs = 0.5.
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    float ys = 1.0f / std::tan(fovY * 0.5f);
    float xs = ys / aspect;
    Matrix r;
    r.m[0][0] = xs;
    r.m[1][1] = ys;
    r.m[2][2] = zf / (zf - zn);
    // Copies view z into w, so the later divide shrinks distant points. At z = zn the depth is 0;
    // at z = zf it is zf / zf = 1.
    r.m[2][3] = 1.0f;
    r.m[3][2] = -zn * zf / (zf - zn);
    // Clears the identity's 1, which would otherwise add to w.
    r.m[3][3] = 0.0f;
    return r;
}

// Maps l..rt and b..t to -1..1 and zn..zf to 0..1, so no pair may be equal. With l = 0 and rt =
// 800, x = 200 becomes 0.5 - 1 = -0.5.
Matrix MatrixOrthoOffCenterLH(float l, float rt, float b, float t, float zn, float zf) {
    Matrix r;
    r.m[0][0] = 2.0f / (rt - l);
    r.m[1][1] = 2.0f / (t - b);
    r.m[2][2] = 1.0f / (zf - zn);
    r.m[3][0] = (l + rt) / (l - rt);
    r.m[3][1] = (t + b) / (b - t);
    r.m[3][2] = zn / (zn - zf);
    return r;
}

// Both inputs should be unit quaternions, as their dot product is taken as the cosine of the angle
// between them.
Quat QuaternionSlerp(const Quat& a, const Quat& b, float t) {
    float cosom = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    Quat e = b;
    if (cosom < 0.0f) {  // take the short way round
        cosom = -cosom;
        // Negating all four components leaves the rotation the same.
        e = {-b.x, -b.y, -b.z, -b.w};
    }
    float k0, k1;
    // This branch also takes cosines that rounding has pushed above 1, which acos could not
    // handle.
    if (cosom > 0.9999f) {  // nearly equal: linear blend avoids dividing by ~0
        k0 = 1.0f - t;
        k1 = t;
    } else {
        float omega = std::acos(cosom);
        float sinom = std::sin(omega);
        k0 = std::sin((1.0f - t) * omega) / sinom;
        k1 = std::sin(t * omega) / sinom;
    }
    return {k0 * a.x + k1 * e.x, k0 * a.y + k1 * e.y, k0 * a.z + k1 * e.z, k0 * a.w + k1 * e.w};
}

Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal) {
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

// Scales d with the normal, so the plane stays in place and PlaneDotCoord then returns a signed
// distance: (0, 2, 0, -4) becomes (0, 1, 0, -2).
Plane PlaneNormalize(const Plane& p) {
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (len == 0.0f) return {0, 0, 0, 0};
    float inv = 1.0f / len;
    return {p.a * inv, p.b * inv, p.c * inv, p.d * inv};
}

float PlaneDotCoord(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }

// Treats p0 and p1 as points on an endless line, so the hit may lie outside them. The plane need
// not be normalised, as its scale cancels in the division.
bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& p0, const Vec3& p1) {
    Vec3 n{p.a, p.b, p.c};
    Vec3 dir = p1 - p0;
    float dot = Vec3Dot(n, dir);
    if (dot == 0.0f) return false;
    // This t has the opposite sign to the usual parameter, hence the subtraction below. For y = 2
    // with p0.y = 5 and p1.y = 1, t = 3 / -4 = -0.75 and y = 5 - 3 = 2.
    float t = (p.d + Vec3Dot(n, p0)) / dot;
    out = p0 - dir * t;
    return true;
}

// The result is not renormalised, so a scaling matrix changes the normal's length.
Plane PlaneTransform(const Plane& p, const Matrix& m) {
    Vec4 r = Vec4Transform({p.a, p.b, p.c, p.d}, m);
    return {r.x, r.y, r.z, r.w};
}

