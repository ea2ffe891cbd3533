/*
 * Loads a GUI text file whole into a string and splits such text into tokens. ReadGuiTextFile
 * either fills the string completely or leaves it empty and returns false. TGuiTokens only points
 * into the caller's data, which must outlive it. Next moves through that data once, and the line
 * count rises as blanks are skipped.
 */
#include "gui/GuiTextFile.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "log/TLogFile.h"
#include "platform/PathResolver.h"

bool ReadGuiTextFile(const char* path, std::string& out, std::string* why, size_t limit) {
    out.clear();
    auto fail = [&](const std::string& what) {
        if (why) *why = what;
        return false;
    };
    FILE* f = OpenDataFile(path, "rb");
    if (!f) return fail(std::string("cannot open: ") + std::strerror(errno));
    char buffer[65536];
    size_t n;
    bool tooBig = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        // Checked before appending, so out never grows past the limit; a file of exactly limit
        // bytes is accepted.
        if (out.size() + n > limit) {
            tooBig = true;
            break;
        }
        out.append(buffer, n);
    }
    // Must be asked before fclose, after which f is no longer valid. fread returns 0 for an error
    // as well as for the end of the file.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooBig) {
        const std::string what = "larger than " + std::to_string(limit) + " bytes (the limit for GUI files), not read";
        g_Log.WriteLine("GUI file %s is %s", path, what.c_str());
        out.clear();
        return fail("is " + what);
    }
    if (failed) {
        out.clear();
        return fail("read error");
    }
    return true;
}

TGuiTokens::TGuiTokens(const char* data, size_t size) : p(data), end(data + size) {
    if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) p += 3;
}

static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void TGuiTokens::SkipBlanks() {
    // A zero byte separates tokens like a blank, so no token contains one.
    while (p < end && (Blank(*p) || *p == 0)) {
        if (*p == '\n') ++line;
        ++p;
    }
}

bool TGuiTokens::AtEnd() {
    SkipBlanks();
    return p >= end;
}

bool TGuiTokens::Next(std::string& token) {
    token.clear();
    SkipBlanks();
    if (p >= end) return false;
    tokenLine = line;
    char last = 0;
    while (p < end && !Blank(*p) && *p != 0) {
        if (token.size() < kTokenLimit) token.push_back(*p);
        last = *p++;
    }
    // A cut token keeps its last character: a closing quote still closes.
    if (token.size() == kTokenLimit) token.back() = last;
    return true;
}

bool TGuiTokens::NextNumber(double& value) {
    std::string token;
    return Next(token) && ToNumber(token, value);
}

// The number must reach the token's end: "12px" fails, as do "nan" and "1e999". value is left
// untouched on failure.
bool TGuiTokens::ToNumber(const std::string& token, double& value) {
    if (token.empty()) return false;
    char* stop = nullptr;
    const double v = std::strtod(token.c_str(), &stop);
    if (stop == token.c_str() || *stop != 0 || !std::isfinite(v)) return false;
    value = v;
    return true;
}
