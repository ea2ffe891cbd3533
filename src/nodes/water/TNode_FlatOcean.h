// Node "FlatOcean": an endless flat sea at height 0, a 25-vertex grid of
// 512 x 512 units drawn 14 x 14 times round the camera; its look comes
// entirely from the effect "FlatOcean" (animated normal map, cube map and
// the mirrored scene). A device without vertex programs 2.0 gets a plain
// textured plane instead, without reflection or normal map.
// Depends on the reflection pass, the normal-map generator, the camera and
// the texture, shader and buffer caches.
#pragma once

#include <memory>

#include "engine/render/TBufferPool.h"
#include "engine/render/TNormalMapGenerator.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/water/TWaterReflection.h"
#include "scene/TNode_Desc.h"

class TNode_FlatOcean : public TNode {
public:
    static constexpr const char* kTypeName = "FlatOcean";
    static constexpr const char* kEffect = "FlatOcean";
    static constexpr const char* kTechnique = "FlatOcean";
    static constexpr const char* kTextureFolder = "Data/Textures/";
    static constexpr const char* kWaterTexture = "Water.ifl";
    static constexpr const char* kWaterFolder = "Data/Textures/Water2/";
    static constexpr int kSide = 5;  // vertices per side
    static constexpr int kVertexCount = kSide * kSide;
    static constexpr int kTriangleCount = 2 * (kSide - 1) * (kSide - 1);
    static constexpr int kIndexCount = 3 * kTriangleCount;
    static constexpr float kTileSize = 512;
    static constexpr int kTiles = 14;  // per side, round the camera
    static constexpr float kColour[3] = {0.07f, 0.57f, 0.86f};
    // The mirror's clip plane sits this far under the surface.
    static constexpr float kClipDepth = -0.1f;

    TNode_FlatOcean();
    ~TNode_FlatOcean() override;

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Update(float dt) override;
    void OnPanelEvent() override {}
    void ShowPanel(bool) override {}
    void RefreshPanel() override {}
    // The panel "IDD_FlatOcean" is the editor's (TFlatOceanPanel).
    void Release() override;
    TNode_Desc* GetDesc() override;
    virtual void RenderReflection();

    void LoadCubeTexture(const char* name);
    bool SanitizeValues();
    static void FillIndices(uint16_t* out);
    // Tiles drawn by the last Render, per pass.
    int LastTilesDrawn() const { return lastTiles; }
    bool UsesShaders() const { return shaders; }

    float R = kColour[0], G = kColour[1], B = kColour[2];
    char cubeTexName[512] = "cubemap.dds";
    TTextureRef cubeTexture, waterTexture;
    TWaterReflection reflection;
    TBufferRef vertices = -1, indices = -1;
    int vertexCount = kVertexCount, triangleCount = kTriangleCount;
    std::unique_ptr<TNormalMapGenerator> generator;
    double sceneTime = 0;  // seconds, for the normal map

private:
    void DrawTiles(const TShaderRef* effect);
    void WriteVertices();
    bool shaders = false;
    int lastTiles = 0;
};

class TNode_FlatOcean_Desc : public TNode_Desc {
public:
    static TNode_FlatOcean_Desc& Instance();
    const char* GetTypeName() override { return TNode_FlatOcean::kTypeName; }
    const char* GetCategory() override { return "Enviroment"; }
    bool IsCloneable() override { return false; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }

protected:
    TNode* NewNode() override { return new TNode_FlatOcean; }
};
