// Three colour sliders (0..100 for 0..1, the value shown beside each) and a
// swatch that opens the colour picker on a double click: the colour part
// of the model's and the lights' panels. While the picker is open it works
// on this object's own copy of the colour, which goes into the node each
// frame, so a node that goes away meanwhile leaves the picker nothing to
// write into.
// Depends on the GUI manager and the panel controls.
#pragma once

#include "editor/panels/TPickedColour.h"

class TColourSliders {
public:
    TColourSliders(const char* r, const char* g, const char* b, const char* swatch)
        : ids{r, g, b}, swatch(swatch) {}

    // The sliders, their values and the swatch show the colour; while the
    // picker runs, its colour goes into r, g, b first.
    void Refresh(float& r, float& g, float& b);
    // A slider moved or the swatch double-clicked this frame.
    void Events(float& r, float& g, float& b);
    // The picker's colour stops going anywhere (the node's panel closes).
    void Detach() { picker.Forget(); }
    bool Picking() const { return picker.Picking(); }

    // The swatch's colour for 0..1 components: opaque, each x 255 truncated.
    static unsigned SwatchColour(float r, float g, float b);

private:
    const char* ids[3];
    const char* swatch;
    TPickedColour picker;
};
