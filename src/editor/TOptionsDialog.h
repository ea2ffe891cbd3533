// The editor's options dialog "IDD_Options": the video mode and full-screen
// switch (kept as a pending copy until Apply resets the device), the
// brightness (applied at once, given back by "IDO_Back") and the sound and
// music sliders.
// Depends on the render device and the GUI manager.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/GfxTypes.h"

class TOptionsDialog {
public:
    // Called by Apply when the video mode changed: the device is reset there.
    explicit TOptionsDialog(std::function<void()> restoreDevice) : restore(std::move(restoreDevice)) {}

    void Open();
    void Close();
    bool IsOpen() const { return open; }
    // The dialog's commands and keys of this frame.
    void Poll();
    // The captions of the mode and full-screen buttons.
    void Refresh();

    int pendingWidth = 0, pendingHeight = 0, pendingBits = 32, pendingWindowed = 1;

private:
    void StepMode(int step);
    void SetBrightness(int b);
    void StepSlider(const char* slider, int step);

    std::function<void()> restore;
    bool open = false;
    int brightnessAtOpening = 100;
    std::vector<GfxDisplayMode> modes;
};
