// What the camera can see, for skipping the rest: boxes against the volume
// of a view and projection, the camera tracks' own projection included.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/TFrustum.h"

namespace {
// A camera track's projection, 60 degrees across: its w is z + 1, so the
// sides meet one unit behind the eye; depth runs from 0.05 to about 6300.
Matrix TrackProjection() {
    Matrix m;
    m.m[0][0] = 1.0f / std::tan(30 * kDegToRad);
    m.m[1][1] = 1.0f / std::tan(22.5f * kDegToRad);
    m.m[2][2] = 1.0001667f;
    m.m[2][3] = 1.0f;
    m.m[3][2] = -0.0500083f;
    m.m[3][3] = 1.0f;
    return m;
}

TBox Box(Vec3 lo, Vec3 hi) {
    TBox b;
    b.min = lo;
    b.max = hi;
    return b;
}

struct Case {
    const char* what;
    TBox box;
    TFrustum::Side side;
};
}  // namespace

TEST(Frustum, BoxesAgainstAPerspectiveView) {
    // From (0, 0, -10) towards the origin, 90 degrees, depth 1..100.
    const TFrustum view(MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0}) *
                        MatrixPerspectiveFovLH(90 * kDegToRad, 1, 1, 100));
    using S = TFrustum::Side;
    const Case cases[] = {
        {"at the look point", Box({-1, -1, -1}, {1, 1, 1}), S::Inside},
        {"across the left side", Box({-12, -1, -1}, {-9, 1, 1}), S::Partly},
        {"across the top", Box({-1, 9, -1}, {1, 12, 1}), S::Partly},
        {"round the eye", Box({-1, -1, -11}, {1, 1, -8}), S::Partly},
        {"across the far plane", Box({-1, -1, 85}, {1, 1, 95}), S::Partly},
        {"left of view", Box({-30, -1, -1}, {-11.5f, 1, 1}), S::Outside},
        {"right of view", Box({11.5f, -1, -1}, {30, 1, 1}), S::Outside},
        {"below view", Box({-1, -30, -1}, {1, -11.5f, 1}), S::Outside},
        {"behind the eye", Box({-1, -1, -30}, {1, 1, -11.5f}), S::Outside},
        {"beyond the far plane", Box({-1, -1, 91}, {1, 1, 120}), S::Outside},
        // Wider than the view at its distance: no corner inside, still seen.
        {"a wall across the view", Box({-100, -100, 5}, {100, 100, 6}), S::Partly},
    };
    for (const Case& c : cases) EXPECT_EQ(view.Classify(c.box), c.side) << c.what;
}

TEST(Frustum, TheCameraTracksProjectionIsTakenAsItIs) {
    // Eye at the origin looking along +z. At depth z the view is
    // tan(30) * (z + 1) wide to each side, not tan(30) * z.
    const TFrustum view(TrackProjection());
    using S = TFrustum::Side;
    const float halfWidthAt10 = std::tan(30 * kDegToRad) * 11;  // 6.35
    const Case cases[] = {
        {"ahead", Box({-1, -1, 9}, {1, 1, 11}), S::Inside},
        {"just inside the wider side", Box({halfWidthAt10 - 0.5f, -0.1f, 10}, {halfWidthAt10 - 0.2f, 0.1f, 10}), S::Inside},
        {"just outside it", Box({halfWidthAt10 + 0.2f, -0.1f, 10}, {halfWidthAt10 + 0.5f, 0.1f, 10}), S::Outside},
        {"in front of the near plane", Box({-1, -1, -0.5f}, {1, 1, 0.04f}), S::Outside},
        {"far off but short of its far plane", Box({-1, -1, 5000}, {1, 1, 5001}), S::Inside},
        {"past its far plane", Box({-1, -1, 7000}, {1, 1, 7001}), S::Outside},
    };
    for (const Case& c : cases) EXPECT_EQ(view.Classify(c.box), c.side) << c.what;
}

TEST(Frustum, NothingIsHiddenWithoutAUsableView) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix zero;
    for (auto& row : zero.m)
        for (float& v : row) v = 0;
    Matrix broken = TrackProjection();
    broken.m[0][0] = nan;
    const TBox far = Box({1000, 1000, -1000}, {1001, 1001, -999});
    EXPECT_TRUE(TFrustum().CanSee(far));
    EXPECT_TRUE(TFrustum(zero).CanSee(far));
    EXPECT_TRUE(TFrustum(broken).CanSee(Box({-1, -1, 9}, {1, 1, 11})));
    // A box with a NaN corner cannot be placed: drawn.
    EXPECT_TRUE(TFrustum(TrackProjection()).CanSee(Box({nan, -1, 9}, {1, 1, 11})));
}
