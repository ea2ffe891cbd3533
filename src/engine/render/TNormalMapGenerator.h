// The animated normal map of the water: octaves of precomputed periodic
// noise, cross-faded as a phase grows, summed in integer arithmetic into a
// 128 x 128 height field that tiles seamlessly, uploaded as a 16-bit
// luminance texture and turned into normals by the effect "normalmapgen"
// (technique "NormalMap") in a 256 x 256 render target the water samples.
// Each water node owns one generator.
// Depends on the render device (g_Device), the texture, shader and buffer
// caches and the platform clock.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"

class TRenderDevice;

class TNormalMapGenerator {
public:
    static constexpr int kLayers = 256;
    static constexpr int kCells = 16;  // a layer and a tile are kCells x kCells
    static constexpr int kLayerSize = kCells * kCells;
    static constexpr int kOctaves = 8;
    static constexpr int kMaxOctaves = 32;
    static constexpr double kFalloff = 0.607;
    static constexpr double kFrequency = 1.27;
    static constexpr double kSpeed = 1.4;
    static constexpr int kOne = 16384;  // fixed point 1.0
    static constexpr int kSize = 128;   // height field side
    static constexpr int kTargetSize = 256;
    static constexpr const char* kEffect = "normalmapgen";
    static constexpr const char* kTechnique = "NormalMap";

    // The two sizes are accepted and not used (the field and the target
    // have fixed sizes). Without a device (null, or not created yet) only
    // the height field is made: for tests and tools.
    TNormalMapGenerator(int width, int height, TRenderDevice* device);
    ~TNormalMapGenerator() = default;
    TNormalMapGenerator(const TNormalMapGenerator&) = delete;
    TNormalMapGenerator& operator=(const TNormalMapGenerator&) = delete;

    // One frame: heights advanced to the owner's scene time in seconds (so a
    // filmed run repeats itself), uploaded and turned into normals.
    void RenderNormalMap(double sceneSeconds);
    // The steps, with the clock handed in (milliseconds).
    void UpdateHeights(uint32_t nowMs);
    void UploadHeights();
    void RenderPass();
    // The time the next UpdateHeights measures its step from.
    void SetClock(uint32_t nowMs) { lastUpdate = nowMs; }

    // The target the owner binds as a texture after RenderNormalMap.
    const TTextureRef& NormalMap() const { return normalMap; }
    const TTextureRef& HeightTexture() const { return heightTexture; }

    // The field as last computed, column x and row y in 0..127.
    int32_t Height(int x, int y) const { return heights[size_t(y) * kSize + size_t(x)]; }
    // The field's formula at any integer point (it repeats every 128).
    int32_t HeightAt(int x, int y) const;
    int32_t LayerCell(int layer, int row, int column) const;
    int32_t TileCell(int octave, int row, int column) const;
    int32_t Amplitude(int octave) const { return amplitudes[size_t(octave)]; }
    double Phase() const { return phase; }

    // The smoothed step every generator shares.
    static double SharedStep() { return sharedStep; }
    static void ResetSharedStep() { sharedStep = 0; }
    // Tile i's weights for layers m + 2, m + 1 and m at fraction l.
    static void Weights(double l, int32_t amplitude, int32_t w[3]);

private:
    void GenerateNoise();
    int32_t Bilinear(int octave, int shift, int x, int y) const;

    static double sharedStep;
    // Counts the shared step's advances; stepUsed is the count this
    // generator last moved with, or the count when it was made.
    static uint64_t sharedSerial;
    uint64_t stepUsed = sharedSerial;

    std::vector<int32_t> noise;       // kLayers layers of kLayerSize
    std::vector<int32_t> tiles;       // kOctaves tiles of kLayerSize
    std::vector<int32_t> heights;     // kSize x kSize
    std::vector<int32_t> amplitudes;  // per octave, fixed point
    double phase = 0;
    uint32_t lastUpdate = 0;
    TTextureRef heightTexture, normalMap, depth;
    TBufferRef quad = -1;
    bool onDevice = false;
};
