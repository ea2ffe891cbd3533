// The ocean's wave simulation: a 32 x 32 table of deep-water waves over a
// 128 x 128 unit patch, started from a random spectrum shaped by the wind
// and carried to any moment by three inverse Fourier transforms (heights
// and the two horizontal displacements). The result is a 33 x 33 grid whose
// last row and column repeat the first, so copies of the patch join.
// Plain computation: no device, no allocation after construction.
// Depends on the FFT.
#pragma once

#include <array>

#include "nodes/water/TFFT2D.h"

class TOceanWaves {
public:
    static constexpr int kN = 32;               // samples per side
    static constexpr int kGrid = kN + 1;        // grid points per side
    static constexpr int kSamples = kN * kN;
    static constexpr int kGridPoints = kGrid * kGrid;
    static constexpr double kPatchSize = 128;   // world units per patch
    static constexpr double kSpacing = 4;       // kPatchSize / kN
    static constexpr double kDelta = 2 * 3.14159265358979323846 / kPatchSize;
    static constexpr double kGravity = 10.81;
    static constexpr double kDefaultWindX = 0, kDefaultWindZ = 7.0;
    static constexpr float kDefaultAmplitude = 0.00035f;

    struct WaveVector {
        double kx = 0, kz = 0, length = 0, length2 = 0;
    };
    struct GridPoint {
        double x = 0, z = 0, height = 0;
    };
    struct Normal {
        double x = 0, y = 0, z = 0;
    };

    static int Index(int i, int j) { return i * kN + j; }
    static int GridIndex(int I, int J) { return I * kGrid + J; }

    // The wind (x, z) must be finite and not still, the amplitude finite and
    // not negative; false when either is not (nothing changes then).
    static bool ValidWind(double x, double z);
    static bool ValidAmplitude(double a);
    // The directional spectrum at wave vector (kx, kz); 0 at k = 0.
    static double Phillips(double kx, double kz, double windX, double windZ, double amplitude);

    // Draws the initial amplitudes from std::rand() (seed it for a
    // repeatable sea). Values refused by the checks above fall back to the
    // defaults; returns false then.
    bool BuildSpectrum(double windX, double windZ, double amplitude);
    // The surface at waveTime seconds: heights, displaced positions, normals
    // (scaled by scaleHeight) and the grid. lambda scales the horizontal
    // displacement.
    void Simulate(double waveTime, double lambda, double scaleHeight);

    // An offset moved by delta x dt and brought back into [0, 128].
    static float WrapOffset(float offset, float delta, float dt);

    const WaveVector& K(int i, int j) const { return k[Index(i, j)]; }
    const TComplex& H0(int i, int j) const { return h0[Index(i, j)]; }
    // After Simulate: the spectrum of that moment is transformed in place,
    // so these hold the spatial values.
    const TComplex& HTable(int i, int j) const { return h[Index(i, j)]; }
    // The height spectrum of the last Simulate before its transform.
    const TComplex& Spectrum(int i, int j) const { return spectrum[Index(i, j)]; }
    double Height(int i, int j) const { return height[Index(i, j)]; }
    double X(int i, int j) const { return posX[Index(i, j)]; }
    double Z(int i, int j) const { return posZ[Index(i, j)]; }
    const Normal& SampleNormal(int i, int j) const { return normal[Index(i, j)]; }
    const GridPoint& Grid(int I, int J) const { return grid[GridIndex(I, J)]; }
    const Normal& GridNormal(int I, int J) const { return gridNormal[GridIndex(I, J)]; }
    double WindX() const { return windX; }
    double WindZ() const { return windZ; }

private:
    std::array<WaveVector, kSamples> k{};
    std::array<TComplex, kSamples> h0{}, h{}, dx{}, dz{}, spectrum{};
    std::array<double, kSamples> height{}, posX{}, posZ{};
    std::array<Normal, kSamples> normal{};
    std::array<GridPoint, kGridPoints> grid{};
    std::array<Normal, kGridPoints> gridNormal{};
    double windX = kDefaultWindX, windZ = kDefaultWindZ;
};
