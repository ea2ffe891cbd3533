/*
 * Checks the matrix, curve, ray and box helpers and the camera against results worked out by hand.
 * Most tests pass simple points through a function or its matrix and compare coordinates within a
 * small tolerance, which absorbs rounding in sines and cosines. Degenerate input is covered too,
 * such as a view straight along the up vector or an eye placed on its target.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/MathHelpers.h"
#include "engine/TCamera.h"

namespace {
void ExpectVecNear(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(MathHelpers, EulerOrdersMultiplyTheAxisMatrices) {
    // With 90 degrees about every axis the six orders give six different
    // matrices; check each against the product written out by hand.
    const float a = 90.0f;
    Matrix x = EulerToMatrix(a, 0, 0, 0), y = EulerToMatrix(0, a, 0, 0), z = EulerToMatrix(0, 0, a, 0);
    EXPECT_NEAR(x.m[1][2], -1.0f, 1e-6f);  // m23 = -sin
    EXPECT_NEAR(y.m[0][2], 1.0f, 1e-6f);   // m13 = sin
    EXPECT_NEAR(z.m[0][1], -1.0f, 1e-6f);  // m12 = -sin
    // The order number is the index here, and the factors multiply from left to right, so 0 is x *
    // y * z and 5 is z * y * x.
    const Matrix expected[6] = {x * y * z, x * z * y, y * x * z, y * z * x, z * x * y, z * y * x};
    for (int order = 0; order < 6; ++order) {
        Matrix m = EulerToMatrix(a, a, a, order);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], expected[order].m[r][c], 1e-5f) << order;
    }
    EXPECT_FALSE(expected[0] == expected[5]);
    // An order outside 0 to 5 gives a default Matrix, whatever the angles.
    EXPECT_TRUE(EulerToMatrix(10, 20, 30, 9) == Matrix());
}

TEST(MathHelpers, BezierEndsAndMiddle) {
    Vec3 p0{0, 0, 0}, p1{1, 2, 0}, p2{3, 2, 0}, p3{4, 0, 0};
    // The parameter runs backwards: 1 is the start p0 and 0 the end p3. At 0.5 the weights are
    // 1/8, 3/8, 3/8, 1/8, so x = (0 + 3 + 9 + 4) / 8 = 2 and y = (6 + 6) / 8 = 1.5.
    ExpectVecNear(BezierPoint(1, p0, p1, p2, p3), p0);
    ExpectVecNear(BezierPoint(0, p0, p1, p2, p3), p3);
    ExpectVecNear(BezierPoint(0.5f, p0, p1, p2, p3), {2, 1.5f, 0});
}

TEST(MathHelpers, LookAtBuildsLeftHandedViewWithFallbacks) {
    Matrix v;
    ASSERT_TRUE(LookAtMatrix(v, {0, 0, -5}, {0, 0, 0}, {0, 1, 0}));
    ExpectVecNear(Vec3TransformCoord({0, 0, 0}, v), {0, 0, 5});  // target ahead on +z
    ExpectVecNear(Vec3TransformCoord({1, 0, -5}, v), {1, 0, 0}); // +x stays right
    ExpectVecNear(Vec3TransformCoord({0, 1, -5}, v), {0, 1, 0});

    // Looking straight up with up = (0, 1, 0): falls back to (0, 0, 1).
    ASSERT_TRUE(LookAtMatrix(v, {0, 0, 0}, {0, 3, 0}, {0, 1, 0}));
    ExpectVecNear(Vec3TransformCoord({0, 3, 0}, v), {0, 0, 3});
    ExpectVecNear(Vec3TransformNormal({0, 0, 1}, v), {0, 1, 0});

    // Eye and target coincide, so there is no direction to look in. The recognisable translation
    // shows that the failed call left the output alone.
    Matrix untouched = MatrixTranslation(1, 2, 3);
    EXPECT_FALSE(LookAtMatrix(untouched, {1, 1, 1}, {1, 1, 1}, {0, 1, 0}));
    EXPECT_EQ(untouched.m[3][0], 1.0f);
}

TEST(MathHelpers, RayTriangleHitsBothSides) {
    Vec3 v0{-1, -1, 5}, v1{1, -1, 5}, v2{0, 1, 5};
    float d = 0;
    EXPECT_TRUE(RayTriangleIntersect({0, 0, 0}, {0, 0, 1}, v0, v1, v2, &d));
    EXPECT_NEAR(d, 5.0f, 1e-5f);
    EXPECT_TRUE(RayTriangleIntersect({0, 0, 10}, {0, 0, -1}, v0, v1, v2, &d));  // back face
    EXPECT_NEAR(d, 5.0f, 1e-5f);
    EXPECT_FALSE(RayTriangleIntersect({3, 0, 0}, {0, 0, 1}, v0, v1, v2, &d));   // beside
    EXPECT_FALSE(RayTriangleIntersect({0, 0, 0}, {1, 0, 0}, v0, v1, v2, &d));   // parallel
}

TEST(MathHelpers, TransformBoxSpansRotatedCorners) {
    TBox box{{-1, -2, -3}, {1, 2, 3}};
    // A quarter turn about Y swaps the x and z extents: x becomes 10 - 3 to 10 + 3, and z becomes
    // -1 to 1.
    TBox r = TransformBox(box, MatrixRotationY(90 * kDegToRad) * MatrixTranslation(10, 0, 0));
    ExpectVecNear(r.min, {7, -2, -1});
    ExpectVecNear(r.max, {13, 2, 1});
}

TEST(MathHelpers, CubeFacesLookAlongTheAxes) {
    const Vec3 dirs[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    Vec3 pos{2, 3, 4};
    for (int face = 0; face < 6; ++face) {
        Matrix v = CubeFaceView(face, pos);
        ExpectVecNear(Vec3TransformCoord(pos + dirs[face], v), {0, 0, 1});
    }
    // +Y uses (0, 0, -1) as up.
    ExpectVecNear(Vec3TransformNormal({0, 0, -1}, CubeFaceView(2, pos)), {0, 1, 0});
}

TEST(Camera, DirectionAndView) {
    TCamera cam{1, 2, 3, 90, 0};
    ExpectVecNear(cam.Direction(), {0, 0, 1});
    cam.alpha = 0;
    cam.betta = 90;
    ExpectVecNear(cam.Direction(), {0, 1, 0});
    // Looking straight up still gives a usable view.
    ExpectVecNear(Vec3TransformCoord({1, 7, 3}, cam.ViewMatrix()), {0, 0, 5});
}
