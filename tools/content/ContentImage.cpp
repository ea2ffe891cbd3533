/*
 * Paints float colours into a byte buffer, then hands that buffer to a file writer. Writes to
 * pixels end in Set, which clips and rounds; Blend first reads the old colour back with Get. Text
 * goes glyph by glyph through Blend, with fonts from a cache that all images share. The DDS savers
 * reorder the bytes and share one helper for mips and conversion, while the others pass them to
 * the stb writer.
 */
#include "ContentImage.h"

#include <stb_image_write.h>
#include <stb_perlin.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "contentio/ModelWriters.h"
#include "platform/ImageCodec.h"

namespace {
// Adding a half before the cast rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The clamp
// comes first, so larger values cannot wrap round.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// info keeps a pointer into data, so data must not be resized or freed while the font is in use.
struct LoadedFont {
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    bool ok = false;
};

// Fonts are read once per path and kept for the run.
LoadedFont& Font(const std::string& path) {
    static std::map<std::string, std::unique_ptr<LoadedFont>> fonts;
    auto& f = fonts[path];
    if (!f) {
        f = std::make_unique<LoadedFont>();
        std::ifstream in(path, std::ios::binary);
        f->data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // A file that cannot be opened leaves data empty. The failed entry stays in the map, so
        // that path is not read again.
        f->ok = !f->data.empty() && stbtt_InitFont(&f->info, f->data.data(), 0) != 0;
    }
    return *f;
}
}  // namespace

Rgba Mix(const Rgba& a, const Rgba& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

TContentImage::TContentImage(int w, int h, Rgba fill) : width(w), height(h), pixels(size_t(w) * h * 4) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Set(x, y, fill);
}

Rgba TContentImage::Get(int x, int y) const {
    // There is no bounds test here, unlike in Set and Blend: the caller must keep x and y inside
    // the image.
    const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void TContentImage::Set(int x, int y, const Rgba& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

void TContentImage::Fill(const std::function<Rgba(float, float)>& f) {
    // Samples pixel centres, so a row 4 wide gets u = 0.125, 0.375, 0.625 and 0.875.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) Set(x, y, f((x + 0.5f) / width, (y + 0.5f) / height));
}

void TContentImage::Blend(int x, int y, const Rgba& c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    Rgba d = Get(x, y);
    // Colours are stored without alpha multiplied in, so the mix is divided by the new alpha. With
    // 0.5 over 0.5, a = 0.5 + 0.5 * 0.5 = 0.75, and a channel takes two thirds of c and one third
    // of d.
    float a = c.a + d.a * (1 - c.a);
    // Both are transparent here, and the division by a below would be by zero.
    if (a <= 0) return Set(x, y, {0, 0, 0, 0});
    auto ch = [&](float s, float t) { return (s * c.a + t * d.a * (1 - c.a)) / a; };
    Set(x, y, {ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), a});
}

// Adds up the same advances and kerning as DrawText's pen, so text can be placed before it is
// drawn. Gives 0 when the font did not load.
float TContentImage::TextWidth(const std::string& fontPath, const std::string& text, float pixelHeight) {
    LoadedFont& f = Font(fontPath);
    if (!f.ok) return 0;
    float scale = stbtt_ScaleForPixelHeight(&f.info, pixelHeight);
    float w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        int advance, lsb;
        // Each byte is taken as one code point; the cast keeps those above 127 from turning
        // negative where char is signed.
        stbtt_GetCodepointHMetrics(&f.info, static_cast<unsigned char>(text[i]), &advance, &lsb);
        w += advance * scale;
        if (i + 1 < text.size())
            w += scale * stbtt_GetCodepointKernAdvance(&f.info, static_cast<unsigned char>(text[i]),
                                                       static_cast<unsigned char>(text[i + 1]));
    }
    return w;
}

bool TContentImage::DrawText(const std::string& fontPath, const std::string& text, float pixelHeight, float x,
                             float y, const Rgba& colour) {
    LoadedFont& f = Font(fontPath);
    if (!f.ok) return false;
    float scale = stbtt_ScaleForPixelHeight(&f.info, pixelHeight);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&f.info, &ascent, &descent, &gap);
    // Glyph offsets count from the baseline while y is the top of the line, so go down by the
    // ascent.
    float baseline = y + ascent * scale;
    float pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        int cp = static_cast<unsigned char>(text[i]);
        int w, h, xoff, yoff;
        // The pen's fraction goes into the glyph's bitmap and its whole part into ox: a pen at
        // 10.3 draws with shift 0.3 from column 10, which keeps letter gaps even.
        float shift = pen - std::floor(pen);
        unsigned char* bitmap =
            stbtt_GetCodepointBitmapSubpixel(&f.info, scale, scale, shift, 0, cp, &w, &h, &xoff, &yoff);
        int ox = static_cast<int>(std::floor(pen)) + xoff;
        int oy = static_cast<int>(std::floor(baseline)) + yoff;
        for (int j = 0; j < h; ++j)
            for (int k = 0; k < w; ++k) {
                float cover = bitmap[j * w + k] / 255.0f;
                if (cover > 0) Blend(ox + k, oy + j, {colour.r, colour.g, colour.b, colour.a * cover});
            }
        stbtt_FreeBitmap(bitmap, nullptr);
        int advance, lsb;
        stbtt_GetCodepointHMetrics(&f.info, cp, &advance, &lsb);
        pen += advance * scale;
        if (i + 1 < text.size())
            pen += scale * stbtt_GetCodepointKernAdvance(&f.info, cp, static_cast<unsigned char>(text[i + 1]));
    }
    return true;
}

bool TContentImage::SavePng(const std::string& path) const {
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

bool TContentImage::SaveJpg(const std::string& path, int quality) const {
    // JPG has no alpha: drop it.
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
        std::copy_n(&pixels[i * 4], 3, &rgb[i * 3]);
    return stbi_write_jpg(path.c_str(), width, height, 3, rgb.data(), quality) != 0;
}

bool TContentImage::SaveTga(const std::string& path) const {
    return stbi_write_tga(path.c_str(), width, height, 4, pixels.data()) != 0;
}

bool TContentImage::SaveBmp(const std::string& path) const {
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (size_t i = 0, n = size_t(width) * height; i < n; ++i)
        std::copy_n(&pixels[i * 4], 3, &rgb[i * 3]);
    return stbi_write_bmp(path.c_str(), width, height, 3, rgb.data()) != 0;
}

namespace {
// Our RGBA bytes as the codec's A8R8G8B8 level (B, G, R, A in memory).
std::vector<uint8_t> ArgbLevel(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out(rgba);
    for (size_t i = 0; i + 3 < out.size(); i += 4) std::swap(out[i], out[i + 2]);
    return out;
}

bool SaveImageData(const std::string& path, TImageData& image, uint32_t format) {
    image.info.format = ImageFormat::A8R8G8B8;
    // The smaller levels are made while the pixels are still plain 32-bit; the conversion comes
    // after.
    GenerateMipChain(image);
    if (format != ImageFormat::A8R8G8B8 && !ConvertImageFormat(image, format)) return false;
    return WriteBinaryFile(path.c_str(), EncodeDDS(image));
}
}  // namespace

bool TContentImage::SaveDds(const std::string& path, uint32_t format) const {
    TImageData image;
    image.info.width = static_cast<uint32_t>(width);
    image.info.height = static_cast<uint32_t>(height);
    image.surfaces = {{ArgbLevel(pixels)}};
    return SaveImageData(path, image, format);
}

bool SaveCubeDds(const std::string& path, const std::vector<TContentImage>& faces, uint32_t format) {
    if (faces.size() != 6) return false;
    TImageData image;
    image.info.width = static_cast<uint32_t>(faces[0].Width());
    image.info.height = static_cast<uint32_t>(faces[0].Height());
    image.info.kind = TImageKind::Cube;
    for (const TContentImage& f : faces) {
        // A face of another size ends the call before a file is written. That the faces are square
        // is left to the caller.
        if (f.Width() != faces[0].Width() || f.Height() != faces[0].Height()) return false;
        image.surfaces.push_back({ArgbLevel(f.Pixels())});
    }
    return SaveImageData(path, image, format);
}

float Fbm(float x, float y, float z, int octaves, int wrap) {
    float sum = 0, amp = 0.5f, freq = 1, norm = 0;
    for (int i = 0; i < octaves; ++i) {
        // The lattice gets finer with each octave, so the period in cells grows with it: wrap 4
        // becomes 4, 8, 16, which is still 4 units of x and y. z does not tile.
        int w = wrap ? wrap * static_cast<int>(freq) : 0;  // powers of two keep tiling
        sum += amp * stb_perlin_noise3(x * freq, y * freq, z * freq, w, w, 0);
        norm += amp;
        amp *= 0.5f;
        freq *= 2;
    }
    // Dividing by the summed weights keeps the range alike for different octave counts: three give
    // 0.5 + 0.25 + 0.125 = 0.875. octaves must be at least 1, or this is 0 / 0.
    return sum / norm;
}

std::string SansFont() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }
std::string SansBoldFont() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }
std::string MonoBoldFont() { return "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf"; }
