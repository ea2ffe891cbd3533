/*
 * Manages a strip of headers and the visibility of the pages below it. The width sets how many
 * headers fit, and that decides whether the arrows show; the first visible index says which header
 * stands at the left end. Adding a child or choosing a tab ends in ShowCurrent, which shows one
 * page and hides the rest. Presses in the strip are handled here, those below it by the base
 * class.
 */
#include "gui/widgets/GUI_TabControl.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Skin.h"

void GUI_TabControl::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (skin.PartHeight(38, 0) > 0) headerHeight = skin.PartHeight(38, 0);
    if (skin.PartWidth(40, 0) > 0) arrowWidth = skin.PartWidth(40, 0);
    // The strip's height joins the top margin, so the header height must be read from the skin
    // before this.
    if (const GUI_SkinElement* e = skin.Element(36)) SetMargins(e->left, e->top + headerHeight, e->right, e->bottom);
    else SetMargins(0, headerHeight, 0, 0);
}

void GUI_TabControl::SetSize(float nw, float nh) {
    Base_Widget::SetSize(nw, nh);
    // The fraction is cut off: a width of 0.35 holds 3.58 tabs and counts as 3. At least one tab
    // always counts as fitting.
    visibleCount = std::max(1, int(nw / kTabWidth));
}

void GUI_TabControl::AddChild(Base_Widget* child) {
    Base_Widget::AddChild(child);
    ShowCurrent();
}

void GUI_TabControl::SetCurrentTab(int i) {
    if (i < 0 || i >= GetChildCount()) return;
    current = i;
    ShowCurrent();
}

void GUI_TabControl::ShowCurrent() {
    // Keeps the index within the children; without children it becomes 0.
    if (current >= GetChildCount()) current = std::max(0, GetChildCount() - 1);
    for (int i = 0; i < GetChildCount(); ++i)
        if (i == current) GetChild(i)->Show(); else GetChild(i)->Hide();
}

void GUI_TabControl::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const uint32_t white = WithAlpha(0xFFFFFF);
    const float bodyTop = r.y + headerHeight;
    skin.DrawElement(36, r.x, bodyTop, r.w, r.h - headerHeight, clip, white);
    skin.DrawElement(37, r.x, bodyTop, r.w, r.h - headerHeight, clip, white);
    // The arrows take the end of the strip only when they show.
    const float headers = Arrows() ? r.w - arrowWidth : r.w;
    // Cuts off a last header that only partly fits, so it does not run under the arrows.
    const GUI_Rect strip = Intersect(clip, {r.x, r.y, headers, headerHeight});
    for (int i = firstVisible; i < GetChildCount(); ++i) {
        const float hx = r.x + float(i - firstVisible) * kTabWidth;
        if (hx >= r.x + headers) break;
        skin.DrawElement(i == current ? 39 : 38, hx, r.y, kTabWidth, headerHeight, strip, white);
        skin.DrawText(GetChild(i)->GetText(), {hx, r.y, kTabWidth, headerHeight}, strip, kCharSize,
                      WithAlpha(0x37379B), true);
    }
    if (Arrows())
        skin.DrawElement(arrowState == 1 ? 41 : arrowState == 2 ? 42 : 40, r.x + r.w - arrowWidth, r.y, arrowWidth,
                         headerHeight, clip, white);
}

// Leaves out untouched when it returns false.
bool GUI_TabControl::HeaderRect(int i, GUI_Rect& out) const {
    if (i < firstVisible || i >= GetChildCount()) return false;
    const GUI_Rect r = ScreenRect(false);
    const float hx = r.x + float(i - firstVisible) * kTabWidth;
    if (hx >= r.x + r.w - arrowWidth) return false;
    out = {hx, r.y, std::min(kTabWidth, r.x + r.w - arrowWidth - hx), headerHeight};
    return true;
}

void GUI_TabControl::OnLButtonDown(float px, float py) {
    const GUI_Rect r = ScreenRect(false);
    if (py >= r.y + headerHeight) {
        Base_Widget::OnLButtonDown(px, py);
        return;
    }
    pressed = true;
    SetModalChild(this);
    if (Arrows() && px >= r.x + r.w - arrowWidth) {
        // The left half steps back and the right half forward, by one header. The last tab may
        // become the first one shown, so five tabs allow 0 to 4.
        if (px < r.x + r.w - arrowWidth / 2) {
            arrowState = 1;
            firstVisible = std::max(0, firstVisible - 1);
        } else {
            arrowState = 2;
            firstVisible = std::min(std::max(0, GetChildCount() - 1), firstVisible + 1);
        }
        return;
    }
    // With two headers scrolled away, a press 0.25 from the left is 2.56 tabs along and picks tab
    // 4. SetCurrentTab ignores an index past the last tab.
    const int tab = firstVisible + int(std::floor((px - r.x) / kTabWidth));
    SetCurrentTab(tab);
}

void GUI_TabControl::OnLButtonUp(float px, float py) {
    if (Forwarding() || !pressed) {
        Base_Widget::OnLButtonUp(px, py);
        return;
    }
    pressed = false;
    arrowState = 0;
    ReleaseModalChild(this);
}
