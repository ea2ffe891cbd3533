// The sky box under the editor's projection, whose far plane (300) lies
// nearer than the box's faces (1000 and more): the sky still fills the
// picture, face by face, as it does under the screensaver's projection.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "fixtures/GlobalGfxFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "platform/ImageCodec.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
class SkyFarPlane : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Textures/SkyBox");
        ASSERT_TRUE(WritePngFile("Data/Textures/SkyBox/front.png", std::vector<uint32_t>(16, 0xFF0000C8), 4, 4));
        ASSERT_TRUE(WritePngFile("Data/Textures/SkyBox/right.png", std::vector<uint32_t>(16, 0xFF00C800), 4, 4));
    }
    void TearDown() override {
        g_Scene.ClearScene();
        GlobalGfx::TearDown();
    }
    // A left-handed projection with w from z (m44 0), as the editor's.
    static Matrix FinitePlanes(float nearPlane, float farPlane) {
        Matrix p;
        const float q = farPlane / (farPlane - nearPlane);
        p.m[0][0] = 1.0f / std::tan(0.9308423f / 2);
        p.m[1][1] = 1.0f / std::tan(0.6981317f / 2);
        p.m[2][2] = q;
        p.m[2][3] = 1;
        p.m[3][2] = -q * nearPlane;
        p.m[3][3] = 0;
        return p;
    }
};
}  // namespace

TEST_F(SkyFarPlane, TheSkyShowsUnderAProjectionThatClipsNearerThanItsFaces) {
    TNode* node = CreateNode("SkyBox");
    g_Scene.objects.push_back(node);
    auto* sky = static_cast<TNode_SkyBox*>(node);
    sky->LoadSide(0, "front.png");
    sky->LoadSide(2, "right.png");
    g_Device.SetProjection(FinitePlanes(0.05f, 300));
    for (auto [dir, colour] : {std::pair{Vec3{0, 0, 1}, 0xFF0000C8u}, std::pair{Vec3{1, 0, 0}, 0xFF00C800u}}) {
        g_Device.SetView(MatrixLookAtLH({5, 2, -7}, Vec3{5, 2, -7} + dir, {0, 1, 0}));
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_Scene.RenderPass(false);
        const std::vector<uint32_t> px = Pixels();
        for (uint32_t p : {px.front(), px[px.size() / 2 + kWidth / 2], px.back()})
            EXPECT_COLOUR_NEAR(p, RedOf(colour), GreenOf(colour), BlueOf(colour), 3);
    }
    // Under a projection that reaches past the box nothing is shrunk.
    Matrix saver = FinitePlanes(0.05f, 300);
    saver.m[3][3] = 1;
    EXPECT_EQ(TNode_SkyBox::ShrinkToProjection(saver).m[0][0], 1.0f);
    EXPECT_EQ(TNode_SkyBox::ShrinkToProjection(FinitePlanes(1, 5000)).m[0][0], 1.0f);
    EXPECT_LT(TNode_SkyBox::ShrinkToProjection(FinitePlanes(0.05f, 300)).m[0][0], 0.1f);
}
