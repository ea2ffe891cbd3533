#include "editor/panels/models/TColourSliders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"

namespace {
constexpr int kRange = 100;
// Rounded: a value set from a position (x 0.01 in float) gives that
// position back, where truncating would put the thumb a step lower.
int SliderOf(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * kRange)); }
}  // namespace

unsigned TColourSliders::SwatchColour(float r, float g, float b) { return SwatchColourOf(r, g, b); }

void TColourSliders::Refresh(float& r, float& g, float& b) {
    // The picker is opened for this panel alone, whichever node it shows:
    // Detach drops it when the panel closes.
    if (picker.Apply(this, r, g, b)) {
        r = std::clamp(r, 0.0f, 1.0f);
        g = std::clamp(g, 0.0f, 1.0f);
        b = std::clamp(b, 0.0f, 1.0f);
    }
    const float* v[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double(*v[i]));
        SetSlider(ids[i], kRange, SliderOf(*v[i]), text);
    }
    g_GUI.SetColor(swatch, SwatchColour(r, g, b));
}

void TColourSliders::Events(float& r, float& g, float& b) {
    float* v[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i)
        if (g_GUI.IsCommand(ids[i], 8)) *v[i] = float(SliderPos(ids[i], kRange)) * 0.01f;
    if (g_GUI.IsCommand(swatch, 11) && g_GUI.BuiltInMode() == 0) {
        picker.Open(this, std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f));
    }
}
