/*
 * Cuts path strings into pieces by scanning for either separator, without touching the disk. The
 * extracting functions find a start or a length and leave the bounded copy to CopyPart, for a
 * counted piece, or CopyText, for the rest of a string.
 */
#include "engine/files/DataPaths.h"

#include <cstring>

#include "platform/TextUtil.h"

namespace {

// Copies n characters of src into out, cut to the capacity at a character
// boundary.
void CopyPart(char* out, size_t outSize, const char* src, size_t n) {
    if (outSize == 0) return;
    // One byte is reserved for the terminator, so a piece of exactly outSize bytes is already cut.
    if (n >= outSize) n = Utf8CutLength(src, n, outSize - 1);
    std::memmove(out, src, n);
    out[n] = '\0';
}

const char* LastSeparator(const char* path) {
    const char* last = nullptr;
    for (const char* p = path; *p; ++p)
        if (IsPathSeparator(*p)) last = p;
    return last;
}

}  // namespace

void FileNamePart(const char* path, char* out, size_t outSize) {
    const char* last = LastSeparator(path);
    CopyText(out, outSize, last ? last + 1 : path);
}

void FolderPart(const char* path, char* out, size_t outSize) {
    const char* last = LastSeparator(path);
    // "a/b.x" gives "a/", but "/b.x" gives an empty result.
    if (!last || last == path)
        CopyPart(out, outSize, "", 0);
    else
        CopyPart(out, outSize, path, size_t(last - path) + 1);
}

void PathAfterPrefix(const char* prefix, const char* path, char* out, size_t outSize) {
    size_t skip = std::strlen(prefix);
    if (std::strlen(path) <= skip)
        CopyPart(out, outSize, "", 0);
    else
        CopyText(out, outSize, path + skip);
}

void FirstPathComponent(const char* path, char* out, size_t outSize) {
    size_t n = 0;
    while (path[n] && !IsPathSeparator(path[n])) ++n;
    CopyPart(out, outSize, path, n);
}

void DropFirstChar(char* text) {
    // strlen of the old text equals the tail plus its terminator: "abc" moves three bytes, "bc"
    // and the zero.
    if (text[0]) std::memmove(text, text + 1, std::strlen(text));
}

bool ContainsText(const char* text, const char* part) {
    return std::strlen(text) > std::strlen(part) && std::strstr(text, part) != nullptr;
}
