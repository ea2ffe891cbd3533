// The sculpting and painting brushes of "Data/Editor/Brushes.txt": a
// whitespace-separated text with the number of brushes, then per brush its
// side S (the brush covers S x S vertices centred on the one under the
// pointer) and S x S pairs of a weight (scales raising and lowering) and a
// flag (1: the vertex is painted). Read from outside the program: counts
// are bounded, a truncated or malformed brush ends the list with one log
// line, and the brushes read before it stay.
// Depends on the log.
#pragma once

#include <string>
#include <vector>

struct TTerrainBrush {
    int size = 0;  // S
    std::vector<float> weight;  // S x S, row by row
    std::vector<int> paint;     // S x S flags
};

class TTerrainBrushes {
public:
    static constexpr const char* kFile = "Data/Editor/Brushes.txt";
    static constexpr int kMaxBrushes = 16;
    static constexpr int kMaxSize = 65;
    // The names the editor's panel shows for the first four brushes.
    static constexpr const char* kNames[4] = {"1x1", "3x3", "5x5", "7x7"};

    // Parses the text; false when it held nothing usable (a log line says
    // why when something was wrong).
    bool Parse(const std::string& text);
    // Reads the file from the disk (through the path resolver); a missing
    // file leaves no brushes.
    bool Load(const char* path = kFile);

    std::vector<TTerrainBrush> brushes;
};
