// Post-processing drawn for real: the blur chain turns a sharp edge into a
// ramp, the chain set up but switched off leaves the frame as it was, and
// the pass list has its limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "log/TLogFile.h"
#include "common/PixelCheck.h"
#include "common/TestUtil.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TPostProcess.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "fixtures/TestDevice.h"
#include "platform/GfxDevice.h"

namespace {
class PostProcessTest : public ::testing::Test {
protected:
    // Large enough that the blur, made on 1024 x 1024 targets, spans pixels here.
    static constexpr int kWidth = 512, kHeight = 384;
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    TBufferRef quad = -1;

    void SetUp() override {
        std::filesystem::create_directories(dir.File("Data"));
        std::filesystem::copy(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / "Shaders", dir.File("Data/Shaders"),
                              std::filesystem::copy_options::recursive);
        ASSERT_NO_FATAL_FAILURE(CreateTestDevice(kWidth, kHeight, dir.File("Log.txt"), window));
        g_Textures.Init(D3DFMT_X8R8G8B8, window.get());
        g_Buffers.Init(window.get());
        ASSERT_GE(g_Buffers.CreateVertexBuffer(quad, VF_Screen, 4), 0);
        for (uint32_t s = 0; s < 2; ++s) {
            g_Device.SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
            g_Device.SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        }
    }
    void TearDown() override {
        g_PostProcess.Release();
        g_Textures.ReleaseAll();
        g_Device.Release();
        window.reset();
        g_Log.CloseLog();
    }

    // Black on the left, white on the right of the viewport.
    void DrawEdge() {
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_Textures.Bind(0, TTextureRef());
        g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        g_Buffers.WriteScreenQuad(quad, 0.5f, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
        g_Buffers.Bind(0, quad);
        ASSERT_EQ(g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }

    // The green channel along the middle row of the viewport.
    std::vector<int> MiddleRow() {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        std::vector<int> row;
        for (int x = 0; x < kWidth; ++x) row.push_back(GreenOf(px[size_t(kHeight / 2) * w + size_t(x)]));
        return row;
    }
};
}  // namespace

TEST_F(PostProcessTest, BlurChainSoftensAnEdgeAndTheSwitchOffLeavesTheFrame) {
    DrawEdge();
    const std::vector<int> plain = MiddleRow();
    EXPECT_EQ(plain[kWidth / 2 - 1], 0);
    EXPECT_EQ(plain[kWidth / 2], 255);

    g_PostProcess.Init();
    ASSERT_TRUE(g_PostProcess.IsReady());
    g_PostProcess.AddBlurChain("Data/Shaders");
    ASSERT_EQ(g_PostProcess.PassCount(), 8);
    for (int i = 0; i < 8; ++i) EXPECT_NE(g_PostProcess.Pass(i).shader, nullptr) << g_PostProcess.Pass(i).path;

    // Switched off: the chain exists, the frame is drawn as before.
    g_Device.SetViewport(0, 0, kWidth, kHeight);
    DrawEdge();
    EXPECT_EQ(MiddleRow(), plain);

    g_PostProcess.BeginCapture();
    DrawEdge();
    g_PostProcess.ApplyFilters();
    g_PostProcess.Composite();
    const std::vector<int> soft = MiddleRow();
    EXPECT_LE(soft[2], 12) << "far from the edge the dark side stays dark";
    EXPECT_GE(soft[kWidth - 3], 245) << "and the light side light";
    // A ramp up to the edge (the screen blend only brightens, so it lies on
    // the dark side): steps strictly between dark and light, never going down.
    int between = 0;
    for (int x = kWidth / 4; x < kWidth / 2; ++x) {
        if (soft[size_t(x)] > 12 && soft[size_t(x)] < 245) ++between;
        EXPECT_GE(soft[size_t(x) + 1] + 2, soft[size_t(x)]) << "at " << x;
    }
    EXPECT_GE(between, 3);
    std::string ramp;
    for (int x = kWidth / 2 - 12; x < kWidth / 2 + 4; ++x) ramp += std::to_string(soft[size_t(x)]) + " ";
    RecordProperty("ramp", ramp);
    EXPECT_EQ(g_Textures.TargetStackDepth(), 0) << "the frame's target is back";
}

TEST_F(PostProcessTest, PassListHoldsAHundredAndAFailedProgramDrawsFixed) {
    g_PostProcess.Init();
    for (int i = 0; i < TPostProcess::kMaxPasses; ++i) ASSERT_TRUE(g_PostProcess.AddFilter("Data/Shaders/None.psh", 1, 1));
    EXPECT_FALSE(g_PostProcess.AddFilter("Data/Shaders/None.psh", 1, 1));
    EXPECT_EQ(g_PostProcess.PassCount(), TPostProcess::kMaxPasses);
    EXPECT_EQ(g_PostProcess.Pass(0).shader, nullptr);
    // The chain of fixed passes still runs and returns to the frame.
    g_PostProcess.BeginCapture();
    DrawEdge();
    g_PostProcess.ApplyFilters();
    g_PostProcess.Composite();
    EXPECT_EQ(g_Textures.TargetStackDepth(), 0);
    const std::string log = ReadWholeFile(dir.File("Log.txt"));
    EXPECT_NE(log.find("Cannot read Data/Shaders/None.psh"), std::string::npos);
    EXPECT_NE(log.find("no more than 100 passes"), std::string::npos);
}
