/*
 * Compares the box's text with the text last seen, so that only a change made by typing yields a
 * value.
 */
#include "editor/panels/tracks/TTypedNumber.h"

#include <cmath>
#include <cstdio>

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"

void TTypedNumber::Show(float value, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, double(value));
    ShowText(text);
}

void TTypedNumber::ShowText(const char* text) {
    g_GUI.SetText(id, text);
    seen = g_GUI.GetText(id);
}

bool TTypedNumber::Typed(float lo, float hi, float& value) {
    const std::string text = g_GUI.GetText(id);
    if (text == seen) return false;
    // Noted before parsing, so text that is no number is tried once, not on each call.
    seen = text;
    const float v = ReadNumberText(id, lo, hi, NAN);
    if (std::isnan(v)) return false;
    value = v;
    return true;
}
