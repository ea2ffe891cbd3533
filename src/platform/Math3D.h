// Small 3-D math module with the conventions the engine is written in:
// row vectors (v x World x View x Projection), left-handed space, clip-space
// depth 0..1. Matrices are stored row-major, m[row][column], so that the
// translation sits in row 3 (the scene file's m41..m43).
// Depends on nothing but the standard library.
#pragma once


constexpr float kDegToRad = 0.017453292f;

struct Vec2 {
    float x = 0, y = 0;
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
    Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vec3 operator-() const { return {-x, -y, -z}; }
    Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vec3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
};
inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

// Plane a*x + b*y + c*z + d = 0.
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix Identity() { return Matrix(); }
    float& operator()(int row, int col) { return m[row][col]; }
    float operator()(int row, int col) const { return m[row][col]; }
    Matrix operator*(const Matrix& o) const;
    bool operator==(const Matrix& o) const;
};

float Vec3Dot(const Vec3& a, const Vec3& b);
Vec3 Vec3Cross(const Vec3& a, const Vec3& b);
float Vec3Length(const Vec3& v);
// A zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);
Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t);
// Point transform with the divide by w.
Vec3 Vec3TransformCoord(const Vec3& v, const Matrix& m);
// Direction transform: the translation row is ignored.
Vec3 Vec3TransformNormal(const Vec3& v, const Matrix& m);
Vec4 Vec4Transform(const Vec4& v, const Matrix& m);

Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
// Returns false (and leaves out untouched) for a singular matrix.
bool MatrixInverse(Matrix& out, const Matrix& m, float* determinant = nullptr);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float x, float y, float z);
Matrix MatrixRotationX(float radians);
Matrix MatrixRotationY(float radians);
Matrix MatrixRotationZ(float radians);
Matrix MatrixRotationAxis(const Vec3& axis, float radians);
Matrix MatrixRotationQuaternion(const Quat& q);
// Splits into scale, rotation and translation; false when a scale is zero.
bool MatrixDecompose(Vec3& scale, Quat& rotation, Vec3& translation, const Matrix& m);
// Reflection about a plane (normalised first).
Matrix MatrixReflect(const Plane& p);
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zn, float zf);
Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf);

Quat QuaternionNormalize(const Quat& q);
Quat QuaternionRotationMatrix(const Matrix& m);
// Shortest-arc spherical interpolation.
Quat QuaternionSlerp(const Quat& a, const Quat& b, float t);

Plane PlaneFromPointNormal(const Vec3& point, const Vec3& normal);
Plane PlaneNormalize(const Plane& p);
float PlaneDotCoord(const Plane& p, const Vec3& v);
// Intersection of the segment line p0->p1 with the plane; false when parallel.
bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& p0, const Vec3& p1);
// Transforms a plane by a matrix that must be the inverse transpose of the
// point transform (the usual convention).
Plane PlaneTransform(const Plane& p, const Matrix& inverseTranspose);

