// The panel of the Ocean ("IDD_Ocean"): the cube map and the foam texture
// (buttons showing their names), the two water colours (sliders and
// swatches), and the seven wave values in the value rollouts below.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "editor/panels/water/TWaterColourControls.h"

class TOceanPanel : public TNodePanel {
public:
    TOceanPanel();
    const char* TypeName() const override { return "Ocean"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    TWaterColourControls colour1, colour2;
};
