/*
 * Turns a time of day or a plain number into glyphs, each pairing a slot with a digit texture;
 * nothing is drawn or stored here.
 */
#include "saver/SaverClock.h"

#include <cstdio>

std::vector<ClockGlyph> ClockGlyphs(int hours, int minutes, int seconds, bool style24h) {
    std::vector<ClockGlyph> glyphs;
    auto twoDigits = [&](int value, int position) {
        glyphs.push_back({position, value / 10 % 10});
        glyphs.push_back({position + 1, value % 10});
    };
    if (style24h) {
        twoDigits(hours, 0);
        glyphs.push_back({2, kGlyphColon});
        twoDigits(minutes, 3);
        glyphs.push_back({5, kGlyphColon});
        twoDigits(seconds, 6);
        return glyphs;
    }
    bool pm = hours >= 12;
    int h = hours % 12;
    // Midnight and noon both leave 0 after the modulo and show as 12; 13 hours becomes 1 with P,
    // and slot 0 then stays empty.
    if (h == 0) h = 12;
    if (h >= 10) glyphs.push_back({0, 1});  // the tens digit only when it is 1
    glyphs.push_back({1, h % 10});
    glyphs.push_back({2, kGlyphColon});
    twoDigits(minutes, 3);
    glyphs.push_back({5, kGlyphColon});
    twoDigits(seconds, 6);
    glyphs.push_back({8, pm ? kGlyphP : kGlyphA});
    glyphs.push_back({9, kGlyphM});
    return glyphs;
}

std::vector<ClockGlyph> CounterGlyphs(int value) {
    char text[16];
    // A value of -5 gives the dot in slot 0 and 5 in slot 1.
    std::snprintf(text, sizeof text, "%i", value);
    std::vector<ClockGlyph> glyphs;
    for (int i = 0; text[i]; ++i)
        glyphs.push_back({i, text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : kGlyphDot});
    return glyphs;
}
