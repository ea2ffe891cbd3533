// The panel of the FlatOcean ("IDD_FlatOcean"): the cube map (a button
// showing its name) and the water colour (sliders and swatch).
#pragma once

#include "editor/panels/TNodePanel.h"
#include "editor/panels/water/TWaterColourControls.h"

class TFlatOceanPanel : public TNodePanel {
public:
    TFlatOceanPanel();
    const char* TypeName() const override { return "FlatOcean"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    TWaterColourControls colour;
};
