// The panel of a light with a colour: "IDD_AmbientLight" ("IDAL_R",
// "IDAL_G", "IDAL_B", "IDAL_CLR"), "IDD_DirectionLight" ("IDDL_...") and,
// with its radius slider, "IDD_PointLight" (TPointLightPanel).
// Depends on the light nodes, the colour sliders and the GUI manager.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"
#include "editor/panels/models/TColourSliders.h"

class TLightPanel : public TNodePanel {
public:
    // typeName "AmbientLight", prefix "IDAL": the dialog "IDD_" + typeName,
    // the controls prefix + "_R", "_G", "_B", "_CLR".
    TLightPanel(const char* typeName, const char* prefix);

    const char* TypeName() const override { return typeName.c_str(); }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // The colour of a light node of any of the three types (null for another type).
    struct Colour {
        float* r = nullptr;
        float* g = nullptr;
        float* b = nullptr;
    };
    static Colour ColourOf(TNode& node);

private:
    std::string typeName, dialog, r, g, b, swatch;
    TColourSliders colour;
};
