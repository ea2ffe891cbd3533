/*
 * Keeps an integer position from 0 to the maximum and converts it to and from thumb geometry. The
 * thumb length is cached: a negative value marks it as unknown, and ThumbLength computes it at the
 * next use. Drawing and dragging both rely on that length and on the track, the bar's length
 * without its two arrows.
 */
#include "gui/widgets/GUI_ScrollBar.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Skin.h"

void GUI_ScrollBar::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (skin.PartWidth(15, 0) > 0) arrowH = skin.PartWidth(15, 0);
    if (skin.PartHeight(20, 0) > 0) arrowV = skin.PartHeight(20, 0);
}

void GUI_ScrollBar::SetStyle(int s) {
    Base_Widget::SetStyle(s);
    thumb = -1;
}

// Also returns the position to 0, so a caller that wants to keep it must read it before and set it
// again after.
void GUI_ScrollBar::SetRange(int max) {
    maximum = std::max(0, max);
    position = 0;
    thumb = -1;
}

void GUI_ScrollBar::SetPos(int p) { position = std::clamp(p, 0, maximum); }

void GUI_ScrollBar::Relayout() { thumb = -1; }

float GUI_ScrollBar::ThumbLength() {
    if (thumb < 0) {
        const float L = Track();
        // A vertical track of 0.5 with maximum 96 gives 0.5 - 0.125 = 0.375; a large range stops
        // at kMinThumb.
        thumb = std::max(kMinThumb, L - float(maximum) / (IsVertical() ? 768.0f : 1024.0f));
    }
    return thumb;
}

float GUI_ScrollBar::ThumbOffset() {
    const float t = ThumbLength(), L = Track();
    // Position 48 of 96 puts that thumb half of the free 0.125 past the arrow. With an empty range
    // it stays at the arrow, which avoids dividing by zero.
    return ArrowSize() + (maximum > 0 ? std::max(0.0f, L - t) * float(position) / float(maximum) : 0);
}

void GUI_ScrollBar::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const uint32_t white = WithAlpha(0xFFFFFF);
    const float a = ArrowSize(), t = ThumbLength(), off = ThumbOffset();
    if (IsVertical()) {
        skin.DrawElement(17, r.x, r.y, r.w, r.h, clip, white);
        skin.DrawElement(20, r.x, r.y, r.w, a, clip, white);
        skin.DrawElement(21, r.x, r.y + r.h - a, r.w, a, clip, white);
        skin.DrawElement(dragging ? 19 : 18, r.x, r.y + off, r.w, t, clip, white);
    } else {
        skin.DrawElement(12, r.x, r.y, r.w, r.h, clip, white);
        skin.DrawElement(15, r.x, r.y, a, r.h, clip, white);
        skin.DrawElement(16, r.x + r.w - a, r.y, a, r.h, clip, white);
        skin.DrawElement(dragging ? 14 : 13, r.x + off, r.y, t, r.h, clip, white);
    }
}

void GUI_ScrollBar::OnLButtonDown(float px, float py) {
    if (!enabled) return;
    const GUI_Rect r = ScreenRect(false);
    const float along = Along(px, py) - (IsVertical() ? r.y : r.x);
    const float length = IsVertical() ? r.h : r.w;
    if (along < ArrowSize()) {
        SetPos(position - 1);
    } else if (along > length - ArrowSize()) {
        SetPos(position + 1);
    } else {
        dragging = true;
        // Dragging adds up differences from the last mouse coordinate, so the thumb does not jump
        // to the cursor on the press.
        lastDrag = Along(px, py);
        dragPos = float(position);
        SetModalChild(this);
        Raise(8);
    }
}

void GUI_ScrollBar::OnMouseMove(float px, float py) {
    if (!enabled || !dragging) return;
    const float span = Track() - ThumbLength();
    const float now = Along(px, py);
    // With maximum 96 and a free span of 0.125, a move of 0.01 adds 7.68 to the position.
    if (span > 0) dragPos += float(maximum) / span * (now - lastDrag);
    // Kept unrounded, so slow drags still add up.
    dragPos = std::clamp(dragPos, 0.0f, float(maximum));
    lastDrag = now;
    position = int(std::lround(dragPos));
    Raise(8);
}

void GUI_ScrollBar::OnLButtonUp(float, float) {
    if (!dragging) return;
    dragging = false;
    ReleaseModalChild(this);
}
