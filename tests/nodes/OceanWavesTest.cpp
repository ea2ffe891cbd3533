// The ocean's wave simulation without a device: the FFT against a direct
// DFT, the initial spectrum, the height field, the displaced grid and its
// joins, the normals and the drift of the patch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "nodes/water/TFFT2D.h"
#include "nodes/water/TOceanWaves.h"

namespace {
constexpr double kPi = 3.14159265358979323846;

// The defining sum, sign +1 for the inverse (unnormalised), -1 for the
// forward transform (divided by n per dimension).
std::vector<TComplex> DirectDft(const std::vector<TComplex>& x, int n, bool inverse) {
    // A separate output is needed because each result sums over the entire input. The four loops
    // cost n to the fourth, about a million terms for n = 32, which is fine for a reference but
    // not for a frame.
    std::vector<TComplex> out(x.size());
    const double sign = inverse ? 1 : -1;
    for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) {
            double re = 0, im = 0;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    const double phi = sign * 2 * kPi * double(i * p + j * q) / n;
                    const TComplex& v = x[size_t(i * n + j)];
                    // Complex product of the entry with cos(phi) + i sin(phi), added up part by
                    // part.
                    re += v.re * std::cos(phi) - v.im * std::sin(phi);
                    im += v.re * std::sin(phi) + v.im * std::cos(phi);
                }
            // Dividing the forward direction alone, by 1024 for n = 32, makes forward followed by
            // inverse return the input unscaled.
            if (!inverse) {
                re /= double(n) * n;
                im /= double(n) * n;
            }
            out[size_t(p * n + q)] = {re, im};
        }
    return out;
}

// The same seed repeats the same table, so a failure can be reproduced. Braces evaluate left to
// right, which fixes that the real part is drawn before the imaginary one.
std::vector<TComplex> RandomTable(int n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-10, 10);
    std::vector<TComplex> t(size_t(n) * size_t(n));
    for (TComplex& c : t) c = {d(gen), d(gen)};
    return t;
}

// Size 1 is a valid power of two, where the transform changes nothing. The tolerance grows with
// the number of terms summed, up to about 1e-6 for n = 32.
TEST(FFT2D, MatchesTheDirectTransformInBothDirections) {
    for (int n : {1, 2, 4, 8, 32}) {
        for (bool inverse : {true, false}) {
            SCOPED_TRACE(testing::Message() << "n " << n << (inverse ? " inverse" : " forward"));
            std::vector<TComplex> table = RandomTable(n, unsigned(n * 2 + inverse));
            const std::vector<TComplex> expected = DirectDft(table, n, inverse);
            ASSERT_TRUE(TFFT2D::Transform(table.data(), n, inverse));
            for (size_t i = 0; i < table.size(); ++i) {
                EXPECT_NEAR(table[i].re, expected[i].re, 1e-9 * n * n) << i;
                EXPECT_NEAR(table[i].im, expected[i].im, 1e-9 * n * n) << i;
            }
        }
    }
}

TEST(FFT2D, ForwardThenInverseGivesTheTableBack) {
    std::vector<TComplex> table = RandomTable(32, 11);
    const std::vector<TComplex> original = table;
    ASSERT_TRUE(TFFT2D::Transform(table.data(), 32, false));
    ASSERT_TRUE(TFFT2D::Transform(table.data(), 32, true));
    for (size_t i = 0; i < table.size(); ++i) {
        // Much tighter than against the direct sum, as only the rounding of two fast transforms is
        // left on values of at most 10.
        EXPECT_NEAR(table[i].re, original[i].re, 1e-12);
        EXPECT_NEAR(table[i].im, original[i].im, 1e-12);
    }
}

TEST(FFT2D, RefusesSizesThatAreNotPowersOfTwoAndLeavesTheTable) {
    for (int n : {0, -4, 3, 6, 12, 31, 33}) {
        SCOPED_TRACE(n);
        // Zero and negative sizes still get a real 2 x 2 table, so the refusal has to come from
        // the size and not from a missing or empty table.
        std::vector<TComplex> table = RandomTable(n > 0 ? n : 2, 3);
        const std::vector<TComplex> original = table;
        EXPECT_FALSE(TFFT2D::Transform(table.data(), n, true));
        EXPECT_FALSE(TFFT2D::Transform1D(table.data(), n, 1, false));
        for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].re, original[i].re);
    }
    EXPECT_FALSE(TFFT2D::Transform(nullptr, 4, true));
}

// Starts each test from the same sea. BuildSpectrum draws its random numbers from std::rand, hence
// the seed just before it; the wind is 7 along z. Heights, positions and normals are read after a
// call to Simulate, which tests make with their own time, chop and height scale.
class OceanWaves : public ::testing::Test {
protected:
    std::unique_ptr<TOceanWaves> waves = std::make_unique<TOceanWaves>();
    void SetUp() override {
        std::srand(7);
        ASSERT_TRUE(waves->BuildSpectrum(0, 7, 0.00035));
    }
};

TEST_F(OceanWaves, TheSpectrumAtKZeroStaysZeroAndGivesNoDisplacement) {
    // Entry (16, 16) is the middle of the 32 x 32 table, where the wave vector is zero. The
    // spectrum formula has to special-case it to give 0 instead of dividing by a zero length.
    EXPECT_EQ(waves->K(16, 16).length, 0);
    EXPECT_EQ(TOceanWaves::Phillips(0, 0, 0, 7, 0.00035), 0);
    for (double t : {0.0, 0.7, 42.0}) {
        waves->Simulate(t, 0.4, 0.25);
        EXPECT_EQ(waves->H0(16, 16).re, 0) << t;
        EXPECT_EQ(waves->H0(16, 16).im, 0) << t;
    }
    // Without chop nothing moves sideways; the k = 0 entry adds nothing either.
    waves->Simulate(3, 0, 0.25);
    // Samples are 128 / 32 = 4 apart, so sample 16 rests at 64.
    EXPECT_EQ(waves->X(16, 16), 64);
    // Elsewhere the wind's spectrum is not empty.
    EXPECT_NE(waves->H0(16, 17).re, 0);
}

TEST_F(OceanWaves, WaveVectorsAreCentredOnTheMiddleOfTheTable) {
    // The patch is 128 long, so neighbouring entries differ by 2 pi / 128. Index 16 stands for
    // zero: row 31 gives 31 - 16 = 15 steps and column 20 gives 4.
    const double delta = 2 * kPi / 128;
    EXPECT_NEAR(delta, 0.049087387, 1e-8);
    EXPECT_DOUBLE_EQ(waves->K(0, 0).kx, -16 * delta);
    EXPECT_DOUBLE_EQ(waves->K(31, 20).kx, 15 * delta);
    EXPECT_DOUBLE_EQ(waves->K(31, 20).kz, 4 * delta);
    EXPECT_DOUBLE_EQ(waves->K(31, 20).length2, std::pow(15 * delta, 2) + std::pow(4 * delta, 2));
    // Waves across the wind have no energy.
    EXPECT_EQ(TOceanWaves::Phillips(0.3, 0, 0, 7, 0.00035), 0);
    // The wind blows along z, so this vector lies along it, while the one before is at a right
    // angle to it.
    EXPECT_GT(TOceanWaves::Phillips(0, 0.3, 0, 7, 0.00035), 0);
}

TEST_F(OceanWaves, TheLowerHalfOfTheSpectrumIsTheMirrorOfTheUpper) {
    waves->Simulate(3.25, 0.4, 0.25);
    // Row 15's mirror is row 16, which keeps its own values.
    for (int i = 0; i < 15; ++i)
        for (int j = 0; j < 32; ++j) {
            // The mirror turns both indices round, (0, 0) to (31, 31), and swaps the parts: an
            // entry (2, 5) is mirrored as (5, 2).
            const TComplex& a = waves->Spectrum(i, j);
            const TComplex& b = waves->Spectrum(31 - i, 31 - j);
            ASSERT_EQ(b.re, a.im) << i << "," << j;
            ASSERT_EQ(b.im, a.re) << i << "," << j;
        }
    // Row 16 is its own: at t = 0 with a = h0(16, j), b = h0(15, 31 - j).
    waves->Simulate(0, 0.4, 0.25);
    // The partner of (16, 3) is (31 - 16, 31 - 3) = (15, 28). At time zero no phase has built up,
    // so the entry is a plus the conjugate of b: real parts add, imaginary parts subtract.
    const TComplex& a = waves->H0(16, 3);
    const TComplex& b = waves->H0(15, 28);
    EXPECT_DOUBLE_EQ(waves->Spectrum(16, 3).re, a.re + b.re);
    EXPECT_DOUBLE_EQ(waves->Spectrum(16, 3).im, a.im - b.im);
}

TEST_F(OceanWaves, HeightsAreTheSignedRealPartOfTheInverseTransform) {
    waves->Simulate(5.5, 0.4, 0.25);
    // Read after Simulate, so the spectrum must still hold the frequency values then and not be
    // overwritten by the transform that makes the heights.
    std::vector<TComplex> spectrum(32 * 32);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) spectrum[size_t(i * 32 + j)] = waves->Spectrum(i, j);
    const std::vector<TComplex> direct = DirectDft(spectrum, 32, true);
    double largest = 0;
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            // Wave vectors are centred on index 16 while the transform counts from 0. That shift
            // multiplies a sample by (-1) per index step, so (1, 0) changes sign and (1, 1) does
            // not.
            const double sign = (i + j) % 2 ? -1 : 1;
            // Checked before the maximum is taken, because std::max would keep its old value on a
            // NaN and hide it.
            ASSERT_TRUE(std::isfinite(waves->Height(i, j)));
            ASSERT_NEAR(waves->Height(i, j), sign * direct[size_t(i * 32 + j)].re, 1e-9);
            largest = std::max(largest, std::fabs(waves->Height(i, j)));
        }
    // A sea, not a flat plane and not a blow-up.
    EXPECT_GT(largest, 0.5);
    EXPECT_LT(largest, 50);
}

TEST_F(OceanWaves, TheSameSeedGivesTheSameSea) {
    auto other = std::make_unique<TOceanWaves>();
    // SetUp has already used up numbers from the sequence, so the seed is set again to give this
    // second sea the same ones.
    std::srand(7);
    ASSERT_TRUE(other->BuildSpectrum(0, 7, 0.00035));
    waves->Simulate(12.5, 0.4, 0.25);
    other->Simulate(12.5, 0.4, 0.25);
    // The grid has 33 points per side: the 32 samples and one more that joins the next patch.
    for (int I = 0; I < 33; ++I)
        for (int J = 0; J < 33; ++J) {
            ASSERT_EQ(waves->Grid(I, J).height, other->Grid(I, J).height);
            ASSERT_EQ(waves->Grid(I, J).x, other->Grid(I, J).x);
        }
    // Another seed, another sea.
    std::srand(8);
    other->BuildSpectrum(0, 7, 0.00035);
    other->Simulate(12.5, 0.4, 0.25);
    EXPECT_NE(waves->Grid(3, 4).height, other->Grid(3, 4).height);
}

TEST_F(OceanWaves, TheSurfaceMovesOverTime) {
    waves->Simulate(1.0, 0.4, 0.25);
    const double before = waves->Height(5, 9);
    waves->Simulate(1.5, 0.4, 0.25);
    EXPECT_NE(waves->Height(5, 9), before);
}

TEST_F(OceanWaves, PatchesJoinAtTheLastRowAndColumn) {
    waves->Simulate(2.0, 0.4, 0.25);
    // Going to 32 inclusive also covers the corner where both joins meet. Heights and normals must
    // be equal to the bit, or a seam would show; positions differ by the patch length, 32 x 4 =
    // 128.
    for (int C = 0; C < 33; ++C) {
        EXPECT_DOUBLE_EQ(waves->Grid(32, C).x, waves->Grid(0, C).x + 128) << C;
        EXPECT_DOUBLE_EQ(waves->Grid(32, C).z, waves->Grid(0, C).z) << C;
        EXPECT_EQ(waves->Grid(32, C).height, waves->Grid(0, C).height) << C;
        EXPECT_EQ(waves->GridNormal(32, C).x, waves->GridNormal(0, C).x) << C;
        EXPECT_DOUBLE_EQ(waves->Grid(C, 32).z, waves->Grid(C, 0).z + 128) << C;
        EXPECT_EQ(waves->Grid(C, 32).height, waves->Grid(C, 0).height) << C;
        EXPECT_EQ(waves->GridNormal(C, 32).z, waves->GridNormal(C, 0).z) << C;
    }
}

TEST_F(OceanWaves, WithoutChopTheSamplesStayOnTheRegularGrid) {
    waves->Simulate(4.0, 0, 0.25);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            ASSERT_EQ(waves->X(i, j), 4.0 * i);
            ASSERT_EQ(waves->Z(i, j), 4.0 * j);
        }
    waves->Simulate(4.0, 0.4, 0.25);
    double moved = 0;
    // One column of samples is enough to show that chop shifts them sideways.
    for (int i = 0; i < 32; ++i) moved = std::max(moved, std::fabs(waves->X(i, 7) - 4.0 * i));
    EXPECT_GT(moved, 0.01);
}

TEST_F(OceanWaves, NormalsFollowTheSlopeAndAreUprightWithoutHeight) {
    waves->Simulate(4.0, 0.4, 0);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            const TOceanWaves::Normal& n = waves->SampleNormal(i, j);
            ASSERT_EQ(n.x, 0);
            ASSERT_EQ(n.y, 0);
            // The normal is left unnormalised with z as the upright part: the cross product of two
            // flat steps of length 4 gives 4 x 4 = 16.
            ASSERT_EQ(n.z, 16);
        }
    waves->Simulate(4.0, 0.4, 0.25);
    // Height scale times the difference to the next sample. The steps (4, 0, dx) and (0, 4, dz)
    // have the cross product (-4 dx, -4 dz, 16), so a rise of 0.5 along x gives -2. The sideways
    // shift by chop does not enter.
    const double dx = 0.25 * (waves->Height(4, 6) - waves->Height(3, 6));
    const double dz = 0.25 * (waves->Height(3, 7) - waves->Height(3, 6));
    EXPECT_DOUBLE_EQ(waves->SampleNormal(3, 6).x, -4 * dx);
    EXPECT_DOUBLE_EQ(waves->SampleNormal(3, 6).y, -4 * dz);
    // The last column and row repeat the first.
    EXPECT_EQ(waves->SampleNormal(5, 31).x, waves->SampleNormal(5, 0).x);
    EXPECT_EQ(waves->SampleNormal(31, 9).y, waves->SampleNormal(0, 9).y);
}

TEST(OceanWavesOffset, DriftWrapsIntoOnePatch) {
    // The new offset is offset + delta x dt brought back into the patch: 0 - 1.5 becomes 126.5,
    // and 127 + 3 becomes 2. For -3000 the remainder is -56, which gives 72. A negative expected
    // value means that just the range is checked, as for 1e30, where a float has no precise
    // remainder.
    struct Case {
        float offset, delta, dt, expected;
    } cases[] = {
        {0, -3, 0.5f, 126.5f}, {127, 3, 1, 2}, {10, -3, 1, 7}, {64, 0, 100, 64},
        // A long frame carries it over more than one patch.
        {0, -3, 1000, std::fmod(-3000.0f, 128.0f) + 128}, {5, 1e30f, 1, -1},
    };
    for (const Case& c : cases) {
        const float o = TOceanWaves::WrapOffset(c.offset, c.delta, c.dt);
        // Both ends are accepted, 128 as well as 0, since the two place the patch alike.
        EXPECT_GE(o, 0);
        EXPECT_LE(o, 128);
        if (c.expected >= 0) {
            EXPECT_NEAR(o, c.expected, 1e-3) << c.offset << " " << c.delta << " " << c.dt;
        }
    }
}

TEST(OceanWavesHostile, StillOrBrokenWindFallsBackToTheDefaultWind) {
    struct Case {
        // Wind and amplitude are broken in turn. The last pair is finite, but its square overflows
        // a double to infinity, so testing the inputs alone for being finite would let it through.
        double x, z, amplitude;
    } cases[] = {{0, 0, 0.00035}, {NAN, 7, 0.00035}, {0, INFINITY, 0.00035}, {0, 7, NAN}, {0, 7, -1}, {1e200, 1e200, 0.00035}};
    auto waves = std::make_unique<TOceanWaves>();
    for (const Case& c : cases) {
        std::srand(1);
        // False reports that the input was refused, yet a usable spectrum is built all the same,
        // so the caller may go on simulating. One object serves all cases, which also shows that a
        // refused wind leaves nothing behind for the next.
        EXPECT_FALSE(waves->BuildSpectrum(c.x, c.z, c.amplitude));
        waves->Simulate(3, 0.4, 0.25);
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j) ASSERT_TRUE(std::isfinite(waves->Height(i, j)));
    }
    // Holds after the last case: the stored wind is the default and not the 1e200 that was passed
    // in.
    EXPECT_EQ(waves->WindX(), 0);
    EXPECT_EQ(waves->WindZ(), 7);
}
}  // namespace
