/*
 * Lets the picker edit a private copy of a colour, which Apply hands to the owner that opened it.
 */
#include "editor/panels/TPickedColour.h"

#include "gui/GUI_Manager.h"

void TPickedColour::Open(const void* owner, float r, float g, float b) {
    picked[0] = r, picked[1] = g, picked[2] = b;
    pickedFor = owner;
    g_GUI.ShowColorPicker(&picked[0], &picked[1], &picked[2]);
}

bool TPickedColour::Apply(const void* owner, float& r, float& g, float& b) {
    if (!pickedFor || pickedFor != owner) return false;
    r = picked[0], g = picked[1], b = picked[2];
    // Cleared only after the copy above, so the closing colour still reaches the owner.
    if (g_GUI.BuiltInMode() != 1) pickedFor = nullptr;
    return true;
}

void TPickedColour::Forget(const void* owner) {
    if (!owner || pickedFor == owner) pickedFor = nullptr;
}
