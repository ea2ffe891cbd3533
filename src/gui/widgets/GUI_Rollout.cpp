/*
 * Folds a section by switching h between fullHeight and headerHeight. A press on the header
 * toggles it and takes the mouse until the release; other presses, moves and the drawing of the
 * contents go to the base class only while it is open. fullHeight keeps the unfolded height while
 * the section is closed.
 */
#include "gui/widgets/GUI_Rollout.h"

#include "gui/GUI_Skin.h"

void GUI_Rollout::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (skin.PartHeight(43, 0) > 0) headerHeight = skin.PartHeight(43, 0);
    // The header height joins the top margin, so the contents begin below the header.
    if (const GUI_SkinElement* e = skin.Element(43)) SetMargins(e->left, e->top + headerHeight, e->right, e->bottom);
    else SetMargins(0, headerHeight, 0, 0);
    fullHeight = h;
}

// While closed, the new height is only remembered: SetHeight(0.3) leaves h at the header height
// until SetOpen(true) makes it 0.3.
void GUI_Rollout::SetHeight(float v) {
    fullHeight = v;
    h = open ? fullHeight : headerHeight;
}

void GUI_Rollout::SetOpen(bool on) {
    open = on;
    h = open ? fullHeight : headerHeight;
}

bool GUI_Rollout::HitTest(float px, float py) const { return Base_Widget::HitTest(px, py); }

void GUI_Rollout::Render(GUI_Skin& skin) {
    // Closed, the contents are folded away.
    if (open) Base_Widget::Render(skin);
    else Draw(skin);
}

void GUI_Rollout::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const uint32_t white = WithAlpha(0xFFFFFF);
    skin.DrawElement(44, r.x, r.y, r.w, r.h, clip, white);
    skin.DrawElement(43, r.x, r.y, r.w, headerHeight, clip, white);
    const float marker = skin.PartWidth(open ? 46 : 45, 0) > 0 ? skin.PartWidth(open ? 46 : 45, 0) : headerHeight;
    skin.DrawElement(open ? 46 : 45, r.x + 5.0f / 1024, r.y, marker, headerHeight, clip, white);
    skin.DrawText(text, {r.x, r.y, r.w, headerHeight}, clip, kCharSize, WithAlpha(0x37379B), true);
}

void GUI_Rollout::OnLButtonDown(float px, float py) {
    const GUI_Rect r = ScreenRect(false);
    if (py < r.y + headerHeight && px >= r.x + 5.0f / 1024 && px <= r.x + r.w - 10.0f / 1024) {
        SetOpen(!open);
        pressed = true;
        SetModalChild(this);
        return;
    }
    if (open) Base_Widget::OnLButtonDown(px, py);
}

void GUI_Rollout::OnLButtonUp(float px, float py) {
    // Tested before open, because the press may just have closed the section and the capture must
    // still be given back.
    if (pressed && !Forwarding()) {
        pressed = false;
        ReleaseModalChild(this);
        return;
    }
    if (open) Base_Widget::OnLButtonUp(px, py);
}

void GUI_Rollout::OnMouseMove(float px, float py) {
    if (open) Base_Widget::OnMouseMove(px, py);
}
