// The transform manipulator seen from a camera above and to the side: each
// mode picks the handle under the cursor, a drag changes the position, the
// orientation or the scale by the amount the cursor travelled along the
// handle, a drag that starts off the handles does nothing, and the scene
// manager hands the change to the selected node.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "log/TLogFile.h"
#include "common/PixelCheck.h"
#include "common/TestUtil.h"
#include "engine/Manipulator.h"
#include "engine/TInputDevices.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "fixtures/TestDevice.h"
#include "nodes/lights/TNode_PointLight.h"
#include "platform/GfxDevice.h"
#include "platform/PlatformInput.h"
#include "scene/TScene.h"

namespace {
constexpr float kDegrees = 0.017453292f;

class ManipulatorTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 400, kHeight = 300;
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    Manipulator m;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CreateTestDevice(kWidth, kHeight, dir.File("Log.txt"), window));
        g_Textures.Init(D3DFMT_X8R8G8B8, window.get());
        g_Buffers.Init(window.get());
        // Above, behind and to the left of the origin: the three axes point
        // different ways on the screen.
        g_Device.SetView(MatrixLookAtLH({-12, 8, -16}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(0.785398f, float(kWidth) / kHeight, 0.1f, 1000.0f));
        ASSERT_TRUE(g_Input.Create(window.get(), false));
        PlatformInput::Get().Clear();
        m.CreateBuffers();
        m.UpdateSize();
    }
    void TearDown() override {
        PlatformInput::Get().Clear();
        g_Input.Release();
        g_Scene.SelectNode(nullptr);
        g_Textures.ReleaseAll();
        g_Device.Release();
        window.reset();
        g_Log.CloseLog();
    }

    // A world point as viewport fractions (y downward).
    static void Screen(const Vec3& p, float& x, float& y) {
        const Vec4 c = Vec4Transform({p.x, p.y, p.z, 1}, g_Device.GetView() * g_Device.GetProjection());
        x = (c.x / c.w + 1) / 2;
        y = (1 - c.y / c.w) / 2;
    }
    // One frame of the editor's mouse: the button as given, the movement
    // since the last frame, then the manipulator's mouse step at p.
    void MouseAt(const Vec3& p, bool down, int dx = 0, int dy = 0) {
        PlatformInput::Get().OnMouseButton(0, down);
        if (dx || dy) PlatformInput::Get().OnMouseMove(dx, dy);
        g_Input.ReadMouse();
        float x = 0, y = 0;
        Screen(p, x, y);
        m.OnMouse(x, y);
    }
    Vec3 Along(int a, float t) const {
        Vec3 v = m.position;
        (a == 0 ? v.x : a == 1 ? v.y : v.z) += t;
        return v;
    }
};

float Get(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }
}  // namespace

TEST_F(ManipulatorTest, HoverPicksTheHandleUnderTheCursor) {
    for (int mode : {Manipulator::Move, Manipulator::Scale}) {
        m.SetMode(mode);
        for (int a = 0; a < 3; ++a) {
            MouseAt(Along(a, 1.1f * m.size), false);
            for (int b = 0; b < 3; ++b) EXPECT_EQ(m.axis[b], a == b) << "mode " << mode << " axis " << a;
            EXPECT_TRUE(m.IsEngaged());
            EXPECT_FALSE(m.dragging);
        }
        // Beyond the handle's end nothing is under the cursor.
        MouseAt(Along(0, 3.0f * m.size), false);
        EXPECT_FALSE(m.IsEngaged());
    }
}

TEST_F(ManipulatorTest, DragMovesAndScalesByTheTravelAlongTheHandle) {
    struct Case {
        int mode, scaleMode, axis;
        float travel;
        Vec3 position, scale;
    } cases[] = {
        {Manipulator::Move, 0, 0, 2.0f, {2, 0, 0}, {1, 1, 1}},
        {Manipulator::Move, 0, 1, 1.5f, {0, 1.5f, 0}, {1, 1, 1}},
        {Manipulator::Move, 0, 2, -3.0f, {0, 0, -3}, {1, 1, 1}},
        // Uniform scaling: every handle changes scale x only.
        {Manipulator::Scale, 0, 1, 1.5f, {0, 0, 0}, {2.5f, 1, 1}},
        {Manipulator::Scale, 0, 2, 1.0f, {0, 0, 0}, {2, 1, 1}},
        {Manipulator::Scale, 1, 1, 1.5f, {0, 0, 0}, {1, 2.5f, 1}},
        {Manipulator::Scale, 1, 2, 1.0f, {0, 0, 0}, {2, 1, 1}},
        {Manipulator::Scale, 2, 2, 1.0f, {0, 0, 0}, {1, 1, 2}},
        // Never below 0.01.
        {Manipulator::Scale, 0, 0, -10.0f, {0, 0, 0}, {0.01f, 1, 1}},
    };
    for (const Case& c : cases) {
        m.position = {0, 0, 0};
        m.scale = {1, 1, 1};
        m.scaleMode = c.scaleMode;
        m.SetMode(c.mode);
        MouseAt({}, false);
        const float grab = 1.1f * m.size;
        const Vec3 start = Along(c.axis, grab);
        MouseAt(start, false);
        ASSERT_TRUE(m.axis[c.axis]);
        MouseAt(start, true);
        EXPECT_NEAR(Get(m.position, c.axis), 0.0f, 1e-4f) << "the press itself moves nothing";
        Vec3 to = start;
        (c.axis == 0 ? to.x : c.axis == 1 ? to.y : to.z) += c.travel;
        MouseAt(to, true);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(Get(m.position, k), Get(c.position, k), 0.02f) << "mode " << c.mode << " axis " << c.axis;
            EXPECT_NEAR(Get(m.scale, k), Get(c.scale, k), 0.02f) << "mode " << c.mode << " axis " << c.axis;
        }
        MouseAt(to, false);
        EXPECT_FALSE(m.dragging);
    }
}

TEST_F(ManipulatorTest, RingsTurnByHalfADegreePerPixel) {
    m.SetMode(Manipulator::Rotate);
    for (int a = 0; a < 3; ++a) {
        m.orientation = Matrix();
        MouseAt({0, 50, 0}, false);
        Manipulator::Segment front[Manipulator::kRingSegments];
        const int n = m.FrontRingSegments(a, front);
        ASSERT_GT(n, 0);
        // Some front segment of this ring that picks it (not a crossing
        // where an earlier ring wins).
        bool picked = false;
        Vec3 at;
        for (int i = 0; i < n && !picked; ++i) {
            at = (front[i].a + front[i].b) * 0.5f;
            MouseAt(at, false);
            picked = m.axis[a];
        }
        ASSERT_TRUE(picked) << "ring " << a;
        const int sign = Manipulator::rotationSign;
        PlatformInput::Get().DropMouseMotion();
        g_Input.ReadMouse();
        MouseAt(at, true);  // the press (no movement)
        MouseAt(at, true, 10, 10);
        const float angle = a == 0 ? 10 * sign * 0.5f : a == 1 ? -5.0f : 10 * -sign * 0.5f;
        const float c = std::cos(angle * kDegrees), s = std::sin(angle * kDegrees);
        const int u = a == 0 ? 1 : 0, v = a == 2 ? 1 : 2;
        EXPECT_NEAR(m.orientation.m[u][u], c, 1e-4f) << "ring " << a;
        EXPECT_NEAR(m.orientation.m[v][v], c, 1e-4f) << "ring " << a;
        // The standard left-handed turn: +sin above the diagonal for X and Z, below for Y.
        EXPECT_NEAR(a == 1 ? m.orientation.m[v][u] : m.orientation.m[u][v], s, 1e-4f) << "ring " << a;
        EXPECT_NEAR(m.orientation.m[a][a], 1.0f, 1e-5f);
        MouseAt(at, false);
    }
}

TEST_F(ManipulatorTest, DragStartedOffTheHandlesEngagesNothing) {
    for (int mode : {Manipulator::Move, Manipulator::Rotate, Manipulator::Scale}) {
        m.SetMode(mode);
        m.position = {0, 0, 0};
        m.scale = {1, 1, 1};
        m.orientation = Matrix();
        const Vec3 empty{0, -30, 0};
        MouseAt(empty, false);
        MouseAt(empty, true);
        EXPECT_FALSE(m.IsEngaged());
        // Dragged across the handles with the button held: still nothing.
        for (float t = 0.2f; t <= 1.4f; t += 0.3f) {
            MouseAt(Along(0, t * m.size), true, 5, 5);
            MouseAt(Along(1, t * m.size), true, 5, 5);
            EXPECT_FALSE(m.IsEngaged()) << "mode " << mode;
        }
        EXPECT_EQ(m.position.x, 0.0f);
        EXPECT_EQ(m.position.y, 0.0f);
        EXPECT_EQ(m.scale.x, 1.0f);
        EXPECT_TRUE(m.orientation == Matrix());
        MouseAt(empty, false);
    }
}

// The hovered handle is drawn in the highlight colour, the others in their own.
TEST_F(ManipulatorTest, HoveredHandleShowsTheHighlight) {
    auto brightest = [&](const Vec3& p) {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        float x = 0, y = 0;
        Screen(p, x, y);
        const int cx = int(x * kWidth), cy = int(y * kHeight);
        uint32_t best = 0;
        for (int yy = cy - 3; yy <= cy + 3; ++yy)
            for (int xx = cx - 3; xx <= cx + 3; ++xx) {
                const uint32_t c = px[size_t(yy) * w + size_t(xx)];
                if (RedOf(c) + GreenOf(c) + BlueOf(c) > RedOf(best) + GreenOf(best) + BlueOf(best)) best = c;
            }
        return best;
    };
    auto draw = [&] {
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        m.Draw(1.0f);
    };
    const Vec3 onX = Along(0, 0.75f * m.size);
    draw();
    uint32_t c = brightest(onX);
    EXPECT_GT(RedOf(c), 200);
    EXPECT_LT(GreenOf(c), 40);
    MouseAt(onX, false);
    ASSERT_TRUE(m.axis[0]);
    draw();
    c = brightest(onX);
    EXPECT_GT(RedOf(c), 200);
    EXPECT_GT(GreenOf(c), 200);
    EXPECT_LT(BlueOf(c), 40);
    const uint32_t y = brightest(Along(1, 0.75f * m.size));
    EXPECT_GT(GreenOf(y), 200);
    EXPECT_LT(RedOf(y), 40);
}

// The scene manager feeds the manipulator for the selected node and hands
// a drag to the node; a node a modifier drives hides it and stays put.
TEST_F(ManipulatorTest, SceneHandsTheDragToTheSelectedNode) {
    TNode_PointLight light;
    light.position = {3, 0, 1};
    g_Scene.SelectNode(&light);
    Manipulator& sm = g_Scene.manipulator;
    EXPECT_TRUE(sm.visible);
    EXPECT_EQ(sm.position.x, 3.0f);
    EXPECT_EQ(light.manipulator, &sm);
    sm.SetMode(Manipulator::Move);
    sm.UpdateSize();
    auto frame = [&](const Vec3& p, bool down) {
        PlatformInput::Get().OnMouseButton(0, down);
        g_Input.ReadMouse();
        float x = 0, y = 0;
        Screen(p, x, y);
        g_Scene.EditorMouse(x, y, x * kWidth, y * kHeight, kWidth, kHeight, 2.25f);
    };
    const Vec3 grab{3 + 1.1f * sm.size, 0, 1};
    frame(grab, false);
    frame(grab, true);
    frame({grab.x + 2, 0, 1}, true);
    frame({grab.x + 2, 0, 1}, false);
    EXPECT_NEAR(light.position.x, 5.0f, 0.02f);
    EXPECT_NEAR(light.position.z, 1.0f, 1e-4f);
    EXPECT_EQ(light.dirty, 2);

    light.movable = false;
    g_Scene.SelectNode(&light);
    EXPECT_FALSE(sm.visible);
    frame({5 + 1.1f * sm.size, 0, 1}, true);
    frame({9, 0, 1}, true);
    EXPECT_NEAR(light.position.x, 5.0f, 1e-4f);
    g_Scene.SelectNode(nullptr);
    EXPECT_EQ(light.manipulator, nullptr);
}
