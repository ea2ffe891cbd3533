// A horizontal (style 0) or vertical (style 1) scroll bar: an arrow at each
// end steps the position by one; a press elsewhere starts dragging the
// thumb (command 8, and at every move while dragging), with the capture,
// so the thumb follows the mouse outside the bar until the release.
#pragma once

#include "gui/Base_Widget.h"

class GUI_ScrollBar : public Base_Widget {
public:
    static constexpr float kMinThumb = 0.029296875f;

    const char* GetKindName() const override { return "ScrollBar"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while held: the press is over.
    void OnHidden() override { dragging = false; }
    void OnMouseMove(float px, float py) override;
    void SetRange(int max) override;
    int GetRange() const override { return maximum; }
    void SetPos(int p) override;
    int GetPos() const override { return position; }
    void SetStyle(int s) override;
    virtual void Relayout();

    bool IsVertical() const { return style == 1; }
    bool IsDragging() const { return dragging; }
    float ArrowSize() const { return IsVertical() ? arrowV : arrowH; }
    float ThumbLength();
    // The thumb's offset from the bar's start along its length.
    float ThumbOffset();

private:
    float Along(float px, float py) const { return IsVertical() ? py : px; }
    float Track() const { return (IsVertical() ? h : w) - 2 * ArrowSize(); }
    int maximum = 100, position = 0;
    bool dragging = false;
    float arrowH = 0.02f, arrowV = 0.026f, thumb = -1, lastDrag = 0, dragPos = 0;
};
