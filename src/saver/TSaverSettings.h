// The screensaver's options, from three layers: built-in defaults, the
// settings file of the data archive, and the per-user registry values.
// Also the configuration dialog's texts, from the archive's text file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TRegistryKey;

struct TSaverSettings {
    bool showFPS = false;
    bool exitOnMouseMove = true;
    bool showTime = true;
    int32_t masterVolume = 100;  // 1..100
    int32_t musicVolume = 100;
    int32_t soundVolume = 100;
    bool enableMusic = true;
    bool enableSFX = true;
    int32_t width = 800;
    int32_t height = 600;
    int32_t bits = 32;        // 16 or 32
    int32_t multisample = 0;  // 0 or 2..16
    bool useDesktopSettings = true;
    bool clock24h = false;
    int32_t gamma = 100;  // 10..200, 100 neutral
    // The scene drawn at this percentage of the screen's size and scaled up
    // (a quality choice: fewer pixels to shade); kRenderScales lists them.
    int32_t renderScale = 100;

    bool operator==(const TSaverSettings&) const = default;
};

// The render scales the dialog offers, in percent, best first. A stored
// value between them is taken as it stands; outside 25..100 it is held at
// the nearer end.
constexpr int32_t kRenderScales[] = {100, 75, 50, 25};
constexpr int32_t kMinRenderScale = 25, kMaxRenderScale = 100;
int32_t ClampRenderScale(int64_t percent);

// The volumes the sound manager is given: music or effects switched off
// play at volume 0.
struct TSaverVolumes {
    int32_t master, music, effects;
};
TSaverVolumes SoundVolumes(const TSaverSettings& settings);

// Looks a key up in section "settings" of the settings file; returns the
// given default when it is missing (the profile-file rules).
using ProfileLookup = std::function<std::string(const char* key, const char* defaultValue)>;

// Everything the settings file gives: the effective defaults, the
// registry key and the address of the "Visit" button.
struct TSaverConfig {
    TSaverSettings defaults;
    std::string registryPath;
    std::string siteUrl;
};

// Reads the settings file through lookup. Keys the file lacks take the
// file defaults (not the built-in ones); registryPath falls back to
// builtInKey when the file has no "Reg_Path".
TSaverConfig ReadSettingsProfile(const ProfileLookup& lookup, const std::string& builtInKey);

// Registry layer: booleans are 2 (true) or 1 (false); other values leave the
// field alone; zero sizes and volumes are ignored; gamma is taken modulo 256.
void ReadRegistrySettings(const TRegistryKey& key, TSaverSettings& settings);
// False when the key is not open or its file could not be written.
bool WriteRegistrySettings(TRegistryKey& key, const TSaverSettings& settings);

// The configuration dialog's texts, by key (section "DIALOG").
class TDialogTexts {
public:
    static constexpr int kCount = 30;
    static constexpr const char* kPlaceholder = "text";  // a text the file does not give
    static constexpr int kTextSize = 256;
    static const char* const kKeys[kCount];

    TDialogTexts();  // every text is the placeholder
    // Reads every key; a missing one gives "text". In "AboutCredits" each
    // '%' becomes a line break. Texts are cut to 255 characters.
    void Read(const std::function<std::string(const char* key)>& lookup);
    const char* Get(const char* key) const;

private:
    char texts[kCount][kTextSize];
};
