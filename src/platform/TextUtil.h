// Fixed-size text fields: copies that never overrun their target.
#pragma once

#include <cstddef>
#include <cstring>

// The length of text[0..length) cut to at most limit bytes without ending
// inside a UTF-8 sequence: a lead byte and the bytes it claims stay together
// or go together (the readers of our XML files step over them as one
// character, so a lead byte left at the end would swallow what follows it).
// Bytes that lead nothing count one by one.
size_t Utf8CutLength(const char* text, size_t length, size_t limit);

// Copies src into dst of the given capacity, cutting it to capacity - 1
// bytes at a character boundary and always terminating. A null src gives an
// empty text.
inline void CopyText(char* dst, size_t capacity, const char* src) {
    if (capacity == 0) return;
    if (!src) src = "";
    size_t n = std::strlen(src);
    if (n >= capacity) n = Utf8CutLength(src, n, capacity - 1);
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

template <size_t N>
inline void CopyText(char (&dst)[N], const char* src) {
    CopyText(dst, N, src);
}

// Case-insensitive compare of ASCII texts (command names and the like).
bool EqualsNoCase(const char* a, const char* b);
