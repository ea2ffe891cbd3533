// A frame that groups controls: skin elements 25 and 26, client area inset
// by element 25's margins.
#pragma once

#include "gui/Base_Widget.h"

class GUI_Panel : public Base_Widget {
public:
    const char* GetKindName() const override { return "Panel"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
};
