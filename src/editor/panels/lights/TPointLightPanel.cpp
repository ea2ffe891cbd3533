/*
 * Adds a radius slider to the colour handling of TLightPanel: each override runs the base version
 * first, then writes or reads the radius.
 */
#include "editor/panels/lights/TPointLightPanel.h"

#include <cstdio>

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "nodes/lights/TNode_PointLight.h"

void TPointLightPanel::RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) {
    TLightPanel::RefreshPanel(ctx, node, gfx);
    const auto& l = static_cast<TNode_PointLight&>(node);
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(l.Radius));
    // A radius of 2.3 shows as "2.3" with the slider at 4; the node keeps 2.3 until the slider
    // sends a command.
    SetSlider(kRadius, kRadiusRange, PositionOfRadius(l.Radius), text);
}

void TPointLightPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) {
    TLightPanel::OnPanelEvent(ctx, node, gfx);
    if (g_GUI.IsCommand(kRadius, 8))
        static_cast<TNode_PointLight&>(node).Radius = RadiusOfPosition(SliderPos(kRadius, kRadiusRange));
}
