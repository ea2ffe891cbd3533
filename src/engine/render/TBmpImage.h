// A Windows BMP picture (the loading picture of the screensaver host):
// loaded from a file or a memory buffer, kept with its rows top-down and
// padded to four bytes as the file stores them, drawn into a 32-bit
// A8R8G8B8 pixel surface. Depends on the path resolver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Where Draw puts pixels: rows of 32-bit A8R8G8B8 values, pitch in pixels.
struct TDrawSurface {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

class TBmpImage {
public:
    enum Result { kOk = 0, kNotFound = 1, kNotBitmap = 2, kDamaged = 3 };
    static constexpr int kMaxDimension = 16384;

    int Load(const char* path);
    int Load(const uint8_t* data, size_t size);
    // Draws the picture with its top-left corner at (x, y), clipped to the
    // surface. Nothing happens when no picture is loaded.
    void Draw(TDrawSurface& surface, int x, int y) const;

    bool IsLoaded() const { return loaded; }
    int Width() const { return width; }
    // Negative: rows are stored top-down.
    int Height() const { return height; }
    int BitsPerPixel() const { return bitsPerPixel; }
    // A8R8G8B8 colour of a pixel (0 outside the picture).
    uint32_t PixelAt(int x, int y) const;

private:
    bool loaded = false;
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    size_t rowBytes = 0;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> rows;
};
