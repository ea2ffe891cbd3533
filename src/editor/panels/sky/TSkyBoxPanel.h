// The sky box's panel "IDD_SkyBox": the six sides in a list, the selected
// side's texture as a picture and its file on the load button.
// Depends on the sky-box node, the texture cache and the panel controls.
#pragma once

#include "editor/panels/TNodePanel.h"

class TNode_SkyBox;

class TSkyBoxPanel : public TNodePanel {
public:
    const char* TypeName() const override { return "SkyBox"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    static void ShowSide(TNode_SkyBox& sky);
};
