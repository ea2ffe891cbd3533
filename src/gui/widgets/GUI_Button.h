// A push or toggle button, drawn from skin elements 3-6 or from a picture
// holding its four states stacked vertically. Press: command 1 (and the
// capture, so the release reaches it anywhere); release after a press on
// it: command 2; right button: 3 / 4; keys while focused: Enter 5, Left 6,
// Right 7, Up and Down move the focus among the siblings.
#pragma once

#include "gui/Base_Widget.h"

class GUI_Button : public Base_Widget {
public:
    enum Style { kPush = 0, kPicturePush = 1, kToggle = 2, kPictureToggle = 3 };
    static constexpr float kCaptionSize = 0.025f;

    const char* GetKindName() const override { return "Button"; }
    bool CanTakeFocus() const override { return style == kPush; }
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while held: the press is over.
    void OnHidden() override { pressed = rightPressed = false; }
    void OnRButtonDown(float px, float py) override;
    void OnRButtonUp(float px, float py) override;
    void OnKeys() override;

    void SetPicture(const GUI_Picture& p) override { picture = p; }
    GUI_Picture GetPicture() const override { return picture; }
    void SetCentred(bool on) override { centred = on; }
    bool IsCentred() const override { return centred; }
    bool IsPressed() const { return pressed; }

private:
    bool pressed = false, rightPressed = false, centred = false;
    GUI_Picture picture;
};
