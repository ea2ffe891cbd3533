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

// Ids of the pictures and of the About box's controls.
constexpr int kDialogPictureId = 9001;
constexpr int kAboutCreditsId = 1117;
constexpr int kAboutOkId = 1;

enum DialogResult { IDOK = 1, IDCANCEL = 2 };

// Shows the configuration dialog until OK or Cancel; returns IDOK or
// IDCANCEL, or -1 when no window can be shown. "About..." opens the About
// box with the credits and the logo.
int ShowConfigDialogWindow(TConfigDialog& dialog, const TDialogTexts& texts, const TDialogPicture& settingsPicture,
                           const TDialogPicture& logo,
                           const std::function<void(IDialogDriver&)>& script = nullptr);

// The About box: the logo, the credits and a button that closes it; -1 when
// no window can be shown.
int ShowAboutWindow(const TDialogTexts& texts, const TDialogPicture& logo,
                    const std::function<void(IDialogDriver&)>& script = nullptr);
