/*
 * Draws a random sea once and then works out its surface for a given moment. BuildSpectrum fills
 * the wave vectors k and the start amplitudes h0; Simulate reads both without changing them, so
 * moments can be asked for in any order, but before BuildSpectrum it finds only zeros and gives a
 * flat patch. Each Simulate overwrites the heights, positions, normals and grid that the accessors
 * hand out. WrapOffset stands apart and touches no member.
 */
#include "nodes/water/TOceanWaves.h"

#include <cmath>
#include <cstdlib>

namespace {
// A uniform integer 0..32767 whatever the C library's RAND_MAX.
double Rand15() { return double(std::rand() & 0x7FFF); }

// A pair of independent standard normal numbers (polar method).
void NormalPair(double& a, double& b) {
    double u1 = 0, u2 = 0, s = 0;
    // Points are drawn in the square -1..1 until one lies inside the unit circle. s = 0 is refused
    // as well, because log(s) / s has no finite value there.
    do {
        u1 = Rand15() * 2.0 / 32767.0 - 1.0;
        u2 = Rand15() * 2.0 / 32767.0 - 1.0;
        s = u1 * u1 + u2 * u2;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    a = u1 * f;
    b = u2 * f;
}
}  // namespace

bool TOceanWaves::ValidWind(double x, double z) {
    // The sum of squares is tested on its own: a wind of 1e200 is finite, but its square overflows
    // and would spoil Phillips.
    return std::isfinite(x) && std::isfinite(z) && x * x + z * z > 1e-12 && std::isfinite(x * x + z * z);
}

bool TOceanWaves::ValidAmplitude(double a) { return std::isfinite(a) && a >= 0; }

double TOceanWaves::Phillips(double kx, double kz, double wx, double wz, double amplitude) {
    const double k2 = kx * kx + kz * kz;
    // At k = 0 the divisions below would be by zero; the mean level gets no wave.
    if (k2 == 0) return 0;
    const double klen = std::sqrt(k2);
    const double w2 = wx * wx + wz * wz;
    const double L = w2 / kGravity;
    const double kw = kx * wx + kz * wz;
    // The last factor is the squared cosine between wave and wind: with the wind (0, 7) a wave
    // with kz = 0 gets nothing, and waves against the wind get as much as waves along it.
    return amplitude * std::exp(-klen) * std::exp(-1.0 / (k2 * L * L)) / (k2 * k2) * (kw * kw) / (k2 * w2);
}

bool TOceanWaves::BuildSpectrum(double wx, double wz, double amplitude) {
    bool ok = true;
    if (!ValidWind(wx, wz)) {
        wx = kDefaultWindX;
        wz = kDefaultWindZ;
        ok = false;
    }
    if (!ValidAmplitude(amplitude)) {
        amplitude = kDefaultAmplitude;
        ok = false;
    }
    windX = wx;
    windZ = wz;
    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
            WaveVector& v = k[Index(i, j)];
            // Indices 0..31 become -16..15, so k = 0 sits at index 16 in both directions.
            v.kx = (i - kN / 2) * kDelta;
            v.kz = (j - kN / 2) * kDelta;
            v.length2 = v.kx * v.kx + v.kz * v.kz;
            v.length = std::sqrt(v.length2);
            double xi1 = 0, xi2 = 0;
            // A pair is drawn for each sample, even where p is 0, so the same seed gives the same
            // random numbers for a different wind.
            NormalPair(xi1, xi2);
            const double p = std::sqrt(Phillips(v.kx, v.kz, wx, wz, amplitude) / 2.0);
            h0[Index(i, j)] = {xi1 * p, xi2 * p};
        }
    return ok;
}

float TOceanWaves::WrapOffset(float offset, float delta, float dt) {
    float o = offset + dt * delta;
    if (o < 0)
        o += float(kPatchSize);
    else if (o > float(kPatchSize))
        o -= float(kPatchSize);
    // A long frame or a fast drift can carry it further than one patch.
    if (!(o >= 0 && o <= float(kPatchSize))) {
        // Example: offset 120 with delta 300 and dt 1 gives 420, one step back leaves 292, and the
        // remainder is 36. NaN fails the range test too, lands here and ends as 0.
        o = std::fmod(o, float(kPatchSize));
        if (o < 0) o += float(kPatchSize);
        if (!std::isfinite(o)) o = 0;
    }
    return o;
}

void TOceanWaves::Simulate(double waveTime, double lambda, double scaleHeight) {
    // The height spectrum of this moment; the lower half comes from the
    // mirror rule, and row kN / 2 is written last so its own values stand.
    for (int i = 0; i <= kN / 2; ++i)
        for (int j = 0; j < kN; ++j) {
            const double theta = std::sqrt(kGravity * k[Index(i, j)].length) * waveTime;
            const double c = std::cos(theta), s = std::sin(theta);
            const TComplex& a = h0[Index(i, j)];
            const TComplex& b = h0[Index(kN - 1 - i, kN - 1 - j)];
            const TComplex v{c * (a.re + b.re) + s * (a.im - b.im), s * (a.re - b.re) + c * (a.im - b.im)};
            h[Index(i, j)] = v;
            // For i = 16 the partner is row 15, which is already finished, so the test leaves it
            // alone.
            if (i < kN / 2) h[Index(kN - 1 - i, kN - 1 - j)] = {v.im, v.re};
        }

    for (int n = 0; n < kSamples; ++n) {
        const WaveVector& v = k[n];
        // Only index (16, 16) has length 0; the direction k / length does not exist there.
        if (v.length != 0) {
            dx[n] = {0, -(v.kx / v.length) * h[n].im};
            dz[n] = {0, -(v.kz / v.length) * h[n].im};
        } else {
            dx[n] = dz[n] = {0, 0};
        }
    }
    spectrum = h;

    TFFT2D::Transform(dx.data(), kN, true);
    TFFT2D::Transform(dz.data(), kN, true);
    TFFT2D::Transform(h.data(), kN, true);

    for (int i = 0; i < kN; ++i)
        for (int j = 0; j < kN; ++j) {
            const int n = Index(i, j);
            // The spectrum is centred on k = 0 at index kN / 2: the sign
            // pattern moves the result back to the patch's origin.
            const double sign = ((i + j) & 1) ? -1.0 : 1.0;
            const double d = sign * lambda;
            dx[n] = {dx[n].re * d, dx[n].im * d};
            dz[n] = {dz[n].re * d, dz[n].im * d};
            height[n] = sign * h[n].re;
            posX[n] = kSpacing * i + dx[n].im;
            posZ[n] = kSpacing * j + dz[n].im;
        }

    for (int i = 0; i < kN - 1; ++i)
        for (int j = 0; j < kN - 1; ++j) {
            const double ddx = scaleHeight * (height[Index(i + 1, j)] - height[Index(i, j)]);
            const double ddz = scaleHeight * (height[Index(i, j + 1)] - height[Index(i, j)]);
            // (4, 0, ddx) x (0, 4, ddz)
            normal[Index(i, j)] = {-kSpacing * ddx, -kSpacing * ddz, kSpacing * kSpacing};
        }
    // The columns go first: the corner (31, 31) is then taken from (0, 31), which this loop has
    // just set from (0, 0).
    for (int i = 0; i < kN - 1; ++i) normal[Index(i, kN - 1)] = normal[Index(i, 0)];
    for (int j = 0; j < kN; ++j) normal[Index(kN - 1, j)] = normal[Index(0, j)];

    for (int I = 0; I < kGrid; ++I)
        for (int J = 0; J < kGrid; ++J) {
            const int i = I % kN, j = J % kN;
            GridPoint& g = grid[GridIndex(I, J)];
            // Point 32 reuses sample 0 moved by one patch, 128 units, so neighbouring copies share
            // their edge.
            g.x = posX[Index(i, j)] + (I == kN ? kPatchSize : 0);
            g.z = posZ[Index(i, j)] + (J == kN ? kPatchSize : 0);
            g.height = height[Index(i, j)];
            gridNormal[GridIndex(I, J)] = normal[Index(i, j)];
        }
}
