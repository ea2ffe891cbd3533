/*
 * Builds small BMP files byte by byte and checks how TBmpImage loads, draws and refuses them.
 * MakeBmp derives each pixel from its x and y counted from the top, so the expected colour can be
 * worked out by hand for any depth and row order. The damage tests start from one good file and
 * change a single field or cut its end off.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/TestUtil.h"
#include "engine/render/TBmpImage.h"

namespace {

// Writes the low byte first, as BMP fields are stored. The caller must leave four bytes of room
// from the given position.
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + size_t(i)] = uint8_t(x >> (8 * i));
}

// A w x h picture; pixel (x, y) counted from the top gets colour(x, y).
std::vector<uint8_t> MakeBmp(int w, int h, int bits, bool topDown) {
    // Depths below 24 bits need a palette of four bytes per entry: 1024 bytes at 8 bits, 8 bytes
    // at 1 bit.
    size_t paletteSize = bits < 24 ? (size_t(1) << bits) * 4 : 0;
    // Rows are padded to whole 4-byte units: 5 pixels take 16 bytes at 24 bits, 8 at 8 bits and 4
    // at 1 bit.
    size_t stride = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
    size_t offset = 14 + 40 + paletteSize;
    std::vector<uint8_t> v(offset + stride * size_t(h), 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, uint32_t(v.size()));
    Put32(v, 10, uint32_t(offset));
    Put32(v, 14, 40);
    Put32(v, 18, uint32_t(w));
    // A negative height marks a file whose rows are stored from the top down.
    Put32(v, 22, uint32_t(topDown ? -h : h));
    v[26] = 1;
    v[28] = uint8_t(bits);
    // The palette follows the 14 + 40 header bytes. Entry 5, for example, is 0x050A0F.
    for (size_t i = 0; i < paletteSize / 4; ++i) Put32(v, 54 + 4 * i, uint32_t(i * 0x010203));
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last row first, so y = 0 goes to row h - 1.
        size_t row = offset + size_t(topDown ? y : h - 1 - y) * stride;
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                v[row + size_t(x) * 3] = uint8_t(x);      // blue
                v[row + size_t(x) * 3 + 1] = uint8_t(y);  // green
                v[row + size_t(x) * 3 + 2] = 200;         // red
            } else if (bits == 8) {
                v[row + size_t(x)] = uint8_t(x + y);
            } else if (bits == 1) {
                // The leftmost pixel is the highest bit of its byte: x = 4 sets 0x08.
                if ((x + y) & 1) v[row + size_t(x) / 8] |= uint8_t(0x80 >> (x & 7));
            }
        }
    }
    return v;
}

}  // namespace

TEST(BmpImage, LoadsBottomUpAndTopDownRowsTheSameWay) {
    for (int bits : {24, 8, 1}) {
        for (bool topDown : {false, true}) {
            SCOPED_TRACE(std::to_string(bits) + (topDown ? " top-down" : " bottom-up"));
            std::vector<uint8_t> file = MakeBmp(5, 3, bits, topDown);
            TBmpImage img;
            ASSERT_EQ(img.Load(file.data(), file.size()), TBmpImage::kOk);
            EXPECT_EQ(img.Width(), 5);
            // The height is reported as negative for both row orders, so its sign does not tell
            // how the file was stored.
            EXPECT_EQ(img.Height(), -3);
            // PixelAt gives 0xAARRGGBB with full alpha, although the file holds none. At 24 bits,
            // red 200 is 0xC8.
            uint32_t expected = bits == 24 ? 0xFFC80104u          // x 4, y 1
                                : bits == 8 ? 0xFF000000u | (5 * 0x010203u)
                                            : 0xFF000000u | 0x010203u;  // (4 + 1) odd: index 1
            EXPECT_EQ(img.PixelAt(4, 1), expected);
        }
    }
}

TEST(BmpImage, DrawsClippedIntoASurface) {
    std::vector<uint8_t> file = MakeBmp(4, 4, 24, false);
    TBmpImage img;
    ASSERT_EQ(img.Load(file.data(), file.size()), TBmpImage::kOk);
    std::vector<uint32_t> pixels(6 * 3, 0);
    TDrawSurface s{pixels.data(), 6, 3, 6};
    img.Draw(s, 3, -1);  // only columns 0..2 and rows 1..3 of the picture land
    // Surface column 3 is picture column 0, and surface row 0 is picture row 1, because the
    // picture starts one row above the surface.
    EXPECT_EQ(pixels[0 * 6 + 3], img.PixelAt(0, 1));
    EXPECT_EQ(pixels[2 * 6 + 5], img.PixelAt(2, 3));
    EXPECT_EQ(pixels[0 * 6 + 2], 0u);
    TBmpImage none;
    none.Draw(s, 0, 0);  // nothing loaded: no effect
}

TEST(BmpImage, RejectsOtherFilesAndDamagedHeaders) {
    TBmpImage img;
    const uint8_t png[] = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(img.Load(png, sizeof png), TBmpImage::kNotBitmap);
    EXPECT_EQ(img.Load("/nonexistent/picture.bmp"), TBmpImage::kNotFound);
    std::vector<uint8_t> good = MakeBmp(8, 8, 8, false);
    struct Patch {
        size_t at;
        uint32_t value;
    } patches[] = {{10, 0xFFFFFF00u}, {18, 0x7FFFFFFFu}, {22, 0x80000000u}, {28, 16}, {30, 1}, {14, 0xFFFF}};
    for (const Patch& p : patches) {
        std::vector<uint8_t> bad = good;
        Put32(bad, p.at, p.value);
        EXPECT_EQ(img.Load(bad.data(), bad.size()), TBmpImage::kDamaged) << p.at;
        EXPECT_FALSE(img.IsLoaded());
    }
    // Starting at 2 keeps the "BM" mark. The kind of error may depend on where the cut falls, so
    // only success is ruled out.
    for (size_t cut = 2; cut < good.size(); cut += 7) {
        std::vector<uint8_t> part(good.begin(), good.begin() + ptrdiff_t(cut));
        EXPECT_NE(img.Load(part.data(), part.size()), TBmpImage::kOk) << cut;
    }
    TempDir dir;
    WriteWholeFile(dir.File("Pic.BMP"), std::string(good.begin(), good.end()));
    // The name differs from the stored one in case, so the lookup must ignore case even on a file
    // system that does not.
    EXPECT_EQ(img.Load((dir.Path() / "pic.bmp").c_str()), TBmpImage::kOk);
}
