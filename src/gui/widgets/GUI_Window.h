// A dialog: skin elements 1, 2 and 0 over its rectangle and its caption in
// a band at the top; its client area is inset by element 1's margins.
// Windows do not move.
#pragma once

#include "gui/Base_Widget.h"

class GUI_Window : public Base_Widget {
public:
    static constexpr float kCaptionBand = 0.035f, kCaptionTop = 0.0025f, kCaptionSize = 0.03f;
    const char* GetKindName() const override { return "Window"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
};
