// The screensaver's settings and dialog-text files under hostile input: the
// same bytes as "Data\cfg\settings.txt" (section "settings") and as
// "Data\cfg\text.txt" (section "DIALOG"), read through the profile reader
// with the 1024-character buffer of ReadSetting, then converted. Every
// number must be what "%i" makes of its text, held to 32 bits; every text
// must stay inside its field.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/ProfileFile.h"
#include "saver/TSaverSettings.h"

namespace {
constexpr uint32_t kSettingBuffer = 1024;
// Handed to ReadSettingsProfile and expected back as the registry path when the file gives none.
const char kBuiltInKey[] = "Software\\Velmor\\Fuzz";

// The reference conversion, written apart from the one under test.
int32_t Number(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int base = 10;
    // The prefix counts only if a hex digit follows: "0x1F" gives 31, while "0xg" takes the octal
    // branch, reads the 0 and stops at the x.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(static_cast<unsigned char>(p[2]))) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The leading 0 stays in place as a harmless first digit: "010" gives 8, and "08" gives 0
        // because 8 is no octal digit.
        base = 8;
    }
    long long value = 0;
    for (;; ++p) {
        int digit = *p >= '0' && *p <= '9' ? *p - '0'
                    : *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                    : *p >= 'A' && *p <= 'F' ? *p - 'A' + 10
                                              : 99;
        // The 99 given to any other character exceeds every base, so the terminator ends the loop
        // too.
        if (digit >= base) break;
        // The cap keeps the product from overflowing however many digits follow, yet lies far
        // outside 32 bits, so the clamp below still saturates: "99999999999" ends as INT32_MAX.
        value = std::min<long long>(value * base + digit, 1LL << 40);
    }
    if (negative) value = -value;
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    auto read = [&](const char* section, const char* key, const char* def) {
        char value[kSettingBuffer];
        std::memset(value, 0x55, sizeof value);
        uint32_t n = ReadProfileString(text, size, section, key, def, value, sizeof value);
        // The returned length must index the terminator inside the buffer; the 0x55 fill exposes
        // one that was not written.
        if (n >= kSettingBuffer || value[n] != '\0') __builtin_trap();
        return std::string(value);
    };
    auto settings = [&](const char* key, const char* def) { return read("settings", key, def); };

    TSaverConfig c = ReadSettingsProfile(settings, kBuiltInKey);
    const TSaverSettings& s = c.defaults;
    struct NumberKey {
        const char* key;
        const char* fileDefault;
        int32_t value;
    };
    const NumberKey numbers[] = {
        {"MasterVolume", "100", s.masterVolume}, {"MusicVolume", "100", s.musicVolume},
        {"SoundVolume", "100", s.soundVolume},   {"Width", "800", s.width},
        {"Height", "600", s.height},             {"BitCount", "32", s.bits},
        {"FSAA", "0", s.multisample},            {"GammControl", "100", s.gamma},
    };
    // Both sides start from the same bytes, so a mismatch points at a key, a default or the
    // conversion.
    for (const NumberKey& n : numbers)
        if (n.value != Number(settings(n.key, n.fileDefault))) __builtin_trap();
    // Only "true", in any letter case, turns it on; "1" leaves it off.
    if (s.showFPS != (strcasecmp(settings("ShowFPS", "false").c_str(), "true") == 0)) __builtin_trap();
    if (!s.showTime) __builtin_trap();  // never in the file
    const std::string path = settings("Reg_Path", "");
    if (c.registryPath != (path.empty() ? kBuiltInKey : path)) __builtin_trap();

    TDialogTexts texts;
    texts.Read([&](const char* key) { return read("DIALOG", key, "text"); });
    for (const char* key : TDialogTexts::kKeys) {
        const char* t = texts.Get(key);
        // The bounded search returns kTextSize when the field has no terminator, which traps below
        // without reading past its end.
        const size_t length = strnlen(t, TDialogTexts::kTextSize);
        if (length >= size_t(TDialogTexts::kTextSize)) __builtin_trap();
        const std::string full = read("DIALOG", key, "text");
        // A text may be cut short but must be a prefix of the full value. AboutCredits is exempt
        // and must hold no '%' instead.
        if (full.compare(0, length, t, length) != 0 && std::strcmp(key, "AboutCredits") != 0) __builtin_trap();
        if (std::strcmp(key, "AboutCredits") == 0 && std::strchr(t, '%')) __builtin_trap();
    }
    return 0;
}
