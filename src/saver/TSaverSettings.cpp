/*
 * Builds the effective settings in layers and saves them again. ReadSettingsProfile makes the
 * defaults from the settings file, then ReadRegistrySettings overwrites the fields for which the
 * user's key has a usable value, so it has to run second on a copy of those defaults.
 * WriteRegistrySettings stores values under the names and in the encoding that the registry reader
 * expects. The dialog texts are a separate table, filled by key and searched by key.
 */
#include "saver/TSaverSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/TRegistryStore.h"
#include "platform/TextUtil.h"

namespace {
// Only the word "true", in any letter case, counts; "1" or "yes" reads as false.
bool IsTrue(const std::string& text) { return strcasecmp(text.c_str(), "true") == 0; }

// As "%i" reads a number (blanks, a sign, 0x for hex, 0 for octal, text
// after the digits ignored; 0 without digits), but a value beyond 32 bits
// is held at the nearest end instead of scanf's undefined result.
int32_t ToInt(const std::string& text) {
    // Base 0 lets the prefix choose the number base: "0x1F" gives 31 and "010" gives 8.
    // "3000000000" is held at 2147483647.
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (end == text.c_str()) return 0;
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Pairs a registry name with a pointer to the member, so the writer can go through the settings in
// a loop.
struct BoolValue {
    const char* name;
    bool TSaverSettings::*field;
};
// Registry names of the boolean settings, in writing order.
const BoolValue kBools[] = {{"ShowFPS", &TSaverSettings::showFPS},
                            {"DigClock_24H", &TSaverSettings::clock24h},
                            {"ShowTime", &TSaverSettings::showTime},
                            {"ExitOnMouseMove", &TSaverSettings::exitOnMouseMove},
                            {"UseDesktopSettings", &TSaverSettings::useDesktopSettings},
                            {"EnableMusic", &TSaverSettings::enableMusic},
                            {"EnableSFX", &TSaverSettings::enableSFX}};
}  // namespace

// The strings passed to lookup are the defaults for a missing key. Several keys are spelled
// differently from their registry names, such as "Music" and "EnableMusic", so the two sets cannot
// be exchanged. showTime has no key here and keeps its built-in value.
TSaverConfig ReadSettingsProfile(const ProfileLookup& lookup, const std::string& builtInKey) {
    TSaverConfig c;
    TSaverSettings& s = c.defaults;
    s.showFPS = IsTrue(lookup("ShowFPS", "false"));
    s.exitOnMouseMove = IsTrue(lookup("ExitOnMouseMove", "false"));
    s.masterVolume = ToInt(lookup("MasterVolume", "100"));
    s.musicVolume = ToInt(lookup("MusicVolume", "100"));
    s.soundVolume = ToInt(lookup("SoundVolume", "100"));
    s.enableMusic = IsTrue(lookup("Music", "false"));
    s.enableSFX = IsTrue(lookup("SFX", "false"));
    s.width = ToInt(lookup("Width", "800"));
    s.height = ToInt(lookup("Height", "600"));
    s.bits = ToInt(lookup("BitCount", "32"));
    s.multisample = ToInt(lookup("FSAA", "0"));
    s.useDesktopSettings = IsTrue(lookup("UseDktpSet", "false"));
    s.clock24h = IsTrue(lookup("DigClock_24H", "false"));
    s.gamma = ToInt(lookup("GammControl", "100"));
    // No number (or 0) is no choice: full size.
    const int32_t scale = ToInt(lookup("RenderScale", "100"));
    // Zero has to be caught before the clamp, which would turn it into 25.
    s.renderScale = scale == 0 ? 100 : ClampRenderScale(scale);
    c.registryPath = lookup("Reg_Path", "");
    if (c.registryPath.empty()) c.registryPath = builtInKey;
    c.siteUrl = lookup("main_web_site_url", "");
    return c;
}

void ReadRegistrySettings(const TRegistryKey& key, TSaverSettings& s) {
    if (!key.IsOpen()) return;
    auto readBool = [&](const char* name, bool& field) {
        uint32_t v;
        // Other numbers, 0 among them, count as not set, so the default from the settings file
        // survives.
        if (key.ReadDword(name, v) && (v == 1 || v == 2)) field = v == 2;
    };
    auto readNonZero = [&](const char* name, int32_t& field) {
        uint32_t v;
        if (key.ReadDword(name, v) && v != 0) field = static_cast<int32_t>(v);
    };
    readBool("ShowFPS", s.showFPS);
    readBool("DigClock_24H", s.clock24h);
    uint32_t gamma;
    // The remainder keeps the low byte: 300 becomes 44.
    if (key.ReadDword("GmCntrl", gamma) && gamma != 0) s.gamma = static_cast<int32_t>(gamma % 256);
    readBool("ShowTime", s.showTime);
    readBool("ExitOnMouseMove", s.exitOnMouseMove);
    // The registry's "MusicVolume" holds the master volume, and the writer uses the same name. The
    // separate music and sound volumes come from the settings file alone.
    readNonZero("MusicVolume", s.masterVolume);
    readBool("UseDesktopSettings", s.useDesktopSettings);
    readBool("EnableMusic", s.enableMusic);
    readBool("EnableSFX", s.enableSFX);
    readNonZero("Height", s.height);
    readNonZero("Width", s.width);
    readNonZero("BitCount", s.bits);
    readNonZero("FSAA", s.multisample);
    // Written by newer versions only: a key without it keeps the default.
    uint32_t scale;
    // The unsigned value reaches the 64-bit parameter without changing sign: 4294967295 is held at
    // 100, while as a 32-bit -1 it would end at 25.
    if (key.ReadDword("RenderScale", scale) && scale != 0) s.renderScale = ClampRenderScale(scale);
}

int32_t ClampRenderScale(int64_t percent) {
    return static_cast<int32_t>(std::clamp<int64_t>(percent, kMinRenderScale, kMaxRenderScale));
}

// The result is that of the final Flush; the single writes are not checked. The names must match
// those in ReadRegistrySettings, or a saved choice is not found again.
bool WriteRegistrySettings(TRegistryKey& key, const TSaverSettings& s) {
    if (!key.IsOpen()) return false;
    for (const BoolValue& b : kBools) key.WriteDword(b.name, s.*b.field ? 2 : 1);
    key.WriteDword("GmCntrl", static_cast<uint32_t>(s.gamma));
    key.WriteDword("Height", static_cast<uint32_t>(s.height));
    key.WriteDword("Width", static_cast<uint32_t>(s.width));
    key.WriteDword("BitCount", static_cast<uint32_t>(s.bits));
    key.WriteDword("FSAA", static_cast<uint32_t>(s.multisample));
    key.WriteDword("MusicVolume", static_cast<uint32_t>(s.masterVolume));
    key.WriteDword("RenderScale", static_cast<uint32_t>(ClampRenderScale(s.renderScale)));
    return key.Flush();
}

// Entry i names texts[i], and there must be kCount names: a shorter list would leave null pointers
// for strcmp to read.
const char* const TDialogTexts::kKeys[kCount] = {
    "OptionsCaption", "VideoModeSelection", "Bits",       "UseDesktop",   "SoundControl", "MasterVolume",
    "EnableMusic",    "EnableSFX",          "Graphics",   "Gamma",        "FullscreenAA", "AASamples",
    "AANone",         "MiscOptions",        "ShowFPS",    "ShowTime",     "style12h",     "style24h",
    "ExitMouseMove",  "Products",           "Visitsite",  "Visit",        "About",        "RestoreDef",
    "Ok",             "Cancel",             "AboutCaption", "AboutCredits", "AboutButton",
    "RenderScale"};

TDialogTexts::TDialogTexts() {
    for (auto& t : texts) CopyText(t, kPlaceholder);
}

// Stores whatever lookup returns, so lookup itself has to give kPlaceholder for a missing key; the
// dialog recognises a missing label by it.
void TDialogTexts::Read(const std::function<std::string(const char* key)>& lookup) {
    for (int i = 0; i < kCount; ++i) {
        CopyText(texts[i], lookup(kKeys[i]).c_str());
        if (std::strcmp(kKeys[i], "AboutCredits") == 0)
            for (char* p = texts[i]; *p; ++p)
                if (*p == '%') *p = '\n';
    }
}

// An unknown key gives an empty string, not the placeholder. The pointer leads into this object,
// so it is valid only as long as the object, and a later Read changes the text behind it.
const char* TDialogTexts::Get(const char* key) const {
    for (int i = 0; i < kCount; ++i)
        if (std::strcmp(kKeys[i], key) == 0) return texts[i];
    return "";
}

// The master volume passes through even when both are off. Master 80 with music off and effects at
// 100 gives 80, 0, 100.
TSaverVolumes SoundVolumes(const TSaverSettings& s) {
    return {s.masterVolume, s.enableMusic ? s.musicVolume : 0, s.enableSFX ? s.soundVolume : 0};
}
