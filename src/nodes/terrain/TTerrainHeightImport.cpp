/*
 * Turns a grey picture into terrain heights in four steps the caller runs in order: Read decodes
 * the file, GridSize gives the vertex counts, Sample takes one grey level per vertex, and Apply
 * writes them into a grid already made with those counts.
 */
#include "nodes/terrain/TTerrainHeightImport.h"

#include <algorithm>
#include <cstdint>

#include "engine/files/ModelFileAccess.h"

bool TTerrainHeightImport::Read(const char* path, THeightImage& image, std::string& why) {
    std::vector<uint8_t> bytes;
    if (!path || !ReadModelFile(path, bytes)) {
        why = "cannot be read";
        return false;
    }
    return image.Decode(bytes.data(), bytes.size(), why);
}

void TTerrainHeightImport::GridSize(const THeightImage& image, int& numX, int& numZ) {
    numX = std::min(image.Width(), TTerrainGrid::kMaxSide);
    numZ = std::min(image.Height(), TTerrainGrid::kMaxSide);
}

std::vector<float> TTerrainHeightImport::Sample(const THeightImage& image, int nx, int nz) {
    std::vector<float> grey;
    // One vertex a side would divide by nx - 1 = 0 below.
    if (nx < 2 || nz < 2) return grey;
    grey.resize(size_t(nx) * size_t(nz));
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j)
            grey[size_t(i) * size_t(nx) + size_t(j)] = image.Sample(float(j) / float(nx - 1), float(i) / float(nz - 1));
    return grey;
}

void TTerrainHeightImport::Apply(TTerrainGrid& grid, const std::vector<float>& grey, float base, float height) {
    const int nx = grid.NumX(), nz = grid.NumZ();
    // Levels sampled for other counts are refused, leaving every height as it was.
    if (grey.size() != size_t(nx) * size_t(nz)) return;
    for (int i = 0; i < nz; ++i)
        for (int j = 0; j < nx; ++j)
            grid.At(j, i).Height = TTerrainGrid::SaneHeight(base + grey[size_t(i) * size_t(nx) + size_t(j)] * height);
}
