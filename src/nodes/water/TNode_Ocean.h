// Node "Ocean": an endless sea of deep-water waves at height 0. One
// 128 x 128 unit patch is simulated (TOceanWaves) and drawn 14 x 14 times
// round the camera, drifting with deltaX / deltaZ; shaded by the effect
// "Ocean" with the animated normal map, a cube map, the mirrored scene
// (only nodes with the "Reflection" modifier) and a foam texture. The
// seven wave values are stored through the type's value container.
// Depends on the wave simulation, the reflection pass, the normal-map
// generator, the camera and the texture, shader and buffer caches.
#pragma once

#include <memory>

#include "engine/render/TBufferPool.h"
#include "engine/render/TNormalMapGenerator.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/water/TOceanWaves.h"
#include "nodes/water/TWaterReflection.h"
#include "scene/TNode_Desc.h"

class TNode_Ocean : public TNode {
public:
    static constexpr const char* kTypeName = "Ocean";
    static constexpr const char* kEffect = "Ocean";
    static constexpr const char* kTechnique = "Ocean";
    static constexpr const char* kTextureFolder = "Data/Textures/";
    static constexpr const char* kDefaultCube = "cubemap.dds";
    static constexpr const char* kDefaultFoam = "water.ifl";
    static constexpr const char* kDefaultFoamFolder = "Data/Textures/Water2/";
    static constexpr int kVertexCount = TOceanWaves::kGridPoints;  // 1089
    static constexpr int kTriangleCount = 2 * TOceanWaves::kN * TOceanWaves::kN;  // 2048
    static constexpr int kIndexCount = 3 * kTriangleCount;
    static constexpr int kPatches = 14;  // per side, round the camera
    static constexpr float kTexRepeat = 0.09375f;  // three repeats across a patch

    // Defaults of the stored values.
    static constexpr float kHeight = 0.25f, kScale = 1.0f, kChopy = 0.4f, kDeltaX = -3.0f, kDeltaZ = 0;
    static constexpr float kRefPow = 1.0f, kPenaPow = 0.15f;
    static constexpr float kColour1[3] = {11 / 255.0f, 26 / 255.0f, 25 / 255.0f};
    static constexpr float kColour2[3] = {107 / 255.0f, 134 / 255.0f, 159 / 255.0f};

    TNode_Ocean();
    ~TNode_Ocean() override;

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Render() override;
    void Update(float dt) override;
    void OnPanelEvent() override {}
    void ShowPanel(bool) override {}
    void RefreshPanel() override {}
    // The panel "IDD_Ocean" is the editor's (TOceanPanel).
    void Release() override;
    TNode_Desc* GetDesc() override;
    virtual void RenderReflection();

    void LoadCubeTexture(const char* name);
    void LoadFoamTexture(const char* name, const char* folder);
    // A new wind: the spectrum is drawn again. A wind that is not a finite,
    // moving one is refused with one log line and the old wind stays.
    bool SetWind(double x, double z);
    // Values that are not numbers (or a scale that is not positive) go back
    // to their defaults, with one log line naming them; true when any did.
    bool SanitizeValues();

    // The index list of the patch (what Init writes into the index buffer).
    static void FillIndices(uint16_t* out);
    // Where the patches are centred: the camera's position cut to whole
    // patches, toward zero.
    static float TileOrigin(float cameraCoordinate, float tileSize);
    // Patch copies drawn by the last Render, per pass (those wholly out of
    // sight are left out).
    int LastPatchesDrawn() const { return lastPatches; }

    float scale_height = kHeight;
    float scale = kScale;
    float lambda = kChopy;
    float deltaX = kDeltaX, deltaZ = kDeltaZ;
    float refPow = kRefPow, penaPow = kPenaPow;
    float R1 = kColour1[0], G1 = kColour1[1], B1 = kColour1[2];
    float R2 = kColour2[0], G2 = kColour2[1], B2 = kColour2[2];
    char cubeTexName[512] = "cubemap.dds";
    char wtsplashTexName[512] = "water.ifl";
    char wtsplashFolder[512] = "Data/Textures/Water2/";
    TTextureRef cubeTexture, foamTexture;
    TWaterReflection reflection;
    TBufferRef vertices = -1, indices = -1;
    int vertexCount = kVertexCount, triangleCount = kTriangleCount;
    std::unique_ptr<TNormalMapGenerator> generator;
    double waveTime = 0;
    double windX = TOceanWaves::kDefaultWindX, windZ = TOceanWaves::kDefaultWindZ;
    float phillipsAmplitude = TOceanWaves::kDefaultAmplitude;
    float offsetX = 0, offsetZ = 0;
    std::unique_ptr<TOceanWaves> waves;

private:
    void WriteVertices();
    int lastPatches = 0;
};

class TNode_Ocean_Desc : public TNode_Desc {
public:
    static TNode_Ocean_Desc& Instance();
    const char* GetTypeName() override { return TNode_Ocean::kTypeName; }
    const char* GetCategory() override { return "Enviroment"; }
    const char* GetValuePanelName() override { return "IDD_Ocean"; }
    bool IsCloneable() override { return false; }
    bool HasPosition() override { return false; }
    bool HasScale() override { return false; }
    TValueContainer* GetValueContainer() override;

protected:
    TNode* NewNode() override { return new TNode_Ocean; }
};
