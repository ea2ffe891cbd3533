// A foldable section of a rollout collector: a click in its header opens
// or closes it; closed, it is only as tall as its header.
#pragma once

#include "gui/Base_Widget.h"

class GUI_Rollout : public Base_Widget {
public:
    static constexpr float kCharSize = 0.0225f;

    const char* GetKindName() const override { return "Rollout"; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void Render(GUI_Skin& skin) override;
    void SetHeight(float v) override;
    void SetSize(float nw, float nh) override { SetWidth(nw), SetHeight(nh); }
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while held: the press is over.
    void OnHidden() override { pressed = false; }
    void OnMouseMove(float px, float py) override;
    bool HitTest(float px, float py) const override;

    bool IsOpen() const { return open; }
    void SetOpen(bool on);
    float FullHeight() const { return fullHeight; }
    float HeaderHeight() const { return headerHeight; }

private:
    bool open = true, pressed = false;
    float headerHeight = 0.03f, fullHeight = 0;
};
