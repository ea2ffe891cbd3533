// A dialog's own button (OK, Cancel) placed from the bottom of its parent:
// its y counts from 0.045 above the parent's bottom edge. Press: command
// 1; release after a press on it, or Enter while focused: command 2.
#pragma once

#include "gui/Base_Widget.h"

class GUI_WinButton : public Base_Widget {
public:
    static constexpr float kFromBottom = 0.045f;

    const char* GetKindName() const override { return "WinButton"; }
    bool CanTakeFocus() const override { return true; }
    void GetScreenPosition(float& sx, float& sy) const override;
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while held: the press is over.
    void OnHidden() override { pressed = false; }
    void OnKeys() override;

private:
    bool pressed = false;
};
