// Modifier "DynamicLghting": draws its model lit by the scene's lights,
// per pixel, with the effect "DynamicLighting" instead of the model's own
// effect. The model itself is then left out of the render pass (it is
// hidden in the editor's sense) and shows only through this modifier.
// Depends on the model node, the scene's lights and the shader cache.
#pragma once

#include "scene/TNode_GFX_MovesOwner.h"
#include "scene/TNode_GFX_Desc.h"

// Selected in the editor, it moves its node (TNode_GFX_MovesOwner).
class TNode_GFX_PerPixelLighting : public TNode_GFX_MovesOwner {
public:
    static constexpr const char* kTypeName = "DynamicLghting";
    static constexpr const char* kEffect = "DynamicLighting";
    static constexpr int kRenderLayer = 10;
    // The effect's technique for a scene with exactly N direction lights is
    // this name followed by N ("RenderEMD_Lights0" .. 4); an effect without
    // it is drawn with the general technique.
    static constexpr const char* kLightCountTechnique = "RenderEMD_Lights";
    // Off: always the general technique (tests compare both).
    static inline bool byLightCount = true;

    void Attach(TNode* node) override;
    void Render() override;
    bool DrawsOpaque() const override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    // It draws its model's mesh where the model stands.
    bool DrawsWithinOwner() const override { return true; }
    // GAP: panel "IDD_PPLight" (it has no controls) joins with the scene editor.
};

class TNode_GFX_PerPixelLighting_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_PerPixelLighting_Desc();
    static TNode_GFX_PerPixelLighting_Desc& Instance();
    const char* GetTypeName() override { return TNode_GFX_PerPixelLighting::kTypeName; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_PerPixelLight_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_PerPixelLighting; }
    TNode_GFX* Clone(TNode_GFX*) override { return new TNode_GFX_PerPixelLighting; }
};
