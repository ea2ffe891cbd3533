// The Music node's panel "IDD_Music": the intro and loop files (buttons
// captioned with the stored names) and the volume slider.
// Depends on the music node, the sound manager and the panel controls.
#pragma once

#include "editor/panels/TNodePanel.h"

class TMusicPanel : public TNodePanel {
public:
    const char* TypeName() const override { return "Music"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
};
