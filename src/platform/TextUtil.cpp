/*
 * Compares ASCII texts without regard to case and finds where a UTF-8 text can be cut.
 */
#include "platform/TextUtil.h"

#include <cctype>

bool EqualsNoCase(const char* a, const char* b) {
    // Two nulls are equal; null and an empty text are not.
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

size_t Utf8CutLength(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t at = 0;
    while (at < limit) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        size_t step = 1;
        if (lead >= 0xC2 && lead <= 0xDF) step = 2;
        else if (lead >= 0xE0 && lead <= 0xEF) step = 3;
        else if (lead >= 0xF0 && lead <= 0xF4) step = 4;
        // With bytes 61 C3 A9 and limit 2, C3 would end at 3, so the cut is at 1.
        if (at + step > limit) break;
        at += step;
    }
    return at;
}
