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
#include "nodes/terrain/TNode_Terra.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

// The light computation of the overlay and what it needs to be brought up
// to date when part of the ground changes: per sample its light and the
// step of its walk that met the ground (-1 none).
struct TShadeField {
    int side = 0;
    Vec3 direction{0, 0, 0};
    std::vector<float> shade;
    std::vector<int32_t> hitStep;
    // Samples whose light changed in the last Update, as a rectangle.
    int a0 = 0, b0 = 0, a1 = -1, b1 = -1;
};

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

    // Light kept at each of side x side points evenly spread over the
    // grid (row by row, first row at +z), 1 lit to kShadowShade in shadow,
    // for light travelling along direction (grid-local space). A light that
    // comes from below the horizon leaves everything lit. Each walk takes
    // at most 4 (NumX + NumZ) + 2 steps, whatever the extent; steps, when
    // given, counts them all.
    static std::vector<float> ComputeShade(const TTerrainGrid& grid, const Vec3& direction, int side,
                                           uint64_t* steps = nullptr);
    // The same into a field kept for updates.
    static void ComputeField(const TTerrainGrid& grid, const Vec3& direction, int side, TShadeField& field,
                             uint64_t* steps = nullptr);
    // Brings the field up to date after the heights of the vertices in
    // region changed: only the samples whose walks can cross the changed
    // ground are walked again, and only over that ground where the rest of
    // the walk is known. The field comes out as ComputeField would make it.
    static void UpdateField(const TTerrainGrid& grid, const TGridRegion& region, TShadeField& field,
                            uint64_t* steps = nullptr);
    // Rebuilds the overlay; a partial rebuild when only part of the ground
    // changed since the last one (the picture is the same).
    void Rebuild(bool whole);

    TTextureRef targets[2];
    TTextureRef depth;
    TBufferRef vertices = -1;
    uint32_t vertexCapacity = 0, triangles = 0;
    // What the overlay was made from.
    uint32_t builtSerial = 0;
    Vec3 builtDirection{0, 0, 0};
    bool built = false;
    TShadeField field;

private:
    void Build();
    void BuildPart(const TGridRegion& region);
    // Sends the cells' triangles from cell index first to last (row by
    // row) to the vertex buffer, which holds the whole grid.
    void WriteCells(const TTerrainGrid& grid, size_t first, size_t last);
    // Writes the overlay texels from the samples, within the texel rows
    // y0..y1 and columns x0..x1.
    bool WriteTexels(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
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
