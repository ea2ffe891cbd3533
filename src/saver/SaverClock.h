// Layout of the clock overlay: which digit texture goes at which glyph
// position for a time of day, in the 24-hour or the 12-hour style.
#pragma once

#include <vector>

// Digit textures 0-9, then the colon, the dot and the letters A, M, P.
enum DigitGlyph { kGlyphColon = 10, kGlyphDot = 11, kGlyphA = 12, kGlyphM = 13, kGlyphP = 14 };

struct ClockGlyph {
    int position;  // glyph slot from the clock's origin
    int texture;   // index into the digit textures
};

// The 12-hour style starts two glyphs further left than the 24-hour one.
constexpr int kClock12hShift = -2;

std::vector<ClockGlyph> ClockGlyphs(int hours, int minutes, int seconds, bool style24h);

// The frames-per-second counter: digits by value, anything else the dot.
std::vector<ClockGlyph> CounterGlyphs(int value);
