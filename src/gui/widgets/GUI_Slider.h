// A horizontal slider 0..maximum: a press or a drag puts the thumb under
// the cursor (command 8); the press captures the mouse until the release.
#pragma once

#include "gui/Base_Widget.h"

class GUI_Slider : public Base_Widget {
public:
    const char* GetKindName() const override { return "Slider"; }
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
    bool IsDragging() const { return dragging; }

private:
    void Track(float px);
    int maximum = 100, position = 0;
    bool dragging = false;
    float thumbW = 0.015625f, thumbH = 0.026f;
};
