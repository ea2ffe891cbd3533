/*
 * Turns the cursor's x into an integer position and draws the thumb at the matching fraction of
 * the width. A press and the moves that follow it go through Track, which sets the position and
 * raises the command, while SetPos and SetRange change it silently.
 */
#include "gui/widgets/GUI_Slider.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Skin.h"

void GUI_Slider::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (skin.PartWidth(9, 0) > 0) thumbW = skin.PartWidth(9, 0);
    if (skin.PartHeight(9, 0) > 0) thumbH = skin.PartHeight(9, 0);
}

void GUI_Slider::SetRange(int max) {
    maximum = std::max(0, max);
    position = std::min(position, maximum);
}

void GUI_Slider::SetPos(int p) { position = std::clamp(p, 0, maximum); }

void GUI_Slider::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const uint32_t white = WithAlpha(0xFFFFFF);
    skin.DrawElement(7, r.x, r.y, r.w, r.h, clip, white);
    skin.DrawElement(8, r.x, r.y, r.w, r.h, clip, white);
    // An empty range keeps the thumb at the left end and avoids dividing by zero.
    const float d = maximum > 0 ? float(position) / float(maximum) : 0;
    skin.DrawElement(9, r.x + d * (r.w - thumbW), r.y + (r.h - thumbH) / 2, thumbW, thumbH, clip, white);
}

void GUI_Slider::Track(float px) {
    const GUI_Rect r = ScreenRect(false);
    const float span = r.w - thumbW / 2;
    const float d = span > 0 ? (px - r.x - thumbW / 2) / span : 0;
    // The fraction is limited to 0..1 first, so a captured mouse beyond either end gives 0 or the
    // maximum; 0.256 of 100 rounds to 26.
    position = d < 0 ? 0 : std::min(maximum, int(std::lround(std::min(d, 1.0f) * float(maximum))));
    Raise(8);
}

void GUI_Slider::OnLButtonDown(float px, float) {
    if (!enabled) return;
    dragging = true;
    SetModalChild(this);
    Track(px);
}

void GUI_Slider::OnMouseMove(float px, float) {
    if (enabled && dragging) Track(px);
}

void GUI_Slider::OnLButtonUp(float, float) {
    if (!dragging) return;
    dragging = false;
    ReleaseModalChild(this);
}
