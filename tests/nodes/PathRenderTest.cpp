// A selected path drawn for real: key points, handles and look-at targets
// as spheres in the colours of their roles, the selected point (or target)
// in the selection's colour, and nothing while the scene plays.
#include <gtest/gtest.h>

#include "fixtures/GlobalGfxFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TPathDrawing.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
class PathRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        g_Device.SetView(MatrixLookAtLH({0, 0, -12}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100));
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        GlobalGfx::TearDown();
    }
    std::vector<uint32_t> Frame() {
        Clear();
        g_Device.BeginScene();
        g_Scene.RenderPass(false);
        g_Device.EndScene();
        return Pixels();
    }
};

// The sphere colours over black: alpha 0xAA blends them down, so the hue
// is what tells.
bool Magenta(uint32_t p) { return RedOf(p) > 60 && BlueOf(p) > 60 && GreenOf(p) < 30; }
bool Cyan(uint32_t p) { return GreenOf(p) > 60 && BlueOf(p) > 60 && RedOf(p) < 30; }
bool Red(uint32_t p) { return RedOf(p) > 60 && GreenOf(p) < 30 && BlueOf(p) < 30; }
}  // namespace

TEST_F(PathRender, TheSelectedPointOrTargetShowsInTheSelectionsColour) {
    auto* t = static_cast<TNode_CameraTrack*>(CreateNode("CameraTrack"));
    g_Scene.objects.push_back(t);
    t->path.pointCount = 4;
    const Vec3 at[4] = {{-3, -2, 0}, {-1, -2, 0}, {1, -2, 0}, {3, -2, 0}};
    for (int i = 0; i < 4; ++i) t->path.points[i] = TCameraPoint{at[i].x, at[i].y, at[i].z};
    t->path.points[0].autoGenTangent = t->path.points[3].autoGenTangent = false;
    t->path.points[3].UseTPoint = true;
    t->path.points[3].tx = 0, t->path.points[3].ty = 2.5f, t->path.points[3].tz = 0;
    t->selectedPoint = 0;
    t->RebuildPath();
    t->SetSelected(true);
    // Just below each key: off the path's lines, which run through it.
    const Vec3 below{0, -0.15f, 0};
    std::vector<uint32_t> px = Frame();
    EXPECT_TRUE(Magenta(PixelAt(px, at[0] + below)));
    EXPECT_TRUE(Cyan(PixelAt(px, at[3] + below)));
    EXPECT_TRUE(Red(PixelAt(px, {0, 2.5f, 0})));

    t->selectedPoint = -1;
    t->selectedTarget = 3;
    px = Frame();
    EXPECT_TRUE(Cyan(PixelAt(px, at[0] + below)));
    EXPECT_TRUE(Magenta(PixelAt(px, {0, 2.5f, 0}))) << "the selected target";

    g_Scene.playing = true;
    px = Frame();
    EXPECT_FALSE(Magenta(PixelAt(px, {0, 2.5f, 0})));
    EXPECT_FALSE(Cyan(PixelAt(px, at[0] + below)));
}
