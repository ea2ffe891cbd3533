// Modifier "GlobalShadow": one large texture laid over the whole terrain,
// multiplying the ground beneath it. Nothing else in the program renders
// into the overlay, so the modifier fills it itself: the shadows the hills
// cast in the light of the scene's first direction light (found by walking
// from each point of the ground towards the light over the height field),
// made again whenever the ground or that light's direction changes.
// Depends on the terrain node, the texture, buffer and shader caches and
// the scene's lights.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "nodes/terrain/TTerrainGrid.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

class TNode_GFX_GlobalTerraShadow : public TNode_GFX {
public:
    static constexpr const char* kTypeName = "GlobalShadow";
    static constexpr int kRenderLayer = 1;
    static constexpr uint32_t kTextureSide = 1024;
    // What a point in shadow keeps of its light.
    static constexpr float kShadowShade = 0.55f;
    // Samples of the light computation per side, at most.
    static constexpr int kMaxSamples = 256;

    void Attach(TNode* node) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    // GAP: panel "IDD_TerraGlShadow" (no controls) joins with the scene editor.

    // Light kept at each of side x side points evenly spread over the
    // grid (row by row, first row at +z), 1 lit to kShadowShade in shadow,
    // for light travelling along direction (grid-local space). A light that
    // comes from below the horizon leaves everything lit. Each walk takes
    // at most 4 (NumX + NumZ) + 2 steps, whatever the extent; steps, when
    // given, counts them all.
    static std::vector<float> ComputeShade(const TTerrainGrid& grid, const Vec3& direction, int side,
                                           uint64_t* steps = nullptr);

    TTextureRef targets[2];
    TTextureRef depth;
    TBufferRef vertices = -1;
    uint32_t vertexCapacity = 0, triangles = 0;
    // What the overlay was made from.
    uint32_t builtSerial = 0;
    Vec3 builtDirection{0, 0, 0};
    bool built = false;

private:
    void Build();
};

class TNode_GFX_GlobalTerraShadow_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_GlobalTerraShadow_Desc();
    static TNode_GFX_GlobalTerraShadow_Desc& Instance();
    const char* GetTypeName() override { return TNode_GFX_GlobalTerraShadow::kTypeName; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_TerraGlShadow_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_GlobalTerraShadow; }
    TNode_GFX* Clone(TNode_GFX*) override { return new TNode_GFX_GlobalTerraShadow; }
};
