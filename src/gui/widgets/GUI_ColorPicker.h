// The body of the built-in colour dialog "IDD_ColorPicker": a hue x
// saturation palette picture, a lightness bar beside it, the swatch of the
// chosen colour and R, G, B fields. A press or drag on the palette picks
// hue and saturation under the pointer, on the bar the lightness; the
// swatch and fields follow every change. Drawn as a window; hands its
// command sink to all its children.
#pragma once

#include "gui/widgets/GUI_Window.h"

class GUI_ColorPicker : public GUI_Window {
public:
    static constexpr float kBarLeft = 0.2734375f, kBarTop = 0.013020833f, kBarWidth = 0.03125f,
                           kBarHeight = 1.0f / 3;

    const char* GetKindName() const override { return "ColorPicker"; }
    void SetCommandSink(GUI_Command* sink) override;
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while dragging: the drag is over.
    void OnHidden() override { dragMode = 0; }
    void OnMouseMove(float px, float py) override;
    void OnKeys() override {}

    virtual void HslToRgb();
    virtual void RgbToHsl();
    // Takes a colour (0..1 each) and derives hue, saturation and lightness.
    void SetRgb(float r, float g, float b);
    // Takes the values typed into the R, G, B fields (0..255).
    void ApplyFields();
    float Red() const { return red; }
    float Green() const { return green; }
    float Blue() const { return blue; }
    float Hue() const { return hue; }
    float Saturation() const { return saturation; }
    float Lightness() const { return lightness; }

private:
    GUI_Rect Bar() const;
    void Pick(float px, float py);
    void Changed();
    float lightness = 0.5f, hue = 0, saturation = 1, red = 1, green = 0, blue = 0;
    int dragMode = 0;
};
