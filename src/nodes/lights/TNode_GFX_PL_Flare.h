// Modifier "PtL Flare": a camera-facing glow on a point light whose
// brightness follows how much of the light is hidden behind what was drawn
// before it. A small sphere at the light is counted twice with occlusion
// queries, once whole and once as far as it passes the depth test; the
// share that passes is the glow's brightness. The queries come in two
// pairs used in alternate frames: each frame issues one pair and reads the
// other, issued the frame before, so the answer is always ready and the
// brightness lags one frame. A device without occlusion queries draws the
// glow at full brightness.
// Depends on the render device's query pool, the mesh, texture and buffer
// caches and the point light it is attached to.
#pragma once

#include <cstdint>

#include "engine/mesh/TMeshManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

class TNode_GFX_PL_Flare : public TNode_GFX {
public:
    static constexpr const char* kTypeName = "PtL Flare";
    static constexpr const char* kTextureFolder = "Data/Textures/";
    static constexpr const char* kDefaultTexture = "particle.jpg";
    static constexpr const char* kTestMesh = "Sphere.emd";
    static constexpr const char* kTestMeshFolder = "Data/Editor/Meshes/";
    static constexpr float kDefaultSize = 3;
    static constexpr int kRenderLayer = 12;
    static constexpr int kVertices = 6;

    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Attach(TNode* node) override;
    void Render() override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    // GAP: panel "IDD_PL_Flare" (texture button, picture, size slider)
    // joins with the scene editor.

    // Loads TexName from the texture folder into the slot.
    void LoadTexture();
    // The brightness the last Render drew with, 0..1.
    float Visibility() const { return visibility; }
    bool QueriesAvailable() const { return queriesAvailable; }

    char TexName[128] = "particle.jpg";
    TTextureRef texture;
    float Size = kDefaultSize;
    TBufferRef vertices = -1;
    TMeshRef testMesh;
    // [pair][0] counts the whole sphere, [pair][1] what passes the depth test.
    int queries[2][2] = {{-1, -1}, {-1, -1}};
    int pair = 0;  // the pair issued this frame
    uint32_t lastTotal = 0, lastVisible = 0;
    bool queriesAvailable = false;

private:
    // Issues this frame's pair and reads the other; the visible share.
    float MeasureVisibility();
    float visibility = 1;
};

class TNode_GFX_PL_Flare_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_PL_Flare_Desc();
    static TNode_GFX_PL_Flare_Desc& Instance();
    const char* GetTypeName() override { return TNode_GFX_PL_Flare::kTypeName; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_PL_Flare_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_PL_Flare; }
    TNode_GFX* Clone(TNode_GFX* source) override;
};
