#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/TNode_Sound.h"
#include "common/TestUtil.h"
#include "engine/TRenderDevice.h"
#include "nodes/BuiltinTypes.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// g_Device on a hidden window, looking at the origin from 100 units away.
class SoundNodeRender : public ::testing::Test {
protected:
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    MessageBoxHandler previousBox;

    void SetUp() override {
        RegisterBuiltinTypes();
        previousBox = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});  // no icon mesh here
        PinSoftwareGlDriver();
        window = PlatformWindow::Create("Velmor", 0, 0, 800, 600, PlatformWindow::kCaption, nullptr);
        ASSERT_TRUE(window);
        ASSERT_EQ(g_Device.CreateDirect3D(), D3D_OK);
        g_Device.LoadVideoSettings();
        g_Device.Windowed = 1;
        ASSERT_EQ(g_Device.CreateDevice(window.get()), 0);
        g_Device.SetView(MatrixLookAtLH({0, 0, -100}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(3.14159265f / 4, 800.0f / 600.0f, 1.0f, 1000.0f));
    }
    void TearDown() override {
        g_Scene.showAllIcons = false;
        g_Device.SetView(Matrix());
        g_Device.Release();
        window.reset();
        SetMessageBoxHandler(previousBox);
    }
    // Pixels of the frame that are mostly green, and mostly yellow.
    void Count(int& green, int& yellow) {
        std::vector<uint32_t> px;
        uint32_t w, h;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        green = yellow = 0;
        for (uint32_t c : px) {
            int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
            if (g > 150 && b < 80) (r > 150 ? yellow : green) += 1;
        }
    }
    void Draw(TNode* node) {
        g_Device.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        node->Render();
    }
};
}  // namespace

TEST_F(SoundNodeRender, SelectedSoundShowsItsTwoRanges) {
    TNode* node = CreateNode("Sound");
    auto* s = static_cast<TNode_Sound*>(node);
    s->distance = 30;
    s->distToFall = 10;
    int green = 0, yellow = 0;

    Draw(node);  // neither selected nor icons shown: nothing
    Count(green, yellow);
    EXPECT_EQ(green + yellow, 0);

    g_Scene.showAllIcons = true;  // icons only: no ranges
    Draw(node);
    Count(green, yellow);
    EXPECT_EQ(green + yellow, 0);

    node->SetSelected(true);
    Draw(node);
    Count(green, yellow);
    EXPECT_GT(green, 100);
    EXPECT_GT(yellow, 3 * green / 2);  // the outer circles are three times as long

    // The fall-off circle sits inside the distance circle.
    std::vector<uint32_t> px;
    uint32_t w, h;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    auto isGreen = [&](uint32_t x, uint32_t y) {
        uint32_t c = px[size_t(y) * w + x];
        return ((c >> 8) & 0xFF) > 150 && ((c >> 16) & 0xFF) < 150;
    };
    int innerGreen = 0, outerGreen = 0;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            if (!isGreen(x, y)) continue;
            bool nearCentre = std::abs(int(x) - 400) < 150 && std::abs(int(y) - 300) < 150;
            (nearCentre ? innerGreen : outerGreen)++;
        }
    EXPECT_GT(innerGreen, 0);
    EXPECT_EQ(outerGreen, 0);
    DestroyNode(node);
}
