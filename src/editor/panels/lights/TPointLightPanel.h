// The point light's panel "IDD_PointLight": its colour as every light's,
// and its radius on the slider "IDPL_Radius" (half a unit a step).
// Depends on the light panel and the point light node.
#pragma once

#include "editor/panels/lights/TLightPanel.h"

class TPointLightPanel : public TLightPanel {
public:
    static constexpr const char* kRadius = "IDPL_Radius";
    // Steps of the slider: radii 0 to 100.
    static constexpr int kRadiusRange = 200;

    TPointLightPanel() : TLightPanel("PointLight", "IDPL") {}
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    static float RadiusOfPosition(int pos) { return float(pos) * 0.5f; }
    static int PositionOfRadius(float radius) { return int(radius * 2); }
};
