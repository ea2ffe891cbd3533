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

unsigned Byte(float v) { return unsigned(std::clamp(v, 0.0f, 1.0f) * 255); }
}  // namespace

unsigned TColourSliders::SwatchColour(float r, float g, float b) {
    return 0xFF000000u | Byte(r) << 16 | Byte(g) << 8 | Byte(b);
}

void TColourSliders::Refresh(float& r, float& g, float& b) {
    if (picking) {
        r = std::clamp(picked[0], 0.0f, 1.0f);
        g = std::clamp(picked[1], 0.0f, 1.0f);
        b = std::clamp(picked[2], 0.0f, 1.0f);
        if (g_GUI.BuiltInMode() != 1) picking = false;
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
        picked[0] = std::clamp(r, 0.0f, 1.0f);
        picked[1] = std::clamp(g, 0.0f, 1.0f);
        picked[2] = std::clamp(b, 0.0f, 1.0f);
        picking = true;
        g_GUI.ShowColorPicker(&picked[0], &picked[1], &picked[2]);
    }
}
