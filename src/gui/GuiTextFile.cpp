#include "gui/GuiTextFile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/TLogFile.h"
#include "platform/PathResolver.h"

bool ReadGuiTextFile(const char* path, std::string& out) {
    out.clear();
    FILE* f = OpenDataFile(path, "rb");
    if (!f) return false;
    char buffer[65536];
    size_t n;
    bool tooBig = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (out.size() + n > kGuiTextFileLimit) {
            tooBig = true;
            break;
        }
        out.append(buffer, n);
    }
    std::fclose(f);
    if (tooBig) {
        g_Log.WriteLine("GUI file %s is larger than %zu bytes, not read", path, kGuiTextFileLimit);
        out.clear();
        return false;
    }
    return true;
}

static bool Blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

void TGuiTokens::SkipBlanks() {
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

bool TGuiTokens::ToNumber(const std::string& token, double& value) {
    if (token.empty()) return false;
    char* stop = nullptr;
    const double v = std::strtod(token.c_str(), &stop);
    if (stop == token.c_str() || *stop != 0 || !std::isfinite(v)) return false;
    value = v;
    return true;
}
