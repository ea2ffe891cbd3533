// Modifier "Grass": blades of textured grass grown on the terrain, as many
// at each vertex as its painted intensity says, in layers of one texture
// and one size range each. A blade is two crossed upright quads at a random
// spot within half a cell of its vertex, standing on the ground, turned at
// random about the vertical; the "Grass" vertex program sways the tips.
// Layers follow the terrain's grid: a resized grid keeps the intensities
// where old and new grids overlap.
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

struct TGrassLayer {
    // Blades per terrain vertex, row by row over a numX x numZ grid.
    std::vector<int32_t> intensity;
    int numX = 0, numZ = 0;
    float MinWd = 1, MaxWd = 1;
    float MinHgt = 1.5f, MaxHgt = 1.5f;
    char TexName[128] = "none";
    TTextureRef texture;
    std::vector<TTerrainVertex> vertices;
    // Where each vertex's blades begin in vertices (numX x numZ + 1 entries
    // once grown): a change of the ground regrows only the blades over it.
    std::vector<uint32_t> start;
    // Vertices regrown in place since the last upload.
    uint32_t pendingFirst = 0, pendingEnd = 0;
    TBufferRef buffer = -1;
    uint32_t capacity = 0;
    uint32_t vertexCount = 0;  // in the device buffer
};

class TNode_GFX_TerraGrass : public TNode_GFX {
public:
    static constexpr const char* kTypeName = "Grass";
    static constexpr const char* kTextureFolder = "Data/Textures/Grass/";
    static constexpr const char* kVertexProgram = "Grass";
    static constexpr int kRenderLayer = 11;
    static constexpr int kVerticesPerBlade = 12;
    static constexpr int kMaxLayers = 16;
    // Bounds that keep a hostile intensity from growing a meadow without end.
    static constexpr int32_t kMaxPerVertex = 64;
    static constexpr int kMaxBladesPerLayer = 65536;
    static constexpr float kMaxBladeSize = 1000;

    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Attach(TNode* node) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    // The panel "IDD_TerraGrass" and painting by click live with the scene
    // editor (src/editor/panels/terrain); painting calls Paint.

    // The layer's blades on the grid, placed at random but the same for the
    // same vertex every time; a layer whose intensities are all 0 has none.
    // A layer asking for more than kMaxBladesPerLayer is thinned evenly over
    // the grid to that many, with a log line.
    static void BuildBlades(const TTerrainGrid& grid, TGrassLayer& layer);
    // After the heights of the vertices in region changed: the blades that
    // stand on that ground are grown again in place, as BuildBlades would
    // grow them. False (nothing done) when the layer was not grown on a grid
    // of this size.
    static bool RegrowOver(const TTerrainGrid& grid, TGrassLayer& layer, const TGridRegion& region);
    // Takes the layer to a numX x numZ grid, keeping the overlap.
    static void Refit(TGrassLayer& layer, int numX, int numZ);

    // Adds an empty layer sized to the terrain; it becomes the selected one.
    bool AddLayer();
    bool DeleteSelected();
    void LoadTexture(TGrassLayer& layer, const char* texName);
    // Sets the intensity of a terrain vertex in the selected layer to the
    // brush value and regrows the layer.
    bool Paint(int col, int row);
    // Regrows every layer on the terrain's ground.
    void RebuildAll();
    // Regrows one layer (after its sizes changed).
    void RebuildLayer(int index);

    std::vector<TGrassLayer> layers;
    int selected = -1;
    int brushValue = 5;
    int pointerCol = -1, pointerRow = -1;
    float time = 0;
    bool editing = false;

private:
    void Upload(TGrassLayer& layer);
    // Sends the vertices regrown in place.
    void UploadPending(TGrassLayer& layer);

    uint32_t builtSerial = 0;
};

class TNode_GFX_TerraGrass_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_TerraGrass_Desc();
    static TNode_GFX_TerraGrass_Desc& Instance();
    const char* GetTypeName() override { return TNode_GFX_TerraGrass::kTypeName; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_TerraGrass_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_TerraGrass; }
    TNode_GFX* Clone(TNode_GFX* source) override;
};
