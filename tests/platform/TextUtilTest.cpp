/*
 * Checks that text copied into a fixed-size field is cut between whole UTF-8 characters. Each case
 * runs through both the copy and the length calculation, which must agree.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/TextUtil.h"

// Cutting a text to a field keeps whole characters: a UTF-8 lead byte and
// the bytes it claims stay together or go together.
TEST(TextUtil, CopyTextCutsAtACharacterBoundary) {
    // The capacity counts the final zero. With 256 bytes, 255 are left for text; 254 letters and a
    // two-byte one need 256, so the last letter goes and 254 remain.
    const struct {
        const char* what;
        std::string src;
        size_t capacity;
        std::string expected;
    } cases[] = {
        {"fits", "abc", 4, "abc"},
        {"ASCII cut", "abcdef", 4, "abc"},
        {"two-byte letter that fits", "ab\xC3\xA9", 5, "ab\xC3\xA9"},
        {"two-byte letter cut in half", "abc\xC3\xA9", 5, "abc"},
        {"three-byte sign cut after one byte", "ab\xE2\x82\xAC", 4, "ab"},
        {"three-byte sign cut after two bytes", "a\xE2\x82\xAC", 4, "a"},
        {"four-byte sign", "a\xF0\x9F\x99\x82z", 5, "a"},
        {"letter before the cut kept", "\xC3\xA9\xC3\xA9", 4, "\xC3\xA9"},
        {"stray continuation bytes count one by one", "a\xA9\xA9\xA9", 3, "a\xA9"},
        {"lead byte that leads nothing", "ab\xFF\xFF", 4, "ab\xFF"},
        {"254 a and a two-byte letter in a name field", std::string(254, 'a') + "\xC3\xA9", 256, std::string(254, 'a')},
        {"30 x and a two-byte letter in a parameter", std::string(30, 'x') + "\xC3\xA9", 32, std::string(30, 'x')},
    };
    for (const auto& c : cases) {
        char field[300];
        // Leaves no stray zero in the field, so the end of the text must come from the copy
        // itself.
        std::memset(field, '#', sizeof field);
        CopyText(field, c.capacity, c.src.c_str());
        EXPECT_EQ(std::string(field), c.expected) << c.what;
        // This limit counts text bytes alone, hence one less than the capacity, and the result is
        // in bytes, not characters.
        EXPECT_EQ(Utf8CutLength(c.src.data(), c.src.size(), c.capacity - 1), c.expected.size()) << c.what;
    }
}
