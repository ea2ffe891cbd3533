// The water's normal-map generator: the height field on the processor
// (weights, cross-fading octaves, seamless tiling, motion over time) and
// the normal map it renders on the software GL driver.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/PixelCheck.h"
#include "engine/render/TNormalMapGenerator.h"
#include "fixtures/GlobalGfxFixture.h"

namespace {
class NormalMapHeights : public ::testing::Test {
protected:
    std::unique_ptr<TNormalMapGenerator> gen;
    void SetUp() override {
        TNormalMapGenerator::ResetSharedStep();
        std::srand(21);
        gen = std::make_unique<TNormalMapGenerator>(64, 64, nullptr);
        gen->SetClock(0);
    }
};

TEST_F(NormalMapHeights, OctaveAmplitudesFallOffAndSumToOne) {
    int32_t sum = 0;
    for (int i = 0; i < TNormalMapGenerator::kOctaves; ++i) {
        sum += gen->Amplitude(i);
        if (i) {
            EXPECT_NEAR(double(gen->Amplitude(i)) / gen->Amplitude(i - 1), 0.607, 0.002);
        }
    }
    EXPECT_NEAR(sum, 16384, 8);
}

TEST_F(NormalMapHeights, WeightsAlwaysAddUpToTheAmplitude) {
    for (double l : {0.0, 0.1, 0.25, 0.5, 0.77, 0.999}) {
        int32_t w[3];
        TNormalMapGenerator::Weights(l, 6000, w);
        EXPECT_NEAR(w[0] + w[1] + w[2], 6000, 3) << l;
        for (int32_t v : w) EXPECT_GE(v, 0);
    }
    // At a whole phase the oldest layer has no weight and the other two share.
    int32_t w[3];
    TNormalMapGenerator::Weights(0, 6000, w);
    EXPECT_EQ(w[0], 0);
    EXPECT_EQ(w[1], 3000);
    EXPECT_EQ(w[2], 3000);
}

TEST_F(NormalMapHeights, NoiseCellsAreTheSmoothedDrawsWithinBounds) {
    int32_t lo = 1 << 30, hi = -(1 << 30);
    for (int l = 0; l < TNormalMapGenerator::kLayers; l += 17)
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                lo = std::min(lo, gen->LayerCell(l, r, c));
                hi = std::max(hi, gen->LayerCell(l, r, c));
            }
    EXPECT_GE(lo, -2 * 16384);
    EXPECT_LE(hi, 2 * 16384);
    EXPECT_LT(lo, -2000);
    EXPECT_GT(hi, 2000);
}

TEST_F(NormalMapHeights, AtAWholePhaseATileIsHalfOfTwoLayers) {
    // An update of 0 ms from rest leaves the phase at 0: every octave sits
    // at layer 0 with fraction 0.
    gen->UpdateHeights(0);
    ASSERT_EQ(gen->Phase(), 0);
    for (int o = 0; o < 4; ++o) {
        int32_t w[3];
        TNormalMapGenerator::Weights(0, gen->Amplitude(o), w);
        ASSERT_EQ(w[0], 0);
        ASSERT_EQ(w[1], w[2]);
        ASSERT_NEAR(w[1], gen->Amplitude(o) / 2, 1);
        const int32_t half = w[1];
        for (int cell = 0; cell < 256; cell += 37) {
            const int r = cell / 16, c = cell % 16;
            const int32_t expected = ((gen->LayerCell(1, r, c) * half) >> 15) + ((gen->LayerCell(0, r, c) * half) >> 15);
            EXPECT_EQ(gen->TileCell(o, r, c), expected) << o << " " << cell;
        }
    }
}

TEST_F(NormalMapHeights, TheFieldTilesSeamlessly) {
    gen->UpdateHeights(5000);
    long interior = 0, across = 0;
    for (int y = 0; y < 128; ++y) {
        // The formula repeats every 128: one step past the edge is the first column.
        ASSERT_EQ(gen->HeightAt(128, y), gen->Height(0, y));
        ASSERT_EQ(gen->HeightAt(y, 128), gen->Height(y, 0));
        ASSERT_EQ(gen->HeightAt(-1, y), gen->Height(127, y));
        across += std::labs(long(gen->Height(127, y)) - gen->Height(0, y));
        interior += std::labs(long(gen->Height(64, y)) - gen->Height(63, y));
    }
    // The step across the edge is an ordinary step.
    EXPECT_LT(across, 3 * interior + 128);
}

TEST_F(NormalMapHeights, TheFieldChangesOverTimeAndAZeroFrameStillMovesIt) {
    gen->UpdateHeights(1000);
    const int32_t first = gen->Height(10, 20);
    const double phase1 = gen->Phase();
    EXPECT_NEAR(TNormalMapGenerator::SharedStep(), 1000 * 1.4 * 0.001 * 0.01, 1e-12);
    gen->UpdateHeights(3000);
    EXPECT_NE(gen->Height(10, 20), first);
    const double phase2 = gen->Phase();
    EXPECT_GT(phase2, phase1);
    // No time passed: the decaying step still advances the phase.
    const double step = TNormalMapGenerator::SharedStep();
    gen->UpdateHeights(3000);
    EXPECT_DOUBLE_EQ(gen->Phase() - phase2, 0.99 * step);
}

TEST_F(NormalMapHeights, AClockThatWrapsGivesTheShortStep) {
    gen->SetClock(0xFFFFFF00u);
    const double before = gen->Phase();
    gen->UpdateHeights(0x100u);  // 512 ms later across the wrap
    EXPECT_NEAR(gen->Phase() - before, 512 * 1.4e-5, 1e-9);
}

// The smoothed step is the frame's: seas made together move together,
// frame after frame, and a lone sea keeps its own pace beside them.
TEST_F(NormalMapHeights, GeneratorsMadeInOneFrameAdvanceByTheSameStep) {
    auto pair = [](int count) {
        TNormalMapGenerator::ResetSharedStep();
        std::vector<std::unique_ptr<TNormalMapGenerator>> seas;
        for (int i = 0; i < count; ++i) {
            seas.push_back(std::make_unique<TNormalMapGenerator>(64, 64, nullptr));
            seas.back()->SetClock(0);
        }
        std::vector<double> phases;
        for (uint32_t frame = 1; frame <= 4; ++frame)
            for (auto& sea : seas) sea->UpdateHeights(frame * 40);
        for (auto& sea : seas) phases.push_back(sea->Phase());
        return phases;
    };
    const std::vector<double> one = pair(1), three = pair(3);
    ASSERT_GT(one[0], 0);
    for (double p : three) EXPECT_DOUBLE_EQ(p, one[0]);

    // The first frame's step, for each of two seas.
    TNormalMapGenerator::ResetSharedStep();
    TNormalMapGenerator a(64, 64, nullptr), b(64, 64, nullptr);
    a.SetClock(0);
    b.SetClock(0);
    a.UpdateHeights(40);
    b.UpdateHeights(40);
    EXPECT_DOUBLE_EQ(a.Phase(), 40 * 1.4e-5);
    EXPECT_DOUBLE_EQ(b.Phase(), a.Phase());
}

TEST(NormalMapSizes, SizesAreNotUsed) {
    for (int side : {0, -5, 64, 1 << 20}) {
        TNormalMapGenerator gen(side, side, nullptr);
        gen.UpdateHeights(100);
        EXPECT_EQ(gen.HeightAt(0, 0), gen.Height(0, 0));
    }
}

class NormalMapRender : public GlobalGfx {
protected:
    // The normal-map target's pixels, rows top first.
    std::vector<uint32_t> Target(const TNormalMapGenerator& gen) {
        g_Textures.PushRenderTarget();
        g_Textures.SetRenderTarget(gen.NormalMap(), 0, TTextureRef());
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        g_Textures.PopRenderTarget();
        EXPECT_EQ(w, 256u);
        EXPECT_EQ(h, 256u);
        return px;
    }
    static int Diff(uint32_t a, uint32_t b) {
        return std::abs(int(RedOf(a)) - int(RedOf(b))) + std::abs(int(GreenOf(a)) - int(GreenOf(b)));
    }
};

TEST_F(NormalMapRender, RendersMovingNormalsThatTile) {
    TNormalMapGenerator::ResetSharedStep();
    std::srand(4);
    TNormalMapGenerator gen(64, 64, &g_Device);
    gen.SetClock(0);
    ASSERT_TRUE(g_Textures.IsLoaded(gen.NormalMap().index));
    const GfxViewport before = g_Device.GetViewport();
    gen.UpdateHeights(2000);
    gen.UploadHeights();
    gen.RenderPass();
    // The caller's viewport survives the pass.
    EXPECT_EQ(g_Device.GetViewport().Width, before.Width);
    EXPECT_EQ(g_Device.GetViewport().Height, before.Height);
    const std::vector<uint32_t> a = Target(gen);
    ASSERT_EQ(a.size(), 256u * 256u);
    // Mostly facing out of the surface (blue), with slopes either way.
    int minRed = 255, maxRed = 0;
    long across = 0, interior = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint32_t p = a[size_t(y) * 256 + size_t(x)];
            EXPECT_GT(int(BlueOf(p)), 180) << x << "," << y;
            minRed = std::min(minRed, int(RedOf(p)));
            maxRed = std::max(maxRed, int(RedOf(p)));
        }
        across += Diff(a[size_t(y) * 256 + 255], a[size_t(y) * 256]);
        interior += Diff(a[size_t(y) * 256 + 128], a[size_t(y) * 256 + 127]);
    }
    EXPECT_LT(minRed, 120);
    EXPECT_GT(maxRed, 136);
    EXPECT_LT(across, 3 * interior + 256) << "a seam at the left and right edges";
    long acrossRows = 0, interiorRows = 0;
    for (int x = 0; x < 256; ++x) {
        acrossRows += Diff(a[size_t(255) * 256 + size_t(x)], a[size_t(x)]);
        interiorRows += Diff(a[size_t(128) * 256 + size_t(x)], a[size_t(127) * 256 + size_t(x)]);
    }
    EXPECT_LT(acrossRows, 3 * interiorRows + 256) << "a seam at the top and bottom edges";

    // Half a second of frames: the smoothed step settles near 1.4 phase units a second.
    for (uint32_t t = 2020; t <= 2500; t += 20) gen.UpdateHeights(t);
    gen.UploadHeights();
    gen.RenderPass();
    const std::vector<uint32_t> b = Target(gen);
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i) changed += Diff(a[i], b[i]) > 4;
    EXPECT_GT(changed, int(a.size() / 10));
}
}  // namespace
