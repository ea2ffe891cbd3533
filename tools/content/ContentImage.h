// Pictures made from code for the demo data: an RGBA canvas with noise,
// gradients and TrueType text, written as JPG, PNG, TGA or BMP. Everything
// is deterministic: the same calls give byte-identical files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

Rgba Mix(const Rgba& a, const Rgba& b, float t);

class TContentImage {
public:
    TContentImage(int width, int height, Rgba fill = {});

    int Width() const { return width; }
    int Height() const { return height; }
    const std::vector<uint8_t>& Pixels() const { return pixels; }  // RGBA rows, top first

    Rgba Get(int x, int y) const;
    void Set(int x, int y, const Rgba& c);
    // Calls f with normalised coordinates (0..1, y down) for every pixel.
    void Fill(const std::function<Rgba(float u, float v)>& f);
    // Alpha-blends c over the pixel.
    void Blend(int x, int y, const Rgba& c);

    // Text in a TrueType font at a pixel height; x, y is the top-left of the line.
    bool DrawText(const std::string& fontPath, const std::string& text, float pixelHeight, float x, float y,
                  const Rgba& colour);
    // Width in pixels the text would take.
    static float TextWidth(const std::string& fontPath, const std::string& text, float pixelHeight);

    bool SavePng(const std::string& path) const;
    bool SaveJpg(const std::string& path, int quality = 92) const;
    bool SaveTga(const std::string& path) const;
    bool SaveBmp(const std::string& path) const;
    // A DDS file with the full mip chain, in one of the codec's formats
    // (ImageFormat::DXT1, DXT5, A8R8G8B8...).
    bool SaveDds(const std::string& path, uint32_t format) const;

private:
    int width, height;
    std::vector<uint8_t> pixels;
};

// A cube-map DDS file from six square faces of one size, in the order
// +x, -x, +y, -y, +z, -z, with the full mip chain of each.
bool SaveCubeDds(const std::string& path, const std::vector<TContentImage>& faces, uint32_t format);

// Fractal noise in about -1..1, tileable with the given period (a power of
// two, or 0 for none).
float Fbm(float x, float y, float z, int octaves, int wrap = 0);

// The fonts the data is drawn with (from a Debian font package).
std::string SansFont();
std::string SansBoldFont();
std::string MonoBoldFont();
