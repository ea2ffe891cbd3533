/*
 * Cuts the text at newlines and takes a name and an optional number from each line, so "a.tga 0.5"
 * gives a.tga for half a second.
 */
#include "engine/render/IflList.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/TextUtil.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }
}  // namespace

std::vector<TIflRecord> ParseIflList(const char* text, size_t size) {
    std::vector<TIflRecord> out;
    size_t pos = 0;
    // A null text gives an empty list, and reading stops once kMaxIflFrames records are held.
    while (text && pos < size && out.size() < kMaxIflFrames) {
        size_t end = pos;
        while (end < size && text[end] != '\n') ++end;
        // Fields of one line: the name, then the duration.
        size_t p = pos;
        while (p < end && IsBlank(text[p])) ++p;
        size_t nameBegin = p;
        while (p < end && !IsBlank(text[p]) && text[p] != '\0') ++p;
        if (p > nameBegin) {
            TIflRecord r;
            std::string name(text + nameBegin, p - nameBegin);
            CopyText(r.name, name.c_str());
            while (p < end && IsBlank(text[p])) ++p;
            // Copied so that strtof meets a terminator and can't read on into the next line.
            std::string number(text + p, end - p);
            float d = std::strtof(number.c_str(), nullptr);
            // strtof also accepts "nan" and "inf".
            r.duration = std::isfinite(d) && d > 0 ? d : 0.0f;
            out.push_back(r);
        }
        pos = end + 1;
    }
    return out;
}
