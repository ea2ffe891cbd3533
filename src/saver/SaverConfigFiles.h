// The screensaver's configuration from its Data tree (the archive, or the
// folder given with --data): the settings file "Data\cfg\settings.txt" and
// the dialog texts "Data\cfg\text.txt", read through a temporary file, and
// the per-user registry layer on top.
#pragma once

#include <string>

#include "saver/TSaverSettings.h"

struct TSaverFiles {
    TSaverConfig config;
    TDialogTexts texts;
    bool hostLog = false;  // "Log" in the settings file switches the host's log on
};

// Missing files keep the built-in defaults and placeholder texts.
TSaverFiles ReadConfigFiles(const std::string& builtInKey);

// Makes the settings' mode one the render device has: SetVideoMode, then
// what the device kept.
void NormaliseVideoMode(TSaverSettings& settings);
