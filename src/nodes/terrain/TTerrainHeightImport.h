// A terrain's heights from a grayscale picture, the way every terrain tool
// makes them: one vertex per pixel, at most TTerrainGrid::kMaxSide a side
// (larger pictures sampled down smoothly), black at a base height and white
// a given height above it. Shared by velmor-tool terrain import and the
// editor's terrain panel.
// Depends on the height picture reader and the terrain grid.
#pragma once

#include <string>
#include <vector>

#include "nodes/terrain/TTerrainGrid.h"
#include "platform/THeightImage.h"

class TTerrainHeightImport {
public:
    // Reads the picture file; false with a one-line reason.
    static bool Read(const char* path, THeightImage& image, std::string& why);
    // The vertices a side the picture gives.
    static void GridSize(const THeightImage& image, int& numX, int& numZ);
    // Grey levels 0..1 at numX x numZ vertices, row by row, the picture's
    // top row first (the grid's far, +z, edge).
    static std::vector<float> Sample(const THeightImage& image, int numX, int numZ);
    // base + grey x height into every vertex (kept within the height
    // limits); grey must hold one level per vertex of the grid.
    static void Apply(TTerrainGrid& grid, const std::vector<float>& grey, float base, float height);
};
