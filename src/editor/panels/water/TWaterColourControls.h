// Three sliders and a swatch that edit one colour of a water panel: each
// slider shows its channel x 100 (value beside it), a move stores the
// position x 0.01, a double click on the swatch opens the colour picker on
// the three channels.
#pragma once

#include <string>

#include "editor/panels/TPickedColour.h"

class TWaterColourControls {
public:
    // IDs: red, green, blue sliders and the swatch.
    TWaterColourControls(std::string r, std::string g, std::string b, std::string swatch);
    // Sliders and swatch from the channels; while the colour picker opened
    // on them is up, the channels take its colour first.
    void Refresh(const void* owner, float& r, float& g, float& b);
    // A slider moved or the swatch double-clicked this frame; true when so.
    bool Event(const void* owner, float& r, float& g, float& b);
    // The owner (the node) is no longer shown: the picker, should it still
    // be up, edits nothing of it any more.
    void Forget(const void* owner);
    // 0xFF000000 + (r x 255) x 65536 + (g x 255) x 256 + b x 255, each truncated.
    static unsigned SwatchColour(float r, float g, float b);

private:
    std::string ids[3], swatch;
    TPickedColour picker;
};
