/*
 * Connects one set of colour sliders to three light types. ColourOf picks the node's R, G and B by
 * its type name, RefreshPanel and OnPanelEvent pass them on to the sliders, and hiding the dialog
 * detaches the sliders.
 */
#include "editor/panels/lights/TLightPanel.h"

#include <cstring>

#include "gui/GUI_Manager.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/lights/TNode_PointLight.h"
#include "scene/TNode_Desc.h"

// The colour sliders are given pointers into the id strings, so those strings must be built first.
// Members are built in the order the class declares them, so colour has to stay declared after
// them.
TLightPanel::TLightPanel(const char* type, const char* prefix)
    : typeName(type),
      dialog(std::string("IDD_") + type),
      r(std::string(prefix) + "_R"),
      g(std::string(prefix) + "_G"),
      b(std::string(prefix) + "_B"),
      swatch(std::string(prefix) + "_CLR"),
      colour(r.c_str(), g.c_str(), b.c_str(), swatch.c_str()) {}

TLightPanel::Colour TLightPanel::ColourOf(TNode& node) {
    // static_cast checks nothing, so the type name is compared before each cast.
    TNode_Desc* d = node.GetDesc();
    const char* type = d ? d->GetTypeName() : "";
    if (std::strcmp(type, TNode_AmbientLight::kTypeName) == 0) {
        auto& l = static_cast<TNode_AmbientLight&>(node);
        return {&l.R, &l.G, &l.B};
    }
    if (std::strcmp(type, TNode_DirectionLight::kTypeName) == 0) {
        auto& l = static_cast<TNode_DirectionLight&>(node);
        return {&l.R, &l.G, &l.B};
    }
    if (std::strcmp(type, TNode_PointLight::kTypeName) == 0) {
        auto& l = static_cast<TNode_PointLight&>(node);
        return {&l.R, &l.G, &l.B};
    }
    return {};
}

void TLightPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(dialog.c_str(), on);
    if (!on) colour.Detach();
}

void TLightPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    const Colour c = ColourOf(node);
    // The three pointers are set together or not at all, so testing r covers g and b.
    if (c.r) colour.Refresh(*c.r, *c.g, *c.b);
}

void TLightPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    const Colour c = ColourOf(node);
    if (c.r) colour.Events(*c.r, *c.g, *c.b);
}
