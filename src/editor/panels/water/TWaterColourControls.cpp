/*
 * Keeps three sliders and a swatch in step with three colour channels owned by the caller. Refresh
 * lets the picker change the channels and then redraws the controls from them; Event reads a moved
 * slider or opens the picker. The caller's owner pointer tells the picker whose colour it edits.
 */
#include "editor/panels/water/TWaterColourControls.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"

namespace {
constexpr int kRange = 100;
}  // namespace

TWaterColourControls::TWaterColourControls(std::string r, std::string g, std::string b, std::string s)
    : ids{std::move(r), std::move(g), std::move(b)}, swatch(std::move(s)) {}

unsigned TWaterColourControls::SwatchColour(float r, float g, float b) { return SwatchColourOf(r, g, b); }

void TWaterColourControls::Forget(const void* owner) { picker.Forget(owner); }

void TWaterColourControls::Refresh(const void* owner, float& r, float& g, float& b) {
    picker.Apply(owner, r, g, b);
    const float* v[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.2f", double(*v[i]));
        // A NaN or infinite channel is shown at 0, since converting such a value to int is
        // undefined.
        const float p = std::isfinite(*v[i]) ? *v[i] * 100 : 0;
        // Truncated as the swatch is, but not a stop below where the thumb was put (0.46 x 100 is 45.99999).
        SetSlider(ids[i].c_str(), kRange, int(std::clamp(p + 1e-3f, 0.0f, float(kRange))), text);
    }
    g_GUI.SetColor(swatch.c_str(), SwatchColour(r, g, b));
}

bool TWaterColourControls::Event(const void* owner, float& r, float& g, float& b) {
    float* v[3] = {&r, &g, &b};
    // The first slider that reports a move is handled and ends the call: position 46 stores 0.46.
    for (int i = 0; i < 3; ++i)
        if (g_GUI.IsCommand(ids[i].c_str(), 8)) {
            *v[i] = float(SliderPos(ids[i].c_str(), kRange)) * 0.01f;
            Refresh(owner, r, g, b);
            return true;
        }
    if (g_GUI.IsCommand(swatch.c_str(), 11)) {
        picker.Open(owner, r, g, b);
        return true;
    }
    return false;
}
