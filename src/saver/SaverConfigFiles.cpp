/*
 * Reads the settings and the dialog texts through UseSaverFile, and fits a stored video mode to
 * the render device.
 */
#include "saver/SaverConfigFiles.h"

#include <strings.h>

#include "engine/files/DataFiles.h"
#include "engine/render/TRenderDevice.h"
#include "saver/SaverData.h"

TSaverFiles ReadConfigFiles(const std::string& builtInKey) {
    TSaverFiles files;
    // Without a settings file the built-in defaults and key stay.
    files.config.registryPath = builtInKey;
    UseSaverFile("Data\\cfg\\settings.txt", "saver_cfg", [&](const char* path) {
        // Values are copied into strings inside the callback, since path may name a temporary
        // file.
        files.config = ReadSettingsProfile(
            [path](const char* key, const char* def) { return std::string(ReadSetting(path, def, "settings", key)); },
            builtInKey);
        files.hostLog = strcasecmp(ReadSetting(path, "false", "settings", "Log"), "true") == 0;
        return true;
    });
    UseSaverFile("Data\\cfg\\text.txt", "saver_cfg", [&](const char* path) {
        files.texts.Read([path](const char* key) { return std::string(ReadSetting(path, "text", "DIALOG", key)); });
        return true;
    });
    return files;
}

void NormaliseVideoMode(TSaverSettings& s) {
    // The device is set first, then its own values are read back: s ends up with what it kept,
    // with 32 bits for the two formats named below and 16 for others.
    g_Device.SetVideoMode(s.width, s.height, s.bits, s.multisample);
    s.width = g_Device.Width;
    s.height = g_Device.Height;
    s.multisample = g_Device.MultiSampleType;
    s.bits = g_Device.BackBufferFormat == D3DFMT_A8R8G8B8 || g_Device.BackBufferFormat == D3DFMT_X8R8G8B8 ? 32 : 16;
}
