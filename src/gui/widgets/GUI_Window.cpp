/*
 * Takes the margins from the applied skin and paints the frame before the caption, which so ends
 * up on top.
 */
#include "gui/widgets/GUI_Window.h"

#include "gui/GUI_Skin.h"

void GUI_Window::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    // A skin without element 1 sets no margins here.
    if (const GUI_SkinElement* e = skin.Element(1)) SetMargins(e->left, e->top, e->right, e->bottom);
}

void GUI_Window::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const uint32_t white = WithAlpha(0xFFFFFF);
    for (int e : {1, 2, 0}) skin.DrawElement(e, r.x, r.y, r.w, r.h, clip, white);
    skin.DrawText(text, {r.x, r.y + kCaptionTop, r.w, kCaptionBand}, clip, kCaptionSize, WithAlpha(0x37379B), true);
}
