// Modifier "PtL Flare": a camera-facing glow on a point light whose
// brightness follows how much of the light is hidden behind what was drawn
// before it. A small sphere at the light is counted with occlusion query
// pairs (TOcclusionPairs), once whole and once as far as it passes the
// depth test; the share that passes is the glow's brightness, one frame
// late. A device without occlusion queries draws the glow at full
// brightness.
// Depends on the render device's query pool, the mesh, texture and buffer
// caches and the point light it is attached to.
#pragma once

#include <cstdint>

#include "engine/mesh/TMeshManager.h"
#include "engine/render/TOcclusionPairs.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "scene/TNode_GFX_MovesOwner.h"
#include "scene/TNode_GFX_Desc.h"

// Selected in the editor, it moves its node (TNode_GFX_MovesOwner).
class TNode_GFX_PL_Flare : public TNode_GFX_MovesOwner {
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
    bool QueriesAvailable() const { return occlusion.Available(); }

    char TexName[128] = "particle.jpg";
    TTextureRef texture;
    float Size = kDefaultSize;
    TBufferRef vertices = -1;
    TMeshRef testMesh;
    TOcclusionPairs occlusion;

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
