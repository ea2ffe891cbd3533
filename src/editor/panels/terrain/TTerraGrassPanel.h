// The panel "IDD_TerraGrass" of a terrain's grass: layers added and
// deleted, their texture, blade heights and widths (read from their boxes
// at every refresh), the brush value (blades a vertex) and, while
// "IDTG_ED" is on, the view: the vertex under the pointer is marked, and a
// left click sets its blades in the selected layer to the brush value.
// Depends on the GUI manager, the shared panel controls and the grass
// modifier.
#pragma once

#include <cstddef>

#include "editor/panels/TNodePanel.h"

class TNode_GFX_TerraGrass;

class TTerraGrassPanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_TerraGrass";
    static constexpr int kBrushRange = 40;
    const char* TypeName() const override;
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override;
    void RenderEditor(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    static TNode_GFX_TerraGrass* Of(TNode_GFX* gfx);

private:
    void Fill(TNode_GFX_TerraGrass& g);

    bool leftWas = false;
    size_t shownCount = 0;
    int shownLayer = -2;
};
