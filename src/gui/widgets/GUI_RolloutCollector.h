// A column of rollouts (a node's property panel): every frame before
// drawing it stacks its visible children top to bottom at the width of its
// client area. When they are taller than the collector, the wheel scrolls
// them.
#pragma once

#include "gui/Base_Widget.h"

class GUI_RolloutCollector : public Base_Widget {
public:
    static constexpr float kGap = 0.0048828125f;

    const char* GetKindName() const override { return "RolloutCollector"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Render(GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void OnMouseWheel(float delta) override;
    void OnLButtonDown(float px, float py) override;

    // Stacks the children; returns the height they take.
    float Layout();
    float ScrollOffset() const { return scroll; }

private:
    float scroll = 0;
};
