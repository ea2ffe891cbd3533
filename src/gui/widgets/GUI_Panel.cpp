/*
 * Draws a group frame as two skin layers over the same rectangle; when the skin lacks element 25,
 * no margins are set here.
 */
#include "gui/widgets/GUI_Panel.h"

#include "gui/GUI_Skin.h"

void GUI_Panel::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (const GUI_SkinElement* e = skin.Element(25)) SetMargins(e->left, e->top, e->right, e->bottom);
}

void GUI_Panel::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    for (int e : {25, 26}) skin.DrawElement(e, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
}
