// A one-line text field. While focused it takes the frame's typed
// character (filtered by its input style), Backspace, Delete, the arrow
// keys, Home and End at a caret; Enter raises command 5 and drops the
// focus. Text longer than the box scrolls so the caret stays in view. Styles: 0 any character, 1 read-only, 2 signed real, 3 signed
// integer, 4 unsigned real, 5 and above digits only.
#pragma once

#include "gui/Base_Widget.h"

class TBitmapFont;

class GUI_EditBox : public Base_Widget {
public:
    enum Style { kAny = 0, kReadOnly = 1, kSignedReal = 2, kSignedInteger = 3, kUnsignedReal = 4, kDigits = 5 };

    const char* GetKindName() const override { return "EditBox"; }
    bool CanTakeFocus() const override { return true; }
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnKeys() override;
    void SetText(const char* newText) override;

    // Whether the style lets c in at the caret position of the current text.
    bool Accepts(int c) const;
    int Caret() const { return caret; }
    // How far the text is scrolled left so the caret stays in view.
    float ScrollOffset() const { return scroll; }

private:
    static constexpr float kPad = 1.0f / 256;  // text inset from the inner left edge
    void ScrollToCaret(const TBitmapFont& font, const char* shown, int caretEnd, float boxWidth);
    float charSize = 0.03f;
    int caret = 0;
    float scroll = 0;
};
