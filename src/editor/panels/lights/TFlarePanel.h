// The "PtL Flare" modifier's panel "IDD_PL_Flare": the glow's texture (the
// button "IDPLF_Load" names it, the picture "IDPLF_Tex" shows it) and its
// size on the slider "IDPLF_Size" (0.1 to 15.1).
// Depends on the flare modifier, the scene editing and the GUI manager.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TNode_GFX_PL_Flare;

class TFlarePanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_PL_Flare";
    static constexpr int kSizeRange = 100;

    const char* TypeName() const override { return "PtL Flare"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // What the load button does with the chosen file: it is taken into
    // "Data/Textures/" and loaded; a file that cannot be used is said and
    // the flare keeps its texture. False when the texture did not change.
    static bool TakeTextureFile(TPanelContext& ctx, TNode_GFX_PL_Flare& flare, const std::string& path);
    static float SizeOfPosition(int pos) { return float(pos) * 0.15f + 0.1f; }
    // Rounded: a size set from a position gives that position back.
    static int PositionOfSize(float size);
};
