// The panel of the two sprite emitter types ("IDD_ParticaleEmmiter",
// "IDD_ParticaleBoxEmmiter"): the texture (button and picture), the alpha
// toggle, and the twelve spawn values in the value rollouts below, kept in
// the ranges the scene file's reader keeps them in.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TSpriteEmitterPanel : public TNodePanel {
public:
    // prefix: "IDPRE" or "IDPRBE".
    TSpriteEmitterPanel(const char* typeName, const char* prefix);
    const char* TypeName() const override { return type.c_str(); }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    std::string type, dialog, load, tex, alpha;
};
