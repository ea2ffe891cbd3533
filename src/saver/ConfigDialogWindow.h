// The configuration and About dialogs as windows of the system's toolkit:
// their layout, and the bridge from the windows' events to TConfigDialog.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "saver/TConfigDialog.h"

class IDialogDriver;

// A picture for the dialogs, top-down RGBA.
struct TDialogPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

enum DialogResult { IDOK = 1, IDCANCEL = 2 };

// Shows the configuration dialog until OK or Cancel; returns IDOK or
// IDCANCEL, or -1 when no window can be shown. "About..." opens the About
// box with the credits and the logo.
int ShowConfigDialogWindow(TConfigDialog& dialog, const TDialogTexts& texts, const TDialogPicture& settingsPicture,
                           const TDialogPicture& logo,
                           const std::function<void(IDialogDriver&)>& script = nullptr);
