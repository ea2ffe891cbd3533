/*
 * Animates a repeating height field and renders it into a normal map through a shader. Random
 * noise layers are made once; each update blends three neighbouring layers per octave into tiles,
 * then sums the octaves at different scales into heights. RenderNormalMap runs the order that
 * matters: heights, upload, draw. Generators share one smoothed time step through static members,
 * while each keeps its own phase. Without a device the heights still move, but nothing is uploaded
 * or drawn.
 */
#include "engine/render/TNormalMapGenerator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/render/TRenderDevice.h"
#include "engine/render/TSamplerAddressing.h"
#include "engine/render/TShaderManager.h"

double TNormalMapGenerator::sharedStep = 0;
uint64_t TNormalMapGenerator::sharedSerial = 0;

namespace {
constexpr double kPi = 3.14159265358979323846;
// Remainder that is never negative for a positive n: Wrap(-1, 8) is 7, where plain % gives -1.
int Wrap(int v, int n) { return ((v % n) + n) % n; }
}  // namespace

TNormalMapGenerator::TNormalMapGenerator(int /*width*/, int /*height*/, TRenderDevice* device)
    : noise(size_t(kLayers) * kLayerSize),
      tiles(size_t(kOctaves) * kLayerSize),
      heights(size_t(kSize) * kSize),
      amplitudes(kOctaves) {
    double sum = 0;
    for (int i = 0; i < kOctaves; ++i) sum += std::pow(kFalloff, i);
    // Dividing by the sum makes the amplitudes add up to kOne, less what truncation takes, so the
    // number of octaves does not change the overall height scale.
    for (int i = 0; i < kOctaves; ++i) amplitudes[size_t(i)] = int32_t(std::pow(kFalloff, i) / sum * kOne);
    GenerateNoise();
    onDevice = device && device->GetDevice();
    if (!onDevice) return;
    heightTexture = g_Textures.Create(kSize, kSize, TK_Texture, D3DFMT_L16, false);
    normalMap = g_Textures.Create(kTargetSize, kTargetSize, TK_RenderTarget, D3DFMT_A16B16G16R16, false);
    depth = g_Textures.Create(kTargetSize, kTargetSize, TK_DepthSurface, D3DFMT_D24S8, true);
    if (g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices) >= 0) {
        if (auto* v = static_cast<TScreenVertex*>(g_Buffers.Lock(quad))) {
            const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
            // The corners follow the strip order of WriteScreenQuad, which later overwrites
            // everything here except rhw. That is equal at all four corners, so texture
            // coordinates interpolate linearly.
            for (int i = 0; i < 4; ++i) v[i] = {0, 0, 0.99f, 0.5f, 0xFFFFFFFFu, uv[i][0], uv[i][1]};
            g_Buffers.Unlock(quad);
        }
    }
}

void TNormalMapGenerator::GenerateNoise() {
    // Smoothing reads from this separate copy; done in place, later cells would mix in neighbours
    // already smoothed.
    std::vector<double> raw(noise.size());
    // A uniform integer 0..32767 whatever the C library's RAND_MAX.
    for (double& v : raw) v = (double(std::rand() & 0x7FFF) / 32767.5 - 0.5) * 4;
    for (int l = 0; l < kLayers; ++l) {
        const double* layer = &raw[size_t(l) * kLayerSize];
        for (int r = 0; r < kCells; ++r)
            for (int c = 0; c < kCells; ++c) {
                // The cell counts six times and its eight neighbours once, 14 in all, so dividing
                // by 14 keeps a uniform layer unchanged. Neighbours wrap around the edges, which
                // lets the layer tile without a seam.
                double sum = 6 * layer[r * kCells + c];
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if (dr || dc) sum += layer[Wrap(r + dr, kCells) * kCells + Wrap(c + dc, kCells)];
                noise[size_t(l) * kLayerSize + size_t(r * kCells + c)] = int32_t(sum / 14 * kOne);
            }
    }
}

// Squared sines of three angles 60 degrees apart always sum to 1.5, so with the factor 2/3 the
// weights add up to the amplitude, apart from truncation. At l = 0 they are 0, half and half of
// it; as l nears 1 they approach half, half and 0.
void TNormalMapGenerator::Weights(double l, int32_t amplitude, int32_t w[3]) {
    for (int i = 0; i < 3; ++i) {
        const double s = std::sin((l + i) * kPi / 3);
        // The nudge keeps exact halves (sin^2 of 60 and 120 degrees) from
        // truncating to one less through rounding.
        w[i] = int32_t(amplitude * (2.0 / 3.0) * s * s + 1e-6);
    }
}

void TNormalMapGenerator::UpdateHeights(uint32_t nowMs) {
    // Unsigned difference: a clock that wraps still gives the short step.
    const double dt = double(uint32_t(nowMs - lastUpdate));
    lastUpdate = nowMs;
    // The step is the frame's, not each generator's: the first generator to
    // come back after moving with the current step starts the next one, the
    // others of the frame move by it too.
    if (stepUsed == sharedSerial) {
        // Takes in 1% of the new step and keeps 99% of the old, so uneven frame times do not jerk
        // the motion. At a steady 20 ms the step settles at 0.02 * kSpeed.
        sharedStep = dt * kSpeed * 0.001 * 0.01 + 0.99 * sharedStep;
        ++sharedSerial;
    }
    stepUsed = sharedSerial;
    phase += sharedStep;

    double frequency = 1;
    for (int o = 0; o < kOctaves; ++o, frequency *= kFrequency) {
        // The whole part of x picks the first of three layers, the fraction their blend: x = 5.25
        // starts at layer 5, modulo kLayers, with l = 0.25.
        const double x = frequency * phase;
        const double whole = std::floor(x);
        const double l = x - whole;
        const int m = int(std::fmod(whole, double(kLayers)));
        int32_t w[3];
        Weights(l, amplitudes[size_t(o)], w);
        const int32_t* a = &noise[size_t(m) * kLayerSize];
        const int32_t* b = &noise[size_t((m + 1) % kLayers) * kLayerSize];
        const int32_t* c = &noise[size_t((m + 2) % kLayers) * kLayerSize];
        int32_t* tile = &tiles[size_t(o) * kLayerSize];
        // w[0] belongs to the newest layer c and w[2] to the oldest, a. When x passes a whole
        // number, a has faded to 0 and the incoming layer starts from 0, so the change of layers
        // does not show.
        for (int i = 0; i < kLayerSize; ++i) tile[i] = ((c[i] * w[0]) >> 15) + ((b[i] * w[1]) >> 15) + ((a[i] * w[2]) >> 15);
    }

    // Runs after all octaves are blended, since HeightAt reads several tiles for each sample.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) heights[size_t(y) * kSize + size_t(x)] = HeightAt(x, y);
}

// One cell spans 1 << shift samples. With shift 3, x = 13 falls in cell 1 at fx = 5, so cell 1
// weighs 3 and cell 2 weighs 5. The weights total e in each direction, and the final shift by 2 *
// shift divides by e * e.
int32_t TNormalMapGenerator::Bilinear(int octave, int shift, int x, int y) const {
    const int e = 1 << shift;
    const int c = Wrap(x >> shift, kCells), r = Wrap(y >> shift, kCells);
    const int c1 = (c + 1) % kCells, r1 = (r + 1) % kCells;
    const int fx = Wrap(x, e), fy = Wrap(y, e);
    const int32_t* t = &tiles[size_t(octave) * kLayerSize];
    const int32_t top = (e - fx) * t[r * kCells + c] + fx * t[r * kCells + c1];
    const int32_t bottom = (e - fx) * t[r1 * kCells + c] + fx * t[r1 * kCells + c1];
    return ((e - fy) * top + fy * bottom) >> (2 * shift);
}

// Octave 3 is read one cell per sample, while octaves 2, 1 and 0 are stretched over 2, 4 and 8
// samples per cell.
int32_t TNormalMapGenerator::HeightAt(int x, int y) const {
    return TileCell(3, Wrap(y, kCells), Wrap(x, kCells)) + Bilinear(0, 3, x, y) + Bilinear(1, 2, x, y) +
           Bilinear(2, 1, x, y);
}

// No range check here or in TileCell; the caller must pass indices that exist.
int32_t TNormalMapGenerator::LayerCell(int layer, int row, int column) const {
    return noise[size_t(layer) * kLayerSize + size_t(row * kCells + column)];
}

int32_t TNormalMapGenerator::TileCell(int octave, int row, int column) const {
    return tiles[size_t(octave) * kLayerSize + size_t(row * kCells + column)];
}

void TNormalMapGenerator::UploadHeights() {
    if (!onDevice) return;
    int pitch = 0;
    auto* bytes = static_cast<uint8_t*>(g_Textures.LockRect(heightTexture, 0, &pitch));
    if (!bytes) return;
    // Rows are stepped by the locked pitch in bytes, which may exceed the row's own size. A height
    // of 100 is stored as 32868 and -100 as 32668.
    for (int y = 0; y < kSize; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(bytes + size_t(y) * size_t(pitch));
        // 32768 + height in 16-bit arithmetic: the field centred on mid-grey.
        for (int x = 0; x < kSize; ++x) row[x] = uint16_t(uint16_t(heights[size_t(y) * kSize + size_t(x)]) - 0x8000u);
    }
    g_Textures.UnlockRect(heightTexture, 0);
}

void TNormalMapGenerator::RenderPass() {
    if (!onDevice || quad < 0) return;
    const TShaderRef effect = g_Shaders.FindEffect(kEffect);
    // Saved before the target changes, because setting a render target can also change the
    // viewport; it is put back last, after the old target has returned.
    const GfxViewport viewport = g_Device.GetViewport();
    g_Textures.PushRenderTarget();
    g_Textures.SetRenderTarget(normalMap, 0, depth);
    const bool zEnable = g_Device.GetRenderState(D3DRS_ZENABLE) != 0;
    g_Device.SetRenderState(D3DRS_ZENABLE, 0);
    g_Shaders.BeginTechnique(effect, kTechnique);
    g_Textures.Bind(0, heightTexture);
    // The field repeats: neighbours across an edge come from the other side.
    const TSamplerAddressing wrap(0, D3DTADDRESS_WRAP);
    while (g_Shaders.BeginPass(effect)) {
        // Written after the target switch, so the fractions 0 to 1 refer to the viewport now in
        // force and not to the caller's.
        g_Buffers.WriteScreenQuad(quad, 0, 0, 1, 1, 0xFFFFFFFFu, 0, 0, 1, 1, 0.75f);
        g_Buffers.Bind(0, quad);
        g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        g_Shaders.EndPass(effect);
    }
    g_Shaders.EndTechnique(effect);
    g_Device.SetTexture(0, nullptr);
    g_Device.SetRenderState(D3DRS_ZENABLE, zEnable ? 1 : 0);
    g_Textures.PopRenderTarget();
    g_Device.SetViewport(viewport.X, viewport.Y, viewport.Width, viewport.Height);
}

void TNormalMapGenerator::RenderNormalMap(double sceneSeconds) {
    // The millisecond clock wraps as a 32-bit one would; steps stay short.
    UpdateHeights(uint32_t(std::fmod(sceneSeconds * 1000.0, 4294967296.0)));
    UploadHeights();
    RenderPass();
}
