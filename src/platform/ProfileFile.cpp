/*
 * Looks up INI entries in one pass over text held in memory. GetPrivateProfileStringA reads the
 * file up to the size limit and hands the text to ReadProfileString, which walks it line by line
 * and keeps names and values as views into that text, so nothing is copied until the answer goes
 * to the caller's buffer. A single value or the default leaves through CopyOut, a list of sections
 * or keys through CopyList.
 */
#include "platform/ProfileFile.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/PathResolver.h"
#include "platform/TextUtil.h"

namespace {

// Also drops the '\r' that a CRLF line keeps after the split at '\n'.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool SameNoCase(std::string_view a, const char* b) {
    size_t n = std::strlen(b);
    return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

uint32_t CopyOut(std::string_view value, char* out, uint32_t size) {
    if (size == 0 || !out) return 0;
    // One byte is kept for the terminator, so a buffer of 4 takes at most 3 bytes of text. The
    // memmove below allows value to overlap out.
    const size_t n = Utf8CutLength(value.data(), value.size(), size - 1);
    std::memmove(out, value.data(), n);
    out[n] = '\0';
    return uint32_t(n);
}

// Zero-separated list, cut to the buffer the way the Windows call cuts it.
uint32_t CopyList(const std::vector<std::string_view>& items, char* out, uint32_t size) {
    if (size == 0 || !out) return 0;
    if (size < 2) {
        out[0] = '\0';
        return 0;
    }
    uint32_t at = 0;
    for (std::string_view item : items) {
        for (char c : item) {
            // The last two bytes are kept for the closing zeros: with size 6, "ab" and "cd" stop
            // at at = 4 and leave a b 0 c 0 0, returning 4.
            if (at + 2 >= size) {
                out[size - 2] = out[size - 1] = '\0';
                return size - 2;
            }
            out[at++] = c;
        }
        if (at + 2 >= size) {
            out[size - 2] = out[size - 1] = '\0';
            return size - 2;
        }
        out[at++] = '\0';
    }
    out[at] = '\0';
    if (at == 0 && size >= 2) out[1] = '\0';
    return at;
}

}  // namespace

uint32_t ReadProfileString(const char* text, size_t length, const char* section, const char* key,
                           const char* defaultValue, char* out, uint32_t size) {
    std::string_view all(text ? text : "", text ? length : 0);
    // A byte order mark would hide the '[' of a section on the first line.
    if (all.substr(0, 3) == "\xEF\xBB\xBF") all.remove_prefix(3);

    std::vector<std::string_view> listed;
    bool inSection = false, sectionSeen = false;
    while (!all.empty()) {
        size_t eol = all.find('\n');
        std::string_view line = Trim(all.substr(0, eol));
        all.remove_prefix(eol == std::string_view::npos ? all.size() : eol + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.find(']');
            // Without a closing bracket the rest of the line is the name.
            std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
            if (!section) {
                listed.push_back(name);
                continue;
            }
            if (sectionSeen && inSection) break;  // only the first section of that name counts
            inSection = SameNoCase(name, section);
            sectionSeen |= inSection;
            continue;
        }
        if (!section || !inSection) continue;
        size_t eq = line.find('=');
        // A line without '=' gives its whole text as the name: it shows up in a key list, but a
        // lookup passes over it.
        std::string_view name = Trim(line.substr(0, eq));
        if (!key) {
            if (!name.empty()) listed.push_back(name);
            continue;
        }
        if (eq == std::string_view::npos || !SameNoCase(name, key)) continue;
        std::string_view value = Trim(line.substr(eq + 1));
        // Trimming came first, so blanks inside the quotes survive; the length check leaves a lone
        // quote as it is.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return CopyOut(value, out, size);
    }
    if (!section || !key) return CopyList(listed, out, size);
    // Windows drops trailing blanks of the default as well.
    std::string_view def = defaultValue ? defaultValue : "";
    while (!def.empty() && def.back() == ' ') def.remove_suffix(1);
    return CopyOut(def, out, size);
}

uint32_t GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue, char* out,
                                  uint32_t size, const char* fileName) {
    std::string text;
    if (FILE* f = fileName ? OpenDataFile(fileName, "rb") : nullptr) {
        char chunk[8192];
        size_t n;
        while (text.size() < kMaxProfileFileSize && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
        std::fclose(f);
        // The size is tested before each read, so the last chunk can overshoot by up to 8191
        // bytes.
        if (text.size() > kMaxProfileFileSize) text.resize(kMaxProfileFileSize);
    }
    // The default may live in the caller's buffer: read it before writing.
    std::string def = defaultValue ? defaultValue : "";
    return ReadProfileString(text.data(), text.size(), section, key, def.c_str(), out, size);
}
