// Geometry helpers shared by the node types, the editor and the hosts.
// Angles in degrees; matrices in the row-vector, left-handed convention.
// Depends on the platform math module.
#pragma once

#include "platform/Math3D.h"

// Axis-aligned box.
struct TBox {
    Vec3 min{-0.5f, -0.5f, -0.5f};
    Vec3 max{0.5f, 0.5f, 0.5f};
};

// Rotation from three angles in degrees. The order picks the product:
// 0 X*Y*Z, 1 X*Z*Y, 2 Y*X*Z, 3 Y*Z*X, 4 Z*X*Y, 5 Z*Y*X. An order outside
// 0..5 gives the identity.
Matrix EulerToMatrix(float ax, float ay, float az, int order);

// Cubic Bezier point: t = 1 gives p0, t = 0 gives p3.
Vec3 BezierPoint(float t, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3);

// Left-handed look-at view. Falls back to other up vectors when up is
// parallel to the view direction; false when no view can be built (eye and
// target coincide), out unchanged then.
bool LookAtMatrix(Matrix& out, const Vec3& eye, const Vec3& target, const Vec3& up);

// Two-sided Moller-Trumbore test; distance along dir when hit.
bool RayTriangleIntersect(const Vec3& origin, const Vec3& dir, const Vec3& v0, const Vec3& v1, const Vec3& v2,
                          float* distance);

// Box spanning the eight transformed corners.
TBox TransformBox(const TBox& box, const Matrix& m);

// View for one cube-map face (0..5 = +X, -X, +Y, -Y, +Z, -Z) from a position.
Matrix CubeFaceView(int face, const Vec3& position);

// The turn that makes a sprite in the XY plane face the camera: the
// inverse view without its translation. Under a mirrored view (a
// reflection) the X axis is turned round as well, so the sprite's winding
// is mirrored like the rest of the reflected scene and survives the
// mirrored culling.
Matrix BillboardBasis(const Matrix& inverseView);

// Rotation matrix of q with p as translation: how bones, attachment points
// and sampled poses are placed.
Matrix PlacementMatrix(const Quat& q, const Vec3& p);
