// Modifier "Decals": rotated, textured rectangles laid onto the terrain
// (paths, puddles, burnt patches). Each decal covers the cells under its
// rectangle with the terrain's own triangles, its texture stretched over
// the rectangle and clamped to a transparent border outside it, lit and
// fogged as the ground. Geometry is remade when a decal changes or the
// ground does.
// Depends on the terrain node and the texture, buffer and shader caches.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "nodes/terrain/TTerrainGrid.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TTerrainMesh.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

struct TTerraDecal {
    float angle = 0;  // degrees
    float x = 0, y = 0, z = 0;
    float dx = 1, dz = 1;
    float alpha = 1;
    char TexName[128] = "none";
    TTextureRef texture;
    // The geometry, and where it sits in the modifier's shared buffer.
    std::vector<TTerrainVertex> vertices;
    uint32_t first = 0;
    int rebuild = 1;
    bool sendPending = false;  // its vertices changed in place, not yet sent
    Vec3 boxMin{0, 0, 0}, boxMax{0, 0, 0};
};

class TNode_GFX_TerraDecal : public TNode_GFX {
public:
    static constexpr const char* kTypeName = "Decals";
    static constexpr const char* kTextureFolder = "Data/Textures/Decals/";
    static constexpr int kRenderLayer = 11;
    static constexpr int kMaxDecals = 1000;
    // Vertices all decals together may hold: twice the largest grid
    // covered whole (about 28 MB). Decals past it, in list order, keep
    // their values but get no geometry.
    static constexpr size_t kMaxVertices = size_t{2} * 256 * 256 * 6;
    // Smaller decals have no area to stretch a texture over.
    static constexpr float kMinSize = 1e-3f;

    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Attach(TNode* node) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    // The manipulator places the selected decal: its position (held to the
    // grid), its angle about the vertical and its size (dx = dz = scale).
    void ApplyManipulator() override;
    // The manipulator over the selected decal (hidden without one).
    void SyncManipulator() override;
    // The decal whose centre, seen through worldViewProj (the terrain's
    // world, the view and the projection), lies within |(dx, dz)| / 4 clip
    // units of the pointer at clip (cx, cy); decals behind the eye are not
    // seen. -1 for none.
    int DecalAt(const Matrix& worldViewProj, float cx, float cy) const;
    static constexpr float kMaxSize = 1.0e6f;
    // The panel "IDD_TerraDecals", picking by click and the manipulator
    // live with the scene editor (src/editor/panels/terrain); they use the
    // operations below.

    // The terrain triangles of the cells under the decal, textured over its
    // rectangle; y becomes the ground height at the centre. No geometry for
    // a decal without area or wholly beside the grid. The cells are those
    // of the grid, so a decal never holds more than the grid's triangles;
    // one that would need more than room vertices gets none (false).
    static bool BuildGeometry(const TTerrainGrid& grid, TTerraDecal& decal, size_t room = kMaxVertices);

    // Adds a decal at (0, 0), 1 x 1, angle 0, and selects it; false when full.
    bool AddDecal();
    bool DeleteSelected();
    bool CopySelected();
    void LoadTexture(TTerraDecal& d, const char* texName);
    void SetAlpha(int index, float alpha);
    // Whether the decal's geometry reaches the ground of the vertices in region.
    static bool Covers(const TTerrainGrid& grid, const TTerraDecal& decal, const TGridRegion& region);

    std::vector<TTerraDecal> decals;
    int selected = -1;
    bool editing = false;

    // Sends what changed to the device (Render does it before drawing).
    void Upload();

private:

    TBufferRef buffer = -1;
    uint32_t capacity = 0;
    uint32_t builtSerial = 0;
    bool uploadPending = true;
    int overBudgetLogged = 0;
};

class TNode_GFX_TerraDecal_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_TerraDecal_Desc();
    static TNode_GFX_TerraDecal_Desc& Instance();
    const char* GetTypeName() override { return TNode_GFX_TerraDecal::kTypeName; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_TerraDecals_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_TerraDecal; }
    TNode_GFX* Clone(TNode_GFX* source) override;
};
