// The panel "IDD_Terra" of a terrain: its materials (added, replaced,
// deleted, chosen), the brushes of "Data/Editor/Brushes.txt" with the
// raise, lower and paint modes, the grid's size and extent, the fog and a
// grayscale picture for the heights; and the strokes in the view: while a
// mode is on the brush follows the pointer, and a left press in the view
// starts a stroke that lasts until the release.
// Depends on the GUI manager, the shared panel controls and the terrain node.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "editor/panels/TPickedColour.h"

class TNode_Terra;

class TTerraPanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_Terra";
    const char* TypeName() const override;
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override;

private:
    static void FillMaterials(TNode_Terra& t);
    static void FillGrid(TNode_Terra& t);
    static void FillFog(TNode_Terra& t);
    static void ShowMode(TNode_Terra& t);
    static void Resize(TNode_Terra& t);
    static void ImportHeights(TNode_Terra& t);
    static void ChooseMaterial(TNode_Terra& t, bool replace);

    bool leftWas = false;
    int shownMaterials = -1, shownMaterial = -2;
    TPickedColour fogPicker;
};
