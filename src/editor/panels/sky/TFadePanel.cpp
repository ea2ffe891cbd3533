/*
 * Keeps a fade colour, its three sliders, its swatch, the colour picker and the value rollouts in
 * step. OnPanelEvent writes slider moves into the node or opens the picker; RefreshPanel applies
 * the picker, bounds the colour and spreads the result to the controls. The array shown holds the
 * last colour seen, so that the rollouts are rewritten on a change and not on each refresh.
 */
#include "editor/panels/sky/TFadePanel.h"

#include <cmath>
#include <cstdio>

#include "editor/ValueRollouts.h"
#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "nodes/sky/TNode_Fade.h"

namespace {
// The order matches the indices of Channels: 0 is R, 1 is G, 2 is B.
constexpr const char* kSliders[3] = {"IDFade_R", "IDFade_G", "IDFade_B"};
constexpr const char* kSwatch = "IDFade_CLR";

float* Channels(TNode_Fade& f, int i) { return i == 0 ? &f.R : i == 1 ? &f.G : &f.B; }
}  // namespace

unsigned TFadePanel::SwatchColour(float r, float g, float b) { return SwatchColourOf(r, g, b); }

void TFadePanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_Fade", on);
    if (!on) {
        picker.Forget(&node);
        return;
    }
    auto& f = static_cast<TNode_Fade&>(node);
    // A picture without texture: a plain swatch of its colour.
    if (Base_Widget* swatch = g_GUI.FindByID(kSwatch)) swatch->SetShowsPicture(true);
    f.BoundColour();
    // Taken after the bounding, so an unchanged colour does not rewrite the rollouts on the first
    // refresh.
    for (int i = 0; i < 3; ++i) shown[i] = *Channels(f, i);
}

void TFadePanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& f = static_cast<TNode_Fade&>(node);
    picker.Apply(&node, f.R, f.G, f.B);
    // A value typed into a rollout (or the picker's) comes unchecked.
    f.BoundColour();
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const float v = *Channels(f, i);
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", double(v));
        // Rounds like the text beside it: 0.556 gives position 56 and "0.56".
        SetSlider(kSliders[i], 100, int(std::lround(v * 100)), text);
        changed |= v != shown[i];
        shown[i] = v;
    }
    g_GUI.SetColor(kSwatch, SwatchColour(f.R, f.G, f.B));
    if (changed)
        if (TValueContainer* values = TNode_Fade_Desc::Instance().GetValueContainer()) RefreshRollouts(*values);
}

void TFadePanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& f = static_cast<TNode_Fade&>(node);
    for (int i = 0; i < 3; ++i)
        if (g_GUI.IsCommand(kSliders[i], 8)) *Channels(f, i) = float(SliderPos(kSliders[i], 100)) * 0.01f;
    if (g_GUI.IsCommand(kSwatch, 11)) picker.Open(&node, f.R, f.G, f.B);
}
