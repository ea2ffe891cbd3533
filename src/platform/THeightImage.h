// A height map read from a PNG picture (8 or 16 bits, grey, grey and
// alpha, colour taken as its grey, or palette), apart from any terrain: the grey
// levels of every pixel, sampled smoothly at any point. The size comes
// from the file's header and is held to the image codec's limits before a
// pixel is decoded, so a small file cannot ask for a huge buffer.
// Depends on stb_image and the image codec's limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class THeightImage {
public:
    // Reads the file image; false with a one-line reason (the image is
    // then empty). Images need 2 pixels a side at least.
    bool Decode(const uint8_t* data, size_t size, std::string& why);

    int Width() const { return width; }
    int Height() const { return height; }
    // Bilinear grey level 0..1 at fractions (u, v) of the extent, clamped
    // to it; (0, 0) is the top left pixel. 0 for an empty image.
    float Sample(float u, float v) const;

private:
    int width = 0, height = 0;
    std::vector<uint16_t> grey;  // row by row, top row first
};
