// Animated texture lists (.ifl): text records of a frame file name and a
// duration in seconds, one a line. Parsing is separate from loading so it
// runs and is fuzzed without a device. No dependencies.
#pragma once

#include <cstddef>
#include <vector>

constexpr size_t kIflNameLength = 128;
// Lists longer than this are cut: every frame is a texture load.
constexpr size_t kMaxIflFrames = 4096;

struct TIflRecord {
    char name[kIflNameLength] = "";
    float duration = 0;  // seconds, never negative
};

// Reads the records of the text. A line without a duration gives 0; a
// negative or non-finite duration counts as 0; blank lines are skipped;
// names longer than the field are cut.
std::vector<TIflRecord> ParseIflList(const char* text, size_t size);
