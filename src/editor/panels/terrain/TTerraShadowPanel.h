// The panel "IDD_TerraGlShadow" of a terrain's shadow overlay: the overlay
// made again on request (it also follows the ground and the light by
// itself).
// Depends on the GUI manager and the shadow modifier.
#pragma once

#include "editor/panels/TNodePanel.h"

class TTerraShadowPanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_TerraGlShadow";
    const char* TypeName() const override;
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
};
