/*
 * Edits the widget's text buffer in place at a caret index and draws it with a '|' inserted there.
 * OnKeys runs through the frame's key events and asks Accepts about each character before
 * inserting it. Draw then builds a display copy and lets ScrollToCaret adjust the scroll offset,
 * which carries over from frame to frame. A caret outside the text counts as standing at its end.
 */
#include "gui/widgets/GUI_EditBox.h"

#include <algorithm>
#include <cstring>

#include "engine/TInputDevices.h"
#include "gui/GUI_Skin.h"

void GUI_EditBox::SetText(const char* newText) {
    Base_Widget::SetText(newText);
    caret = int(std::strlen(text));
}

void GUI_EditBox::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const GUI_Rect in = ScreenRect(true);
    skin.DrawElement(34, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
    char shown[kTextLength + 1];
    const int n = int(std::strlen(text));
    const int at = caret < 0 || caret > n ? n : caret;
    std::memcpy(shown, text, size_t(at));
    // k ends up as the length up to and including the caret mark: "12.5" with caret 2 becomes
    // "12|.5" and k = 3.
    int k = at;
    if (focused) shown[k++] = '|';
    std::memcpy(shown + k, text + at, size_t(n - at) + 1);
    // Without focus the caret end is 0, which shows the text from its start.
    ScrollToCaret(skin.font, shown, focused ? k : 0, in.w);
    GUI_Rect inner = Intersect(clip, in);
    skin.font.DrawTextInRect(shown, inner.x, inner.y, inner.w, inner.h, in.x + kPad - scroll,
                             in.y + in.h / 2 - charSize / 2, charSize, WithAlpha(focused ? 0x9B379B : 0x37379B),
                             false, GUI_Skin::kDepth);
    skin.DrawElement(35, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
}

void GUI_EditBox::ScrollToCaret(const TBitmapFont& font, const char* shown, int caretEnd, float boxWidth) {
    // Pen advance of the first count characters (glyphs overlap by the font's spacing).
    auto advance = [&](int count) {
        char part[kTextLength + 1];
        std::memcpy(part, shown, size_t(count));
        part[count] = 0;
        return font.TextWidth(part, charSize) * font.Params().spacing;
    };
    const float room = boxWidth - 2 * kPad;
    const float whole = advance(int(std::strlen(shown)));
    if (caretEnd <= 0) {
        scroll = 0;
        return;
    }
    // The caret's right edge stays inside; the start of the caret too when the box is narrow.
    const float caretRight = advance(caretEnd - 1) + font.TextWidth("|", charSize);
    const float caretLeft = advance(caretEnd - 1);
    // With room 0.10, caretLeft 0.12 and caretRight 0.13 the scroll becomes 0.03. The left edge is
    // tested second, so it wins when both cannot fit.
    if (caretRight - scroll > room) scroll = caretRight - room;
    if (caretLeft - scroll < 0) scroll = caretLeft;
    // No empty room right of the text while the text is scrolled.
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, std::max(whole, caretRight) - room));
}

void GUI_EditBox::OnLButtonDown(float, float) { TakeFocusOnPress(); }

// Judges one character against the text as it stands, so unfinished numbers such as "-" or "." can
// occur. The signed styles refuse a digit at caret 0 of "-5", which keeps the minus first.
bool GUI_EditBox::Accepts(int c) const {
    if (c < 32 || c > 126) return false;
    const bool digit = c >= '0' && c <= '9';
    const bool hasDot = std::strchr(text, '.') != nullptr, hasMinus = std::strchr(text, '-') != nullptr;
    // Nothing goes in front of a leading minus sign.
    const bool beforeMinus = caret == 0 && text[0] == '-';
    switch (style) {
        case kAny: return true;
        case kReadOnly: return false;
        case kSignedReal:
            return !beforeMinus && (digit || (c == '.' && !hasDot) || (c == '-' && caret == 0 && !hasMinus));
        case kSignedInteger: return !beforeMinus && (digit || (c == '-' && caret == 0 && !hasMinus));
        case kUnsignedReal: return digit || (c == '.' && !hasDot);
        default: return digit;
    }
}

void GUI_EditBox::OnKeys() {
    if (!focused || style == kReadOnly) return;
    // Every key press of the frame, in the order it came: fast typing
    // between two frames keeps all its characters and edits.
    for (int i = 0; i < g_Input.EventCount(); ++i) {
        if (!g_Input.KeyEventPressed(i)) continue;
        // Measured afresh for each event, because the one before may have changed the text.
        int n = int(std::strlen(text));
        if (caret < 0 || caret > n) caret = n;
        switch (g_Input.KeyEventKey(i)) {
            case DIK_RETURN:
            case DIK_NUMPADENTER:
                // The command goes out before the focus is dropped, and the rest of the frame's
                // keys are skipped.
                Raise(5);
                SetFocus(false);
                return;
            case DIK_BACK:
                if (caret > 0) {
                    // The extra byte moves the terminator along: in "abc" with caret 2, two bytes
                    // shift and leave "ac".
                    std::memmove(text + caret - 1, text + caret, size_t(n - caret) + 1);
                    --caret;
                }
                continue;
            case DIK_DELETE:
                if (caret < n) std::memmove(text + caret, text + caret + 1, size_t(n - caret));
                continue;
            case DIK_LEFT: caret = caret > 0 ? caret - 1 : 0; continue;
            case DIK_RIGHT: caret = caret < n ? caret + 1 : n; continue;
            case DIK_HOME: caret = 0; continue;
            case DIK_END: caret = n; continue;
            default: break;
        }
        const int c = g_Input.KeyEventChar(i);
        // Typing stops at kTextLength - 1 characters, so that the text, the '|' and the terminator
        // still fit the display copy in Draw.
        if (c < 0 || !Accepts(c) || n + 1 >= kTextLength) continue;
        std::memmove(text + caret + 1, text + caret, size_t(n - caret) + 1);
        text[caret++] = char(c);
    }
}
