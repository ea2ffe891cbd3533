/*
 * Turns command-line words into fields of TUnattendedOptions. TakeUnattendedOption matches one
 * word and hands the next to a strict parser, which writes its outputs only after every check has
 * passed, so a refused value leaves the options as they were.
 */
#include "app/UnattendedOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ParseRunSeconds(const char* text, float& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    // The range test is negated so that NaN, which fails both comparisons, is refused too.
    if (errno != 0 || !end || *end != '\0' || !(v >= 0.0f && v <= kMaxUnattendedSeconds)) return false;
    out = v;
    return true;
}

bool ParseRunSize(const char* text, int& width, int& height) {
    if (!text) return false;
    int w = 0, h = 0, used = 0;
    // The separator is matched but not counted in the 2, and %n records where reading stopped:
    // "640x480" gives used = 7, while "640x480p" is refused because text[7] is 'p'.
    if (std::sscanf(text, "%5d%*1[xX]%5d%n", &w, &h, &used) != 2 || text[used] != '\0') return false;
    if (w < kMinVideoSize || w > kMaxVideoSize || h < kMinVideoSize || h > kMaxVideoSize) return false;
    width = w;
    height = h;
    return true;
}

int TakeUnattendedOption(int argc, char** argv, int& i, TUnattendedOptions& options, std::string& error) {
    const char* a = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (std::strcmp(a, "--capture") == 0) {
        if (!value || !*value) {
            error = "--capture needs a folder";
            return -1;
        }
        options.captureFolder = value;
        options.unattended = true;
    } else if (std::strcmp(a, "--seconds") == 0) {
        if (!ParseRunSeconds(value, options.seconds)) {
            error = "--seconds needs a number from 0 to 3600, not '" + std::string(value ? value : "") + "'";
            return -1;
        }
        options.unattended = options.secondsGiven = true;
    } else if (std::strcmp(a, "--size") == 0) {
        if (!ParseRunSize(value, options.width, options.height)) {
            error = "--size needs WIDTHxHEIGHT, each from 16 to 8192, not '" + std::string(value ? value : "") + "'";
            return -1;
        }
    } else {
        return 0;
    }
    // Leaves i on the value itself, so a caller's loop increment reaches the next option.
    ++i;
    return 1;
}
