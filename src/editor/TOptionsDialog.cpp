/*
 * Lets the user pick a display mode and brightness. Open copies the device's settings into pending
 * values, Poll changes those, and Refresh shows them; the device gets the mode only on Apply,
 * which then calls restore. Brightness is different: it takes effect at once, and Back returns it
 * to the value saved at opening.
 */
#include "editor/TOptionsDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"
#include "gui/Base_Widget.h"
#include "gui/GUI_Manager.h"

namespace {
constexpr const char* kDialog = "IDD_Options";
// Brightness runs from 10 to 190 while its slider runs from 0 to 180, so the minimum is added or
// taken off at each crossing.
constexpr int kBrightnessMin = 10, kBrightnessRange = 180;

bool Focused(const char* id) {
    const Base_Widget* f = Base_Widget::Focused();
    return f && std::strcmp(f->GetID(), id) == 0;
}
bool Pressed(int key) { return g_Input.WasKeyPressed(key); }
}  // namespace

void TOptionsDialog::Open() {
    if (open) return;
    Base_Widget* d = g_GUI.FindByID(kDialog);
    if (!d) return;
    // Centres the dialog across the screen and slightly below the middle: a width of 0.4 puts its
    // left edge at 0.5 - 0.2 = 0.3.
    d->SetPosition(0.5f - d->GetWidth() / 2, 0.55f - d->GetHeight() / 2);
    g_GUI.SetActive(kDialog, true);
    g_GUI.ShowWidget(kDialog, true);
    g_GUI.SetModal(kDialog, true);
    g_GUI.FocusFirst(kDialog);
    pendingWidth = g_Device.Width, pendingHeight = g_Device.Height;
    pendingBits = g_Device.BitCount, pendingWindowed = g_Device.Windowed;
    brightnessAtOpening = g_Device.Brightness;
    g_GUI.SetRange("IDO_TrBright", kBrightnessRange);
    g_GUI.SetPos("IDO_TrBright", g_Device.Brightness - kBrightnessMin);
    g_GUI.SetRange("IDO_TrSound", 100);
    g_GUI.SetRange("IDO_TrMusic", 100);
    modes.clear();
    if (GfxSystem* sys = g_Device.GetD3D()) {
        const uint32_t n = sys->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
        // Looks at no more than 512 modes and keeps the first of each width and height, so entries
        // that differ only in other fields, such as refresh rate, do not repeat a step.
        for (uint32_t i = 0; i < n && i < 512; ++i) {
            GfxDisplayMode m;
            if (sys->EnumAdapterModes(0, D3DFMT_X8R8G8B8, i, &m) == D3D_OK && m.Width && m.Height) {
                const bool known = std::any_of(modes.begin(), modes.end(), [&](const GfxDisplayMode& o) {
                    return o.Width == m.Width && o.Height == m.Height;
                });
                if (!known) modes.push_back(m);
            }
        }
    }
    // Set before Refresh, which returns at once while the dialog counts as closed.
    open = true;
    Refresh();
}

void TOptionsDialog::Close() {
    if (!open) return;
    g_GUI.SetModal(kDialog, false);
    g_GUI.ShowWidget(kDialog, false);
    open = false;
}

// Moves through the sizes in a ring. With 5 modes, a step of -1 from index 0 gives (-1 % 5 + 5) %
// 5 = 4; the added n is needed because the remainder of a negative number is negative. A pending
// size not in the list goes to the first mode.
void TOptionsDialog::StepMode(int step) {
    if (modes.empty()) return;
    int at = -1;
    for (size_t i = 0; i < modes.size(); ++i)
        if (int(modes[i].Width) == pendingWidth && int(modes[i].Height) == pendingHeight) at = int(i);
    const int n = int(modes.size());
    at = at < 0 ? 0 : ((at + step) % n + n) % n;
    pendingWidth = int(modes[size_t(at)].Width), pendingHeight = int(modes[size_t(at)].Height);
}

// Writes the clamped value back to the slider, so both agree: from 180, a step of 15 gives 195,
// held at 190, and the slider stands at 180.
void TOptionsDialog::SetBrightness(int b) {
    g_Device.Brightness = std::clamp(b, kBrightnessMin, kBrightnessMin + kBrightnessRange);
    g_Device.ApplyBrightness();
    g_GUI.SetPos("IDO_TrBright", g_Device.Brightness - kBrightnessMin);
}

void TOptionsDialog::StepSlider(const char* slider, int step) {
    g_GUI.SetPos(slider, std::clamp(g_GUI.GetPos(slider) + step, 0, 100));
}

void TOptionsDialog::Poll() {
    if (!open) return;
    if (Pressed(DIK_ESCAPE)) {
        Close();
        return;
    }
    if (g_GUI.IsCommand("IDO_Resolution", 2) || (Focused("IDO_Resolution") && Pressed(DIK_RIGHT))) StepMode(1);
    else if (g_GUI.IsCommand("IDO_Resolution", 4) || (Focused("IDO_Resolution") && Pressed(DIK_LEFT))) StepMode(-1);
    // With two states both directions do the same, so either button or arrow key just flips the
    // value.
    if (g_GUI.IsCommand("IDO_Fullscreen", 2) || g_GUI.IsCommand("IDO_Fullscreen", 4) ||
        (Focused("IDO_Fullscreen") && (Pressed(DIK_LEFT) || Pressed(DIK_RIGHT))))
        pendingWindowed = pendingWindowed ? 0 : 1;
    if (g_GUI.IsCommand("IDO_TrBright", 8)) SetBrightness(g_GUI.GetPos("IDO_TrBright") + kBrightnessMin);
    if (g_GUI.IsCommand("IDO_Brightness", 2) || (Focused("IDO_Brightness") && Pressed(DIK_RIGHT)))
        SetBrightness(g_Device.Brightness + 15);
    else if (g_GUI.IsCommand("IDO_Brightness", 4) || (Focused("IDO_Brightness") && Pressed(DIK_LEFT)))
        SetBrightness(g_Device.Brightness - 15);
    // The volumes are shown, not applied: the editor plays no sound of its own.
    if (g_GUI.IsCommand("IDO_TrSound", 8)) g_GUI.SetWidgetFocus("IDO_Sound", true);
    if (g_GUI.IsCommand("IDO_TrMusic", 8)) g_GUI.SetWidgetFocus("IDO_Music", true);
    for (const char* b : {"IDO_Sound", "IDO_Music"}) {
        // The fifth character tells the two names apart: S for sound, M for music.
        const char* slider = b[4] == 'S' ? "IDO_TrSound" : "IDO_TrMusic";
        if (g_GUI.IsCommand(b, 2) || (Focused(b) && Pressed(DIK_RIGHT))) StepSlider(slider, 10);
        else if (g_GUI.IsCommand(b, 4) || (Focused(b) && Pressed(DIK_LEFT))) StepSlider(slider, -10);
    }
    if (g_GUI.IsCommand("IDO_Back", 2)) {
        SetBrightness(brightnessAtOpening);
        Close();
    } else if (g_GUI.IsCommand("IDO_Apply", 2)) {
        // Compared before anything is written, so Apply without a change does not restore the
        // device.
        const bool changed = pendingWidth != g_Device.Width || pendingHeight != g_Device.Height ||
                             pendingBits != g_Device.BitCount || pendingWindowed != g_Device.Windowed;
        Close();
        if (changed) {
            // The device fields are filled before restore runs, so the new mode is in place when
            // the callback is called.
            g_Device.Width = pendingWidth, g_Device.Height = pendingHeight;
            g_Device.BitCount = pendingBits, g_Device.Windowed = pendingWindowed;
            if (restore) restore();
        }
        // Comes after the restore, so the brightness is applied to the device in its new mode; it
        // also runs when the mode is unchanged.
        g_Device.ApplyBrightness();
    }
}

// Shows the pending values, not the device's, so the user sees a choice before it is applied.
// StepMode and the fullscreen switch leave the text alone and rely on this call.
void TOptionsDialog::Refresh() {
    if (!open) return;
    char text[96];
    std::snprintf(text, sizeof text, "Resolution      %ix%ix%i", pendingWidth, pendingHeight, pendingBits);
    g_GUI.SetText("IDO_Resolution", text);
    g_GUI.SetText("IDO_Fullscreen", pendingWindowed ? "Fullscreen       Off" : "Fullscreen       On");
}
