#include <gtest/gtest.h>

#include <cmath>

#include "nodes/tracks/TPath.h"

namespace {
// A straight open path along +x: keys at 0 and 30, handles on the line, so
// the segment is 30 long and arc length equals x.
template <class P>
TPath<P> StraightPath(int segments = 1) {
    TPath<P> path;
    path.pointCount = static_cast<uint16_t>(segments * 3 + 1);
    for (int i = 0; i < path.pointCount; ++i) path.points[i].x = 10.0f * i;
    path.Rebuild();
    return path;
}
}  // namespace

TEST(Path, SegmentsAndLengths) {
    auto path = StraightPath<TTrackPoint>(2);
    EXPECT_EQ(path.segmentCount, 2);
    EXPECT_NEAR(path.segmentLength[0], 30.0f, 1e-3f);
    EXPECT_NEAR(path.segmentLength[1], 30.0f, 1e-3f);
    EXPECT_NEAR(path.Curve(0, 1).x, 0.0f, 1e-6f);   // t = 1: first key
    EXPECT_NEAR(path.Curve(0, 0).x, 30.0f, 1e-6f);  // t = 0: last key

    TPath<TTrackPoint> one;
    one.pointCount = 1;
    one.points[0] = {4, 5, 6, 2};
    one.Rebuild();
    EXPECT_EQ(one.segmentCount, 0);
    TPathMotion m;
    one.ResetMotion(m, 0);
    one.AdvanceMotion(m, 1.0f, 0.1f);
    EXPECT_EQ(m.position.x, 4.0f);
    EXPECT_TRUE(m.finished);  // nothing to travel: over at once
}

TEST(Path, PathsTooShortToTravelAreFinishedAfterTheirPause) {
    for (uint16_t points : {1, 2, 3}) {
        TPath<TCameraPoint> path;
        path.pointCount = points;
        for (int i = 0; i < points; ++i) path.points[i].x = 7.0f + i;
        path.points[0].FreezeTime = 0.5f;
        path.Rebuild();
        TPathMotion m;
        path.ResetMotion(m, 0);
        path.AdvanceMotion(m, 0.3f, 1);
        EXPECT_FALSE(m.finished) << points << " points, pausing";
        path.AdvanceMotion(m, 0.3f, 1);
        EXPECT_TRUE(m.finished) << points << " points";
        EXPECT_EQ(m.position.x, 7.0f);
        path.points[0].FreezeTime = 0;
        path.ResetMotion(m, 0);
        path.AdvanceMotion(m, 0.01f, 1);
        EXPECT_TRUE(m.finished) << points << " points, no pause";
    }
}

TEST(Path, SpeedBlendsBetweenKeys) {
    auto path = StraightPath<TTrackPoint>();
    TPathMotion m;
    path.ResetMotion(m, 0);
    path.AdvanceMotion(m, 0.1f, 0.1f);  // speed 2 at both keys
    EXPECT_NEAR(m.distance, 2.0f, 1e-5f);
    EXPECT_NEAR(m.position.x, 2.0f, 1e-3f);

    path.points[0].Speed = 1;
    path.points[3].Speed = 3;
    m.distance = 15.0f;  // half way
    path.AdvanceMotion(m, 0.01f, 0.1f);
    EXPECT_NEAR(m.speed, 2.0f, 1e-4f);
}

TEST(Path, RunningPastTheEndFinishesAndStartsOver) {
    auto path = StraightPath<TTrackPoint>(2);
    TPathMotion m;
    path.ResetMotion(m, 0);
    m.segment = 1;
    m.distance = 29.0f;
    path.AdvanceMotion(m, 0.1f, 0.1f);  // 2 more: 1 past the end
    EXPECT_TRUE(m.finished);
    EXPECT_EQ(m.segment, 0);
    EXPECT_NEAR(m.distance, 1.0f, 1e-3f);
    EXPECT_NEAR(m.position.x, 1.0f, 1e-2f);

    path.AdvanceMotion(m, 1000.0f, 0.1f);  // a huge step stays on the path
    EXPECT_TRUE(m.finished);
    EXPECT_GE(m.position.x, 0.0f);
    EXPECT_LE(m.position.x, 60.0f);
}

TEST(Path, FreezeHoldsTheCameraThenUsesTheLeftover) {
    auto path = StraightPath<TCameraPoint>();
    path.points[0].FreezeTime = 2;
    TPathMotion m;
    path.ResetMotion(m, 0);
    for (int i = 0; i < 19; ++i) path.AdvanceMotion(m, 0.1f, 1);
    EXPECT_EQ(m.distance, 0.0f);
    EXPECT_NEAR(m.freezeLeft, 0.1f, 1e-4f);
    path.AdvanceMotion(m, 0.25f, 1);  // 0.1 of pause left, 0.15 s of travel
    EXPECT_EQ(m.freezeLeft, 0.0f);
    EXPECT_NEAR(m.distance, 0.15f * 2 * 10, 1e-3f);
}

TEST(Path, PauseAtAMidTrackKeyKeepsTurningTowardsItsTarget) {
    auto path = StraightPath<TCameraPoint>(2);  // keys at x = 0, 30, 60
    path.points[3].FreezeTime = 2;
    path.points[3].UseTPoint = true;
    path.points[3].tx = 30;
    path.points[3].tz = 100;  // off to the side: yaw about 90
    path.points[3].RotSpeed = 0.5f;
    TPathMotion m;
    path.ResetMotion(m, 0);
    while (m.segment == 0) path.AdvanceMotion(m, 0.13f, 1);  // 2.6 a step: over the key by about 1.2
    ASSERT_EQ(m.segment, 1);
    ASSERT_GT(m.freezeLeft, 1.5f);
    const Vec3 at = m.position;
    const float target = std::atan2(100.0f, 30.0f - at.x) * 57.29578f;
    for (int i = 0; i < 3; ++i) {
        const float before = m.yaw;
        path.AdvanceMotion(m, 0.02f, 1);  // k = 0.1: a tenth of the way each frame
        ASSERT_GT(m.freezeLeft, 0.0f);
        EXPECT_EQ(m.position.x, at.x);  // paused in place
        EXPECT_NEAR(m.yaw, before + (target - before) * 0.1f, 1e-2f) << "frame " << i;
    }
    for (int i = 0; i < 90; ++i) path.AdvanceMotion(m, 0.02f, 1);
    EXPECT_NEAR(m.yaw, target, 1e-2f);
    EXPECT_GT(m.freezeLeft, 0.0f);
}

TEST(Path, TurningTakesTheShortWayAtTheRotationSpeed) {
    auto path = StraightPath<TCameraPoint>();  // direction +x: yaw 0
    TPathMotion m;
    path.ResetMotion(m, 0);
    EXPECT_NEAR(m.yaw, 0.0f, 1e-3f);
    m.yaw = 10.0f;  // 10 degrees off, the other way round from 350
    m.distance = 5;
    path.AdvanceMotion(m, 1.0f / 60.0f, 1);
    EXPECT_NEAR(m.yaw, 10.0f - 10.0f / 6.0f, 1e-3f);

    m.yaw = 350.0f;
    path.AdvanceMotion(m, 1.0f / 60.0f, 1);
    EXPECT_NEAR(m.yaw, 350.0f + 10.0f / 6.0f, 1e-3f);

    path.points[0].RotSpeed = 6;
    m.yaw = 300.0f;
    m.pitch = 40.0f;
    path.AdvanceMotion(m, 1.0f / 60.0f, 1);
    EXPECT_NEAR(std::fmod(m.yaw, 360.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(m.pitch, 0.0f, 1e-3f);
}

TEST(Path, TargetPointHoldsTheViewForTheSegment) {
    auto path = StraightPath<TCameraPoint>(2);
    path.points[0].UseTPoint = true;
    path.points[0].tx = 0;
    path.points[0].ty = 0;
    path.points[0].tz = 100;  // far along +z: yaw 90
    path.points[0].RotSpeed = 100;
    TPathMotion m;
    path.ResetMotion(m, 0);
    EXPECT_NEAR(m.yaw, 90.0f, 1e-3f);
    // Steps that do not land on chord ends (where turning is skipped).
    for (int i = 0; i < 10; ++i) {
        path.AdvanceMotion(m, 0.0937f, 1);
        ASSERT_EQ(m.segment, 0);
        float expected = std::atan2(100.0f, -m.position.x) * 57.29578f;
        EXPECT_NEAR(m.yaw, expected, 0.5f);
    }
    // The next segment's key has no target: the view turns back along the path.
    for (int i = 0; i < 20; ++i) path.AdvanceMotion(m, 0.0937f, 1);
    EXPECT_EQ(m.segment, 1);
    EXPECT_NEAR(std::fmod(m.yaw + 360.0f, 360.0f), 0.0f, 2.0f);
}

TEST(Path, YawAndPitchOfDirections) {
    EXPECT_NEAR(PathYaw({1, 0, 0}), 0.0f, 1e-4f);
    EXPECT_NEAR(PathYaw({0, 0, 1}), 90.0f, 1e-4f);
    EXPECT_NEAR(PathYaw({-1, 0, 0}), 180.0f, 1e-4f);
    EXPECT_NEAR(PathYaw({1, 0, -1}), 315.0f, 1e-4f);
    EXPECT_FALSE(std::isnan(PathYaw({0, 1, 0})));
    EXPECT_NEAR(PathPitch({0, 1, 0}), 90.0f, 1e-4f);
}
