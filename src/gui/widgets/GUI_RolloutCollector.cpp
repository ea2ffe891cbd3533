/*
 * Lays its visible children out as one column, shifted up by the scroll offset. Render runs the
 * layout before the base class renders, so a child that changed height is restacked in the same
 * frame. The wheel only alters the offset and lays out again, and Layout brings an offset that is
 * too large back into range.
 */
#include "gui/widgets/GUI_RolloutCollector.h"

#include <algorithm>

#include "gui/GUI_Skin.h"

void GUI_RolloutCollector::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (const GUI_SkinElement* e = skin.Element(47)) SetMargins(e->left, e->top, e->right, e->bottom);
}

float GUI_RolloutCollector::Layout() {
    float offset = kGap;
    const float width = w - 10.0f / 1024 - marginLeft - marginRight;
    for (int i = 0; i < GetChildCount(); ++i) {
        Base_Widget* c = GetChild(i);
        c->SetWidth(width);
        c->SetLeft(kGap);
        // A hidden child still gets its width and left edge, but takes no room in the column.
        if (!c->IsVisible()) continue;
        c->SetTop(offset - scroll);
        offset += c->GetHeight() + kGap;
    }
    // A fold may have shortened the column: never leave it scrolled past its end.
    const float room = h - marginTop - marginBottom;
    const float limit = std::max(0.0f, offset - room);
    if (scroll > limit) {
        // With a limit of 0.4 and a scroll of 0.5, the visible children move down by 0.1, which
        // saves a second stacking pass.
        const float back = scroll - limit;
        scroll = limit;
        for (int i = 0; i < GetChildCount(); ++i)
            if (GetChild(i)->IsVisible()) GetChild(i)->SetTop(GetChild(i)->GetTop() + back);
    }
    return offset;
}

void GUI_RolloutCollector::Render(GUI_Skin& skin) {
    Layout();
    Base_Widget::Render(skin);
}

void GUI_RolloutCollector::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    for (int e : {47, 48}) skin.DrawElement(e, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
}

void GUI_RolloutCollector::OnMouseWheel(float delta) {
    // Clamped at the top here; the bottom limit depends on the heights, so Layout applies it.
    scroll = std::max(0.0f, scroll - delta * 0.03f);
    Layout();
}

void GUI_RolloutCollector::OnLButtonDown(float px, float py) {
    // A press inside makes the collector the wheel's target unless a child takes the focus.
    if (!Forwarding() && !focused) SetFocus(true);
    Base_Widget::OnLButtonDown(px, py);
}
