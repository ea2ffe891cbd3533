/*
 * Keeps one colour both as RGB and as hue, saturation and lightness, and lets the user change it
 * by dragging or through number fields. A drag goes through Pick, which sets the HSL values and
 * derives RGB; typed values go through ApplyFields and SetRgb, which derive HSL. Both ways end in
 * Changed, which brings the child widgets up to date. The children are found by ID, and a missing
 * one is passed over.
 */
#include "gui/widgets/GUI_ColorPicker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gui/GUI_Skin.h"

void GUI_ColorPicker::SetCommandSink(GUI_Command* sink) {
    Base_Widget::SetCommandSink(sink);
    // Reaches only the children present at the time of this call.
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->SetCommandSink(sink);
}

// Hue runs through six ranges of 1/6, in each of which one channel ramps while the others stay at
// 0 or 1. Saturation then pulls the channels towards 0.5, and lightness scales them to black below
// 0.5 or to white above it. Hue 1/12 at full saturation gives (1, 0.5, 0) at lightness 0.5 and
// (0.5, 0.25, 0) at 0.25.
void GUI_ColorPicker::HslToRgb() {
    const float H = hue;
    float r, g, b;
    if (H <= 1.0f / 6) r = 1, g = 6 * H, b = 0;
    else if (H <= 1.0f / 3) r = 1 - 6 * (H - 1.0f / 6), g = 1, b = 0;
    else if (H <= 0.5f) r = 0, g = 1, b = 6 * (H - 1.0f / 3);
    else if (H <= 2.0f / 3) r = 0, g = 1 - 6 * (H - 0.5f), b = 1;
    else if (H <= 5.0f / 6) r = 6 * (H - 2.0f / 3), g = 0, b = 1;
    else r = 1, g = 0, b = 1 - 6 * (H - 5.0f / 6);
    float* v[3] = {&r, &g, &b};
    for (float* c : v) {
        *c = saturation * (*c - 0.5f) + 0.5f;
        *c = lightness < 0.5f ? 2 * lightness * *c : *c + (2 * lightness - 1) * (1 - *c);
        *c = std::clamp(*c, 0.0f, 1.0f);
    }
    red = r, green = g, blue = b;
}

void GUI_ColorPicker::RgbToHsl() {
    const float mx = std::max({red, green, blue}), mn = std::min({red, green, blue});
    lightness = (mx + mn) / 2;
    // Grey has no hue, so the middle of the palette is used. The test also keeps the divisions
    // below from dividing by zero.
    if (mx == mn) {
        hue = 0.5f;
        saturation = 0;
    } else {
        const float d = mx - mn;
        saturation = d / (lightness < 0.5f ? 2 * lightness : 2 - 2 * lightness);
        float deg;
        if (mx == red) deg = 60 * std::fmod((green - blue) / d, 6.0f);
        else if (mx == green) deg = 60 * ((blue - red) / d + 2);
        else deg = 60 * ((red - green) / d + 4);
        hue = deg / 360;
        // Wraps a negative hue: for (1, 0, 1) the angle is -60 degrees, -1/6 of a turn, which
        // becomes 5/6.
        hue -= std::floor(hue);
    }
    saturation = std::clamp(saturation, 0.0f, 1.0f);
    // Overwrites red, green and blue with the values derived back, which is why SetRgb saves them
    // around this call.
    HslToRgb();
}

void GUI_ColorPicker::SetRgb(float r, float g, float b) {
    red = std::clamp(r, 0.0f, 1.0f), green = std::clamp(g, 0.0f, 1.0f), blue = std::clamp(b, 0.0f, 1.0f);
    const float kr = red, kg = green, kb = blue;
    RgbToHsl();
    // Deriving HSL and back loses a little: the caller's colour stays exact.
    red = kr, green = kg, blue = kb;
    Changed();
}

// An empty or missing field keeps its present component. Others are clamped to 0..255, so "300"
// counts as 255, and text without a leading number counts as 0.
void GUI_ColorPicker::ApplyFields() {
    auto field = [this](const char* id, float fallback) {
        Base_Widget* w = FindByID(id);
        if (!w || !w->GetText()[0]) return fallback;
        return float(std::clamp(std::atoi(w->GetText()), 0, 255)) / 255.0f;
    };
    SetRgb(field("IDD_CPKR_R", red), field("IDD_CPKR_G", green), field("IDD_CPKR_B", blue));
}

GUI_Rect GUI_ColorPicker::Bar() const {
    const GUI_Rect r = ScreenRect(false);
    return {r.x + kBarLeft + marginLeft, r.y + kBarTop + marginTop, kBarWidth, kBarHeight};
}

// Expects RGB and HSL to agree already: the swatch and fields show the first, the markers the
// second.
void GUI_ColorPicker::Changed() {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    if (Base_Widget* swatch = FindByID("IDD_CPKR_COLOR"))
        swatch->SetColor(0xFF000000 | byte(red) << 16 | byte(green) << 8 | byte(blue));
    const char* ids[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    const float values[3] = {red, green, blue};
    // The field with the focus is left alone, or the text would change under the user's typing.
    for (int i = 0; i < 3; ++i)
        if (Base_Widget* f = FindByID(ids[i]); f && !f->HasFocus()) {
            char t[8];
            std::snprintf(t, sizeof t, "%u", byte(values[i]));
            f->SetText(t);
        }
    // The markers: the pointer on the palette, the arrow beside the bar.
    Base_Widget* palette = FindByID("IDD_CPKR_PALLETE");
    // The divisions by 4 and 3 undo the factors in Pick: hue 0.5 puts the pointer's centre 0.125
    // right of the palette's left edge.
    if (Base_Widget* pointer = FindByID("IDD_CPKR_POINTER"); pointer && palette)
        pointer->SetPosition(palette->GetLeft() + hue / 4 - pointer->GetWidth() / 2,
                             palette->GetTop() + (1 - saturation) / 3 - pointer->GetHeight() / 2);
    if (Base_Widget* arrow = FindByID("IDD_CPKR_COLORARROW"))
        arrow->SetPosition(kBarLeft + kBarWidth, kBarTop + (1 - lightness) * kBarHeight - arrow->GetHeight() / 2);
}

// Clamping lets a drag go on outside the palette or bar with the value held at its end. A point
// 0.05 right of and 0.1 below the palette's corner gives hue 0.2 and saturation 0.7.
void GUI_ColorPicker::Pick(float px, float py) {
    if (dragMode == 1) {
        Base_Widget* palette = FindByID("IDD_CPKR_PALLETE");
        if (!palette) return;
        const GUI_Rect p = palette->ScreenRect(false);
        hue = std::clamp((px - p.x) * 4, 0.0f, 1.0f);
        saturation = std::clamp(1 - (py - p.y) * 3, 0.0f, 1.0f);
    } else if (dragMode == 2) {
        lightness = std::clamp(1 - (py - Bar().y) * 3, 0.0f, 1.0f);
    }
    HslToRgb();
    Changed();
}

void GUI_ColorPicker::OnLButtonDown(float px, float py) {
    // Comes before the palette and bar tests, so no drag starts while the press is to be
    // forwarded.
    if (Forwarding()) {
        Base_Widget::OnLButtonDown(px, py);
        return;
    }
    Base_Widget* palette = FindByID("IDD_CPKR_PALLETE");
    const GUI_Rect bar = Bar();
    if (palette && palette->HitTest(px, py)) dragMode = 1;
    else if (px > bar.x && px < bar.x + bar.w && py > bar.y && py < bar.y + bar.h) dragMode = 2;
    if (!dragMode) {
        Base_Widget::OnLButtonDown(px, py);
        return;
    }
    // Captured on this picker itself, below the modal dialog state.
    modalChild = this;
    Pick(px, py);
}

void GUI_ColorPicker::OnMouseMove(float px, float py) {
    if (dragMode) Pick(px, py);
    else Base_Widget::OnMouseMove(px, py);
}

// The release that ends a drag is not passed on, and the capture is cleared only if it is still
// the picker's own.
void GUI_ColorPicker::OnLButtonUp(float px, float py) {
    if (dragMode) {
        dragMode = 0;
        if (modalChild == this) modalChild = nullptr;
        return;
    }
    Base_Widget::OnLButtonUp(px, py);
}

void GUI_ColorPicker::Draw(GUI_Skin& skin) {
    GUI_Window::Draw(skin);
    GUI_Rect clip;
    GetClipRect(clip, true);
    // The lightness bar: white at the top, the pure hue in the middle, black at the bottom.
    const GUI_Rect bar = Bar();
    constexpr int kSteps = 32;
    // HslToRgb works on the members, so the bar borrows them for each strip and they are put back
    // after the loop.
    const float keepL = lightness, keepR = red, keepG = green, keepB = blue;
    for (int i = 0; i < kSteps; ++i) {
        // Takes the middle of each strip: 1 - 0.5 / 32 = 0.984 for the first and 0.016 for the
        // last.
        lightness = 1 - (float(i) + 0.5f) / kSteps;
        HslToRgb();
        auto byte = [](float v) { return uint32_t(std::lround(v * 255)); };
        const uint32_t c = WithAlpha(byte(red) << 16 | byte(green) << 8 | byte(blue));
        // The extra 0.0005 of height makes neighbouring strips overlap, so that rounding leaves no
        // gap between them.
        skin.DrawPicture(TTextureRef(), bar.x, bar.y + bar.h * float(i) / kSteps, bar.w, bar.h / kSteps + 0.0005f, 0,
                         0, 1, 1, clip, c);
    }
    lightness = keepL, red = keepR, green = keepG, blue = keepB;
}
