// BMP decoding: BITMAPFILEHEADER (14 bytes), BITMAPINFOHEADER (40 bytes or a
// larger version of it), palette for fewer than 24 bits, then the rows,
// bottom-up unless the height is negative. Uncompressed pictures with 1, 4,
// 8, 24 or 32 bits per pixel.
#include "engine/render/TBmpImage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/files/DataFileLimits.h"
#include "platform/ByteOrder.h"
#include "platform/PathResolver.h"

namespace {

// Together with the smallest info header this makes 54 bytes, which must be there before any field
// is read.
constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kMinInfoSize = 40;

}  // namespace

int TBmpImage::Load(const char* path) {
    FILE* f = OpenDataFile(path, "rb");
    if (!f) return kNotFound;
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t n;
    // Reading stops once the limit is passed, so an oversized file costs at most one chunk more.
    while (bytes.size() <= kMaxDataFileBytes && (n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    if (bytes.size() > kMaxDataFileBytes) return kDamaged;
    return Load(bytes.data(), bytes.size());
}

// All checks come before the picture's fields are replaced. After a failure loaded stays false,
// and PixelAt and Draw ignore what remains of an earlier picture.
int TBmpImage::Load(const uint8_t* data, size_t size) {
    loaded = false;
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return kNotBitmap;
    if (size < kFileHeaderSize + kMinInfoSize) return kDamaged;
    uint32_t pixelOffset = LoadLE32(data + 10);
    const uint8_t* info = data + kFileHeaderSize;
    uint32_t infoSize = LoadLE32(info);
    int32_t w = int32_t(LoadLE32(info + 4));
    int32_t h = int32_t(LoadLE32(info + 8));
    int bits = LoadLE16(info + 14);
    uint32_t compression = LoadLE32(info + 16);
    uint32_t colorsUsed = LoadLE32(info + 32);
    // The subtraction can't wrap, as size was checked above.
    if (infoSize < kMinInfoSize || infoSize > size - kFileHeaderSize || compression != 0) return kDamaged;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return kDamaged;
    // The lower bound also keeps the negation below from overflowing.
    if (w <= 0 || w > kMaxDimension || h == 0 || h < -kMaxDimension || h > kMaxDimension) return kDamaged;
    int rowsCount = h < 0 ? -h : h;

    std::vector<uint32_t> pal;
    if (bits < 24) {
        size_t entries = size_t(1) << bits;
        // 0 stands for a full palette. An 8-bit picture that states 10 colours reads 10, and the
        // resize below adds 246 of opaque black, so every index a pixel can hold is valid.
        if (colorsUsed > 0 && colorsUsed < entries) entries = colorsUsed;
        size_t at = kFileHeaderSize + infoSize;
        if (entries * 4 > size - at) return kDamaged;
        for (size_t i = 0; i < entries; ++i) pal.push_back(0xFF000000u | (LoadLE32(data + at + 4 * i) & 0xFFFFFF));
        pal.resize(size_t(1) << bits, 0xFF000000u);
    }
    // Rows are padded to 4 bytes: 3 pixels of 24 bits are 72 bits, which gives 12 bytes, 9 of them
    // pixels.
    size_t stride = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
    size_t need = stride * size_t(rowsCount);
    // Written as a subtraction so that a large offset can't overflow a sum.
    if (pixelOffset > size || need > size - pixelOffset) return kDamaged;

    rows.resize(need);
    for (int r = 0; r < rowsCount; ++r) {
        // In a bottom-up file of 4 rows, row 0 is read from file row 3.
        int fileRow = h < 0 ? r : rowsCount - 1 - r;  // bottom-up files are flipped
        std::copy_n(data + pixelOffset + size_t(fileRow) * stride, stride, rows.begin() + ptrdiff_t(size_t(r) * stride));
    }
    palette = std::move(pal);
    width = w;
    // Rows are now top-down whatever the file had, and the negative sign says so; readers use
    // -height as the row count.
    height = -rowsCount;
    bitsPerPixel = bits;
    rowBytes = stride;
    loaded = true;
    return kOk;
}

// Outside the picture the result is 0, with alpha 0, unlike the opaque black 0xFF000000.
uint32_t TBmpImage::PixelAt(int x, int y) const {
    if (!loaded || x < 0 || y < 0 || x >= width || y >= -height) return 0;
    const uint8_t* row = rows.data() + size_t(y) * rowBytes;
    switch (bitsPerPixel) {
        case 32:
        case 24: {
            const uint8_t* p = row + size_t(x) * size_t(bitsPerPixel / 8);
            // The file stores blue, green, red. A fourth byte is ignored and alpha set to full.
            return 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        }
        case 8: return palette[row[x]];
        // The left pixel is in the high half: 0x5A gives 5 for even x and 10 for odd.
        case 4: return palette[(row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF];
        // The leftmost pixel is the top bit: x = 10 reads bit 5 of byte 1.
        default: return palette[(row[x / 8] >> (7 - (x & 7))) & 1];
    }
}

// Clips pixel by pixel, so x and y may be negative, and overwrites the target without blending.
void TBmpImage::Draw(TDrawSurface& surface, int x, int y) const {
    if (!loaded || !surface.pixels) return;
    for (int row = 0; row < -height; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= surface.height) continue;
        for (int col = 0; col < width; ++col) {
            int tx = x + col;
            if (tx < 0 || tx >= surface.width) continue;
            // The pitch counts elements of pixels, not bytes.
            surface.pixels[size_t(ty) * size_t(surface.pitch) + size_t(tx)] = PixelAt(col, row);
        }
    }
}
