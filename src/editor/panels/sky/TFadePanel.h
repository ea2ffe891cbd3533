// The fade's panel "IDD_Fade": a slider per colour channel with its value,
// the colour swatch (a double click opens the colour picker on it), and
// the type's value rollouts R, G, B below them. Every way in keeps the
// colour within 0..1, as the scene reader does.
// Depends on the fade node, the value rollouts and the panel controls.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "editor/panels/TPickedColour.h"

class TFadePanel : public TNodePanel {
public:
    const char* TypeName() const override { return "Fade"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // The swatch colour of a fade colour (each channel x 255, truncated).
    static unsigned SwatchColour(float r, float g, float b);

private:
    // The colour the rollouts last showed: they are rewritten only when
    // another control (or the picker) changed it.
    float shown[3] = {-1, -1, -1};
    TPickedColour picker;
};
