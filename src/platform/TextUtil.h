// Fixed-size text fields: copies that never overrun their target.
#pragma once

#include <cstddef>
#include <cstring>

// Copies src into dst of the given capacity, cutting it to capacity - 1
// characters and always terminating. A null src gives an empty text.
inline void CopyText(char* dst, size_t capacity, const char* src) {
    if (capacity == 0) return;
    if (!src) src = "";
    size_t n = std::strlen(src);
    if (n >= capacity) n = capacity - 1;
    std::memmove(dst, src, n);
    dst[n] = '\0';
}

template <size_t N>
inline void CopyText(char (&dst)[N], const char* src) {
    CopyText(dst, N, src);
}

// Case-insensitive compare of ASCII texts (command names and the like).
bool EqualsNoCase(const char* a, const char* b);
