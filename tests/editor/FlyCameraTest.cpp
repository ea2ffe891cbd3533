// The fly camera's rules, the editor's projection and the rotation dialog's
// angles, without a window.
#include <gtest/gtest.h>

#include <cmath>

#include "editor/C_App.h"
#include "editor/TFlyCamera.h"
#include "editor/TTransformDialogs.h"
#include "editor/TypedText.h"

TEST(FlyCamera, YawWrapsIntoZeroTo359) {
    struct Case {
        float yaw, dx, expected;
    };
    const Case cases[] = {
        {359, -1, 0},    // 360 becomes 0
        {0, 1, 358},     // -1 becomes 358
        {10, 5, 5},      // no wrap
        {0, 720, 359},   // a wild jump still ends in range
    };
    for (const Case& c : cases) {
        TFlyCamera cam;
        cam.yaw = c.yaw;
        cam.Look(c.dx, 0);
        EXPECT_FLOAT_EQ(cam.yaw, c.expected) << c.yaw << " - " << c.dx;
        EXPECT_GE(cam.yaw, 0);
        EXPECT_LT(cam.yaw, 360);
    }
}

TEST(FlyCamera, PitchAndSpeedStayWithinTheirLimits) {
    TFlyCamera cam;
    EXPECT_FLOAT_EQ(cam.pitch, -24);
    cam.Look(0, 500);
    EXPECT_FLOAT_EQ(cam.pitch, -88);
    cam.Look(0, -1000);
    EXPECT_FLOAT_EQ(cam.pitch, 88);
    cam.speedFactor = 1;
    cam.Wheel(120);
    EXPECT_FLOAT_EQ(cam.speedFactor, 1.06f);
    cam.Wheel(1e9f);
    EXPECT_FLOAT_EQ(cam.speedFactor, 25);
    cam.Wheel(-1e9f);
    EXPECT_FLOAT_EQ(cam.speedFactor, 0.25f);
}

TEST(FlyCamera, KeysMoveAlongTheViewAndShiftIsFiveTimesFaster) {
    TFlyCamera cam;
    cam.yaw = 90, cam.pitch = 0;
    const Vec3 start = cam.position;
    cam.Keys(true, false, false, false, false);
    cam.Advance(100);  // a = 1
    EXPECT_NEAR(cam.position.z - start.z, 1.0f, 1e-4);
    EXPECT_NEAR(cam.position.x - start.x, 0.0f, 1e-4);
    cam.Keys(false, true, false, false, true);
    EXPECT_NEAR(cam.velocity.z, -5.0f, 1e-4);
    // Left is (-sin yaw, 0, cos yaw): at yaw 90 that is -x.
    cam.Keys(false, false, true, false, false);
    EXPECT_NEAR(cam.velocity.x, -1.0f, 1e-3);
    cam.Keys(false, false, false, false, false);
    EXPECT_FLOAT_EQ(Vec3Length(cam.velocity), 0);
    // The start: 25 back along -x at 24 degrees, looking at the origin's height.
    TFlyCamera fresh;
    EXPECT_NEAR(fresh.position.x, -25 * std::cos(24 * 0.017453292f), 1e-4);
    EXPECT_NEAR(fresh.position.y, 1.5f + 25 * std::sin(24 * 0.017453292f), 1e-4);
}

TEST(EditorProjection, IsBuiltFromBothFieldsOfView) {
    const Matrix p = C_App::Projection();
    EXPECT_NEAR(p(0, 0), 1 / std::tan(0.9308423f / 2), 1e-5);
    EXPECT_NEAR(p(1, 1), 1 / std::tan(0.6981317f / 2), 1e-5);
    EXPECT_NEAR(p(2, 2), 300 / (300 - 0.05f), 1e-5);
    EXPECT_NEAR(p(3, 2), -300 * 0.05f / (300 - 0.05f), 1e-5);
    EXPECT_FLOAT_EQ(p(2, 3), 1);
    EXPECT_FLOAT_EQ(p(3, 3), 0);
    // A point on the near plane maps to depth 0, on the far plane to 1.
    for (float z : {0.05f, 300.0f}) {
        const float depth = (z * p(2, 2) + p(3, 2)) / z;
        EXPECT_NEAR(depth, z < 1 ? 0 : 1, 1e-5);
    }
}

TEST(RotationDialog, AnglesRebuildTheMatrixTheyCameFrom) {
    const float angles[][3] = {{0, 0, 0}, {30, 0, 0}, {0, -45, 0}, {10, 20, 30}, {-120, 60, 170}};
    for (const auto& a : angles) {
        const Matrix m = TTransformDialogs::FromAngles(a[0], a[1], a[2]);
        const Vec3 back = TTransformDialogs::AnglesOf(m);
        const Matrix again = TTransformDialogs::FromAngles(back.x, back.y, back.z);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(again(r, c), m(r, c), 1e-4) << a[0] << " " << a[1] << " " << a[2];
    }
    const Vec3 plain = TTransformDialogs::AnglesOf(TTransformDialogs::FromAngles(10, 20, 30));
    EXPECT_NEAR(plain.x, 10, 1e-3);
    EXPECT_NEAR(plain.y, 20, 1e-3);
    EXPECT_NEAR(plain.z, 30, 1e-3);
}

TEST(TypedText, CutsAtTheLimitAndNeverInsideACharacter) {
    struct Case {
        const char* text;
        size_t limit;
        const char* expected;
    };
    const Case cases[] = {
        {"plain", 10, "plain"},
        {"plain", 3, "pla"},
        {"ab\xC3\xA9", 3, "ab"},             // the cut would split the e-acute
        {"ab\xC3", 10, "ab"},                // a lead byte left at the end by someone else's cut
        {"a\xE2\x82\xAC", 10, "a\xE2\x82\xAC"},  // whole three-byte character kept
        {"a\xE2\x82", 10, "a"},
        {"", 5, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(WholeCharacters(c.text, c.limit), c.expected) << c.text;
    EXPECT_EQ(WholeCharacters(nullptr, 4), "");
}
