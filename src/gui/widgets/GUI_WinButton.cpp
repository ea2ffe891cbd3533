/*
 * Places the button from its parent's bottom edge and turns presses, releases and keys into
 * commands.
 */
#include "gui/widgets/GUI_WinButton.h"

#include "engine/TInputDevices.h"
#include "gui/GUI_Skin.h"

void GUI_WinButton::GetScreenPosition(float& sx, float& sy) const {
    Base_Widget::GetScreenPosition(sx, sy);
    if (!parent) return;
    float px = 0, py = 0;
    parent->GetScreenPosition(px, py);
    // A parent at 0.2 that is 0.5 high puts a button with y 0 at 0.2 + 0.5 - 0.045 = 0.655; x
    // stays as the base class gave it.
    sy = py + parent->GetHeight() - kFromBottom + y;
}

void GUI_WinButton::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    skin.DrawElement(hot ? 11 : 3, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
    // Dark on the light skin (white would vanish on it); grey while focused.
    skin.DrawText(text, r, clip, 0.03f, WithAlpha(focused ? 0x7D7D7D : 0x37379B), true);
}

void GUI_WinButton::OnLButtonDown(float, float) {
    TakeFocusOnPress();
    pressed = true;
    SetModalChild(this);
    Raise(1);
}

void GUI_WinButton::OnLButtonUp(float, float) {
    // Given back before the test, so the modal hold ends even when OnHidden has already cleared
    // the press.
    ReleaseModalChild(this);
    if (!pressed) return;
    pressed = false;
    Raise(2);
}

void GUI_WinButton::OnKeys() {
    if ((g_Input.WasKeyPressed(DIK_DOWN) || g_Input.WasKeyPressed(DIK_RIGHT)) && parent) parent->FocusNextChild();
    else if ((g_Input.WasKeyPressed(DIK_UP) || g_Input.WasKeyPressed(DIK_LEFT)) && parent) parent->FocusPrevChild();
    else if (g_Input.WasKeyPressed(DIK_RETURN)) Raise(2);
}
