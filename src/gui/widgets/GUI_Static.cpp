/*
 * Draws one of three looks: the frame wins over the picture, and the picture over the plain
 * caption, the only look that heeds the highlight flag.
 */
#include "gui/widgets/GUI_Static.h"

#include "gui/GUI_Skin.h"

void GUI_Static::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    if (framed) {
        skin.DrawElement(3, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
        skin.DrawText(text, r, clip, 0.03f, WithAlpha(0x37379B), centred);
    } else if (pictureShown) {
        // A picture without texture is a plain swatch of the colour.
        const uint32_t tint = (colour & 0xFFFFFF) | (WithAlpha(0) & 0xFF000000);
        // The tint keeps the low 24 bits of the colour and takes its top byte from WithAlpha, so
        // 0x80FF0000 loses its 80.
        skin.DrawPicture(picture, r.x, r.y, r.w, r.h, 0.0055f, 0.0055f, 0.9955f, 0.9955f, clip, tint);
        skin.DrawText(text, r, clip, 0.03f, WithAlpha(0xFFFFFF), centred);
    } else {
        skin.DrawText(text, r, clip, 0.03f, WithAlpha(highlighted ? 0x9B3737 : 0x37379B), centred);
    }
}

void GUI_Static::OnDoubleClick(float, float) { Raise(11); }
