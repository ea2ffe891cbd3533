/*
 * Draws a button according to its state and turns mouse and key input into numbered commands. A
 * press sets the pressed flag and takes the capture; the release gives it back and raises the
 * click only if the flag is still set. Draw reads the same flags, so the look follows the input
 * handlers without further calls.
 */
#include "gui/widgets/GUI_Button.h"

#include "engine/TInputDevices.h"
#include "gui/GUI_Skin.h"

void GUI_Button::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    if (style == kPicturePush || style == kPictureToggle) {
        // The picture is cut into four rows of 0.25: row 2 covers v from 0.5 to 0.75. A checked
        // toggle uses the pressed row, or the hot row under the pointer.
        int row = 0;  // normal, hot, pressed, disabled
        if (!enabled)
            row = 3;
        else if (style == kPictureToggle && check)
            row = hot ? 1 : 2;
        else if (pressed)
            row = 2;
        else if (hot)
            row = 1;
        skin.DrawPicture(picture, r.x, r.y, r.w, r.h, 0, row * 0.25f, 1, row * 0.25f + 0.25f, clip,
                         WithAlpha(0xFFFFFF));
    } else {
        int element = 3;
        uint32_t tint = 0xFFFFFF;
        if (!enabled)
            tint = 0xC8C8C8;
        else if (style == kToggle && check)
            element = hot ? 4 : 6;
        else if (pressed)
            element = 6;
        else if (focused)
            element = 5;
        else if (hot)
            element = 4;
        skin.DrawElement(element, r.x, r.y, r.w, r.h, clip, WithAlpha(tint));
    }
    skin.DrawText(text, r, clip, kCaptionSize, WithAlpha(enabled ? 0x37379B : 0xB4B4B4), centred);
}

void GUI_Button::OnLButtonDown(float, float) {
    TakeFocusOnPress();
    pressed = true;
    // Flipped before command 1 is raised, so check already holds the new state by then.
    if (style == kToggle || style == kPictureToggle) check = check ? 0 : 1;
    SetModalChild(this);
    Raise(1);
}

void GUI_Button::OnLButtonUp(float, float) {
    // Released before the test, so the capture is given back even when OnHidden has cleared
    // pressed.
    ReleaseModalChild(this);
    // Only the release of a press that began on the button is a click.
    if (!pressed) return;
    pressed = false;
    Raise(2);
}

void GUI_Button::OnRButtonDown(float, float) {
    rightPressed = true;
    Raise(3);
}

void GUI_Button::OnRButtonUp(float, float) {
    if (!rightPressed) return;
    rightPressed = false;
    Raise(4);
}

// One key is handled per call, with Down tested first. Without a parent, Up and Down do nothing.
void GUI_Button::OnKeys() {
    if (g_Input.WasKeyPressed(DIK_DOWN) && parent) parent->FocusNextChild();
    else if (g_Input.WasKeyPressed(DIK_UP) && parent) parent->FocusPrevChild();
    else if (g_Input.WasKeyPressed(DIK_RETURN)) Raise(5);
    else if (g_Input.WasKeyPressed(DIK_LEFT)) Raise(6);
    else if (g_Input.WasKeyPressed(DIK_RIGHT)) Raise(7);
}
