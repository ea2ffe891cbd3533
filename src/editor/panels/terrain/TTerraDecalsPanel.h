// The panel "IDD_TerraDecals" of a terrain's decals: decals added, copied,
// deleted, textured and faded, the list to choose one; and, while
// "IDTDC_ED" is on, the view: a click on a decal selects it, a click on
// the ground elsewhere brings the selected one there, and the manipulator
// moves, turns and sizes the selected one.
// Depends on the GUI manager, the shared panel controls and the decals
// modifier.
#pragma once

#include <cstddef>

#include "editor/panels/TNodePanel.h"

class TNode_GFX_TerraDecal;

class TTerraDecalsPanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_TerraDecals";
    const char* TypeName() const override;
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override;

    static TNode_GFX_TerraDecal* Of(TNode_GFX* gfx);

private:
    static void Fill(TNode_GFX_TerraDecal& d);
    static void ShowSelected(TNode_GFX_TerraDecal& d);

    bool leftWas = false;
    size_t shownCount = 0;
    int shownSelected = -2;
};
