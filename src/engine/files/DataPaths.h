// Small text functions on data paths. Both '/' and '\' count as
// separators; results go into caller buffers of the given capacity and are
// cut to fit. No dependencies beyond the text helpers.
#pragma once

#include <cstddef>

// The part after the last separator (the whole path when there is none).
void FileNamePart(const char* path, char* out, size_t outSize);
// The part up to and including the last separator; empty when there is none
// or it is the first character.
void FolderPart(const char* path, char* out, size_t outSize);
// path without its first strlen(prefix) characters (which are not compared);
// empty when path is not longer than prefix.
void PathAfterPrefix(const char* prefix, const char* path, char* out, size_t outSize);
// The characters before the first separator, or all of them.
void FirstPathComponent(const char* path, char* out, size_t outSize);
// Removes the first character in place.
void DropFirstChar(char* text);
// True when part occurs in text and text is strictly longer than part.
bool ContainsText(const char* text, const char* part);

inline bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

template <size_t N>
void FileNamePart(const char* path, char (&out)[N]) {
    FileNamePart(path, out, N);
}
template <size_t N>
void FolderPart(const char* path, char (&out)[N]) {
    FolderPart(path, out, N);
}
template <size_t N>
void PathAfterPrefix(const char* prefix, const char* path, char (&out)[N]) {
    PathAfterPrefix(prefix, path, out, N);
}
template <size_t N>
void FirstPathComponent(const char* path, char (&out)[N]) {
    FirstPathComponent(path, out, N);
}
