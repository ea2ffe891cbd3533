/*
 * Checks image decoding, DDS writing, DXT decompression, mip chains, resizing and height sampling
 * on pictures built in memory. Good input comes from stb's writers by way of Collect, from Solid
 * by way of EncodeDDS, or from literal PNG bytes, and the results are compared with known pixels.
 * Most refusal cases take a good file and change a few header fields or cut it short, so that the
 * expected check is the one that answers. Where a refusal must come before any large allocation,
 * the decode runs inside AllocationPeak::During, and its peak is tested only if
 * AllocationPeak::Available() holds.
 */
#include <gtest/gtest.h>
#include <stb_dxt.h>
#include <stb_image_write.h>

#include <cstring>
#include <utility>

#include "common/AllocationPeak.h"
#include "platform/ImageCodec.h"
#include "platform/THeightImage.h"

namespace {
using namespace ImageFormat;

// A 4 x 4 RGBA picture: left half red, right half blue, top row half transparent.
std::vector<uint8_t> Rgba4x4() {
    // Starts as zeros, and green is not written below, so it stays 0 in all 16 pixels.
    std::vector<uint8_t> px(64);
    for (int i = 0; i < 16; ++i) {
        // i % 4 is the column and i < 4 the top row: pixel 6 is column 2 of row 1, so it is blue
        // and opaque.
        bool left = i % 4 < 2;
        px[i * 4 + 0] = left ? 255 : 0;
        px[i * 4 + 2] = left ? 0 : 255;
        px[i * 4 + 3] = i < 4 ? 128 : 255;
    }
    return px;
}

// Callback for stb's writers, which may hand over one file in several pieces, so each piece is
// appended. `ctx` must point to a byte vector, empty at the start of a file.
void Collect(void* ctx, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(ctx);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Builds a picture whose surfaces each hold one repeated byte, face x 16 + level, so face 2 level
// 3 is filled with 35. Faces or levels that change places therefore show up in a comparison. The
// caller picks a `mips` that suits the size.
TImageData Solid(uint32_t format, uint32_t w, uint32_t h, TImageKind kind, uint32_t depth, uint32_t mips) {
    TImageData img;
    img.info = {w, h, depth, mips, format, kind};
    // Only a cube has several surfaces lists; the slices of a volume lie one after another inside
    // each level.
    size_t faces = kind == TImageKind::Cube ? 6 : 1;
    img.surfaces.resize(faces);
    for (size_t f = 0; f < faces; ++f) {
        uint32_t lw = w, lh = h, ld = depth;
        for (uint32_t m = 0; m < mips; ++m) {
            img.surfaces[f].push_back(std::vector<uint8_t>(SurfaceBytes(format, lw, lh) * ld, uint8_t(f * 16 + m)));
            // Each side halves on its own and stops at 1: 16 x 8 goes 8 x 4, 4 x 2, 2 x 1, 1 x 1.
            // Depth shrinks too, so a volume 4 deep has 2 slices at level 1.
            lw = std::max(1u, lw / 2);
            lh = std::max(1u, lh / 2);
            ld = std::max(1u, ld / 2);
        }
    }
    return img;
}
}  // namespace

TEST(ImageCodec, FileFormatsDecodeToBgra) {
    std::vector<uint8_t> src = Rgba4x4();
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool hasAlpha;
    };
    // hasAlpha only decides whether the half transparent top row is checked. The bottom row is
    // opaque, so its alpha must be 255 from all four formats.
    std::vector<Case> cases = {{"png", {}, true}, {"tga", {}, true}, {"bmp", {}, false}, {"jpg", {}, false}};
    // The last argument is the row stride: 4 pixels of 4 bytes.
    stbi_write_png_to_func(Collect, &cases[0].file, 4, 4, 4, src.data(), 16);
    stbi_write_tga_to_func(Collect, &cases[1].file, 4, 4, 4, src.data());
    stbi_write_bmp_to_func(Collect, &cases[2].file, 4, 4, 4, src.data());
    stbi_write_jpg_to_func(Collect, &cases[3].file, 4, 4, 4, src.data(), 100);
    for (const Case& c : cases) {
        TImageData img;
        std::string error;
        ASSERT_TRUE(DecodeImage(c.file.data(), c.file.size(), img, &error)) << c.name << ": " << error;
        EXPECT_EQ(img.info.format, A8R8G8B8);
        ASSERT_EQ(img.surfaces.size(), 1u);
        const auto& px = img.surfaces[0][0];
        // 4 x 4 pixels of 4 bytes, also for the files that store no alpha. The fixed indices below
        // rely on it.
        ASSERT_EQ(px.size(), 64u);
        // Bottom-left pixel: red, stored B, G, R, A.
        const uint8_t* p = &px[12 * 4];
        // The tolerance is this wide for JPEG, which is lossy; the same check serves the other
        // formats.
        EXPECT_NEAR(p[2], 255, 40) << c.name;
        EXPECT_NEAR(p[0], 0, 40) << c.name;
        EXPECT_EQ(p[3], 255) << c.name;
        if (c.hasAlpha) {
            EXPECT_EQ(px[3], 128) << c.name;
        }
        // The header-only reader has to accept the same files as the full decoder.
        TImageInfo info;
        EXPECT_TRUE(ReadImageInfo(c.file.data(), c.file.size(), info));
        EXPECT_EQ(info.width, 4u);
    }
}

TEST(ImageCodec, DdsRoundTripsEveryKind) {
    // The sizes are chosen for their edges. Rows of 3 x 5 R8G8B8 take 9 bytes, which would expose
    // padding to 4. 5 x 3 DXT3 is no multiple of the 4 x 4 block, so it rounds up to two blocks,
    // 32 bytes, and its 2 x 1 level still takes a whole block of 16.
    const TImageData images[] = {
        Solid(A8R8G8B8, 16, 8, TImageKind::Texture, 1, 5),
        Solid(DXT1, 16, 16, TImageKind::Texture, 1, 5),
        Solid(DXT5, 8, 8, TImageKind::Cube, 1, 4),
        Solid(R5G6B5, 4, 4, TImageKind::Volume, 4, 3),
        Solid(R8G8B8, 3, 5, TImageKind::Texture, 1, 1),
        Solid(DXT3, 5, 3, TImageKind::Texture, 1, 2),
    };
    for (const TImageData& img : images) {
        std::vector<uint8_t> file = EncodeDDS(img);
        TImageData back;
        std::string error;
        ASSERT_TRUE(DecodeImage(file.data(), file.size(), back, &error)) << error;
        EXPECT_EQ(back.info.width, img.info.width);
        EXPECT_EQ(back.info.height, img.info.height);
        EXPECT_EQ(back.info.depth, img.info.depth);
        EXPECT_EQ(back.info.mipLevels, img.info.mipLevels);
        EXPECT_EQ(back.info.format, img.info.format);
        EXPECT_EQ(back.info.kind, img.info.kind);
        // Compares the nested vectors whole: number of faces, levels per face, bytes per level and
        // every byte.
        EXPECT_EQ(back.surfaces, img.surfaces);
    }
}

TEST(ImageCodec, HostileDdsFilesFailCleanly) {
    // Seven levels are the full chain for 64 x 64, from 64 down to 1, so a higher count cannot be
    // right.
    std::vector<uint8_t> good = EncodeDDS(Solid(DXT1, 64, 64, TImageKind::Texture, 1, 7));
    // Changes one 32-bit field in a fresh copy, leaving `good` as it was for the next case.
    // Offsets count from the start of the file, including the 4 bytes of magic before the header.
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> f = good;
        std::memcpy(&f[at], &v, 4);
        return f;
    };
    const std::vector<std::vector<uint8_t>> bad = {
        std::vector<uint8_t>(good.begin(), good.begin() + 100),    // cut inside the header
        std::vector<uint8_t>(good.begin(), good.end() - 1),        // one byte short of the last level
        patched(12, 0x7FFFFFFF),                                   // height
        patched(16, 0),                                            // width 0
        patched(28, 40),                                           // more levels than the size allows
        patched(84, 0x41414141),                                   // unknown compression
        patched(4, 99),                                            // header size
        patched(112, 0x200 | 0x400),                               // cube map with one face
    };
    for (size_t i = 0; i < bad.size(); ++i) {
        TImageData img;
        std::string error;
        EXPECT_FALSE(DecodeImage(bad[i].data(), bad[i].size(), img, &error)) << i;
        // A refusal must also say why; the index printed on failure is the position in `bad`.
        EXPECT_FALSE(error.empty()) << i;
    }
    TImageData img;
    // No data at all, and no error string either: that argument is optional.
    EXPECT_FALSE(DecodeImage(nullptr, 0, img));
    const char junk[] = "definitely not a picture";
    EXPECT_FALSE(DecodeImage(junk, sizeof junk, img));
}

TEST(ImageCodec, DxtBlocksDecompress) {
    std::vector<uint8_t> src = Rgba4x4();
    uint8_t dxt1[8], dxt5[16];
    // The fourth argument asks for alpha: 0 writes an 8-byte DXT1 block, 1 a 16-byte DXT5 block,
    // which is why the buffers differ in size.
    stb_compress_dxt_block(dxt1, src.data(), 0, STB_DXT_HIGHQUAL);
    stb_compress_dxt_block(dxt5, src.data(), 1, STB_DXT_HIGHQUAL);
    std::vector<uint8_t> out;
    ASSERT_TRUE(DecompressDXT(DXT1, dxt1, 8, 4, 4, out));
    // Output is B, G, R, A, so red is at +2 of pixel 12, bottom left, and blue at +0 of pixel 15,
    // bottom right. Block compression is lossy, hence the tolerance.
    EXPECT_NEAR(out[12 * 4 + 2], 255, 8);  // red stays red
    EXPECT_NEAR(out[15 * 4 + 0], 255, 8);  // blue stays blue
    ASSERT_TRUE(DecompressDXT(DXT5, dxt5, 16, 4, 4, out));
    EXPECT_NEAR(out[3], 128, 4);    // top row half transparent
    EXPECT_EQ(out[12 * 4 + 3], 255);
    // A 4 x 4 picture needs the whole 16-byte block, so 15 bytes must be refused.
    EXPECT_FALSE(DecompressDXT(DXT5, dxt5, 15, 4, 4, out));
}

TEST(ImageCodec, MipChainAndResize) {
    TImageData img = Solid(A8R8G8B8, 8, 2, TImageKind::Texture, 1, 1);
    // Only blue is set, alternating 100 and 200 along each row. Every 2 x 2 group then averages
    // (100 + 200 + 100 + 200) / 4 = 150, the value expected at level 1.
    for (size_t i = 0; i < img.surfaces[0][0].size(); i += 4) img.surfaces[0][0][i] = (i / 4) % 2 ? 200 : 100;
    GenerateMipChain(img);
    ASSERT_EQ(img.info.mipLevels, 4u);  // 8x2, 4x1, 2x1, 1x1
    ASSERT_EQ(img.surfaces[0].size(), 4u);
    EXPECT_EQ(img.surfaces[0][1].size(), 16u);
    EXPECT_EQ(img.surfaces[0][1][0], 150);
    EXPECT_EQ(img.surfaces[0][3].size(), 4u);
    // Resizing keeps no old levels: the four become a single one of 4 x 4 x 4 = 64 bytes.
    ASSERT_TRUE(ResizeImage(img, 4, 4));
    EXPECT_EQ(img.surfaces[0].size(), 1u);
    EXPECT_EQ(img.surfaces[0][0].size(), 64u);
    EXPECT_FALSE(ResizeImage(img, 0, 4));
}

// A few header bytes alone decide how much stb allocates for a PNG or TGA:
// sizes beyond the decoder's limit are refused from the header, before
// anything is allocated for pixels. Headers claiming 8192 x 8192 (256 MiB of
// pixels, inside the side limit) with no pixel data behind them.
TEST(ImageCodec, OversizedHeadersAreRefusedBeforeDecoding) {
    std::vector<uint8_t> png;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(stbi_write_png_to_func(Collect, &png, 1, 1, 4, pixel, 4));
    // PNG numbers have their high byte first: 8192 becomes 00 00 20 00. The chunk's checksum is
    // not renewed, and the refusal expected below is about the size.
    auto bigEndian = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (24 - 8 * i));
    };
    bigEndian(png, 16, 8192);  // IHDR width and height
    bigEndian(png, 20, 8192);

    std::vector<uint8_t> tga(18, 0);
    tga[2] = 2;  // uncompressed true colour
    // TGA stores the low byte first, so 0x00, 0x20 reads as 0x2000.
    tga[12] = 0x00, tga[13] = 0x20, tga[14] = 0x00, tga[15] = 0x20;  // 8192 x 8192
    tga[16] = 32;

    std::vector<uint8_t> dds = EncodeDDS(Solid(A8R8G8B8, 4, 4, TImageKind::Texture, 1, 1));
    const uint32_t side = 8192;
    // Height is at 12 and width at 16. The file keeps the pixels of a 4 x 4 picture, 64 bytes.
    std::memcpy(&dds[12], &side, 4);
    std::memcpy(&dds[16], &side, 4);

    // A chunk that claims 2 GB in a file of a few bytes: stb would size a
    // buffer for it from that length alone.
    std::vector<uint8_t> longChunk;
    ASSERT_TRUE(stbi_write_png_to_func(Collect, &longChunk, 1, 1, 4, pixel, 4));
    // The signature takes 8 bytes and IHDR 25 (length 4, type 4, data 13, checksum 4), so the next
    // chunk starts at 33.
    bigEndian(longChunk, 33, 0x7FFFFFF0);  // the length of the chunk after IHDR
    {
        TImageData img;
        std::string error;
        // Starts as true, so the check below passes only if DecodeImage really returned false.
        bool decoded = true;
        const size_t peak =
            AllocationPeak::During([&] { decoded = DecodeImage(longChunk.data(), longChunk.size(), img, &error); });
        EXPECT_FALSE(decoded);
        EXPECT_EQ(error, "a PNG chunk runs past the end of the file");
        if (AllocationPeak::Available()) {
            // 1 MiB leaves room for small work such as the error text, but not for a buffer of the
            // claimed length.
            EXPECT_LT(peak, size_t{1} << 20);
        }
    }

    for (const auto& [what, file] : {std::pair{"png", png}, std::pair{"tga", tga}, std::pair{"dds", dds}}) {
        TImageData img;
        std::string error;
        TImageInfo info;
        // Both entry points must refuse with the same message, so a caller that reads only the
        // header learns of the limit too.
        EXPECT_FALSE(ReadImageInfo(file.data(), file.size(), info, &error)) << what;
        EXPECT_EQ(error, "image larger than the decoder allows") << what;
        bool decoded = true;
        const size_t peak = AllocationPeak::During([&] { decoded = DecodeImage(file.data(), file.size(), img, &error); });
        EXPECT_FALSE(decoded) << what;
        EXPECT_EQ(error, "image larger than the decoder allows") << what;
        if (AllocationPeak::Available()) {
            EXPECT_LT(peak, size_t{1} << 20) << what;
        }
    }
    // The limit leaves room for the largest textures a scene uses: 4096 x
    // 4096 A8R8G8B8 with all 13 levels.
    std::vector<uint8_t> edge = dds;
    // 4096 is 2 to the power 12: twelve halvings plus the top level make 13.
    const uint32_t edgeSide = 4096, levels = 13, flags = 0x1007 | 0x20000;  // with a mip count
    std::memcpy(&edge[8], &flags, 4);
    std::memcpy(&edge[12], &edgeSide, 4);
    std::memcpy(&edge[16], &edgeSide, 4);
    std::memcpy(&edge[28], &levels, 4);
    TImageInfo info;
    // Only the header is read here, because the 4096 x 4096 pixels it announces are not in the
    // file.
    ASSERT_TRUE(ReadImageInfo(edge.data(), edge.size(), info));
    EXPECT_EQ(info.mipLevels, 13u);
}

TEST(HeightImage, GreyLevelsOfEveryDepthSampleSmoothly) {
    // 3 x 2 grey, 8 bits: 0, 51, 102 over 153, 204, 255.
    const uint8_t grey[6] = {0, 51, 102, 153, 204, 255};
    std::vector<uint8_t> png8;
    ASSERT_TRUE(stbi_write_png_to_func(Collect, &png8, 3, 2, 1, grey, 3));
    // 3 x 3 grey, 16 bits: (row x 3 + column) x 8000.
    const std::vector<uint8_t> png16 = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x03, 0x00, 0x00, 0x00, 0x03, 0x10, 0x00, 0x00, 0x00, 0x00, 0x23, 0xd3, 0x36, 0x20, 0x00, 0x00, 0x00,
        0x1d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x90, 0x77, 0xb0, 0x6b, 0x60, 0x88, 0x3d, 0x50,
        0xcb, 0x30, 0xc7, 0x81, 0x61, 0x77, 0xc3, 0xad, 0x03, 0xbf, 0x18, 0x00, 0x3a, 0xf5, 0x07, 0x63, 0x79, 0x13,
        0x23, 0xe3, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    struct Case {
        const char* what;
        // A reference, so the PNG vectors above have to outlive the table.
        const std::vector<uint8_t>& file;
        int w, h;
        float u, v, grey;
    };
    // Expected values follow from u x (width - 1) and v x (height - 1). In the 3 x 2 picture 0.25,
    // 0.5 lands at column 0.5, row 0.5, midway between 0, 51, 153 and 204, which gives 102 / 255.
    // Coordinates outside 0 to 1 are held at the edge: 3, -2 reads the top right pixel, 102.
    const Case cases[] = {
        {"8-bit corner", png8, 3, 2, 0, 0, 0},
        {"8-bit far corner", png8, 3, 2, 1, 1, 1},
        {"8-bit between four", png8, 3, 2, 0.25f, 0.5f, (0 + 51 + 153 + 204) / 4.0f / 255},
        {"8-bit beyond the edge", png8, 3, 2, 3, -2, 102 / 255.0f},
        {"16-bit keeps its depth", png16, 3, 3, 0.5f, 0, 8000 / 65535.0f},
        {"16-bit middle", png16, 3, 3, 0.5f, 0.5f, 32000 / 65535.0f},
        {"16-bit far corner", png16, 3, 3, 1, 1, 64000 / 65535.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THeightImage image;
        std::string why;
        ASSERT_TRUE(image.Decode(c.file.data(), c.file.size(), why)) << why;
        EXPECT_EQ(image.Width(), c.w);
        EXPECT_EQ(image.Height(), c.h);
        // Tight enough to notice lost depth: 8000 / 65535 is 0.12207, but the nearest 8-bit level,
        // 31 / 255, is 0.12157.
        EXPECT_NEAR(image.Sample(c.u, c.v), c.grey, 2e-6f);
    }
}

TEST(HeightImage, HugeOrBrokenPicturesAreRefusedFromTheirHeader) {
    std::vector<uint8_t> base;
    // Two channels, grey and alpha, of 8 bits: rows of 8 bytes, the stride passed below.
    const uint8_t pixels[4 * 4 * 2] = {};
    ASSERT_TRUE(stbi_write_png_to_func(Collect, &base, 4, 4, 2, pixels, 8));
    // Takes the file by value and returns it, so calls can be nested to change two fields.
    auto patched = [](std::vector<uint8_t> f, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
        return f;
    };
    // Width and height in IHDR at 16 and 20, bit depth at 24, colour type
    // at 25; the chunk after IHDR has its length at 33.
    const std::vector<uint8_t> side16384 = patched(patched(base, 16, 16384), 20, 16384);
    // 16384 is still an allowed side, so it is the pixel total that must be refused. With four
    // channels of 16 bits a pixel takes 8 bytes and the picture 2 GiB, one more than a signed
    // 32-bit int can hold.
    std::vector<uint8_t> rgba16 = side16384;
    rgba16[24] = 16;
    rgba16[25] = 6;
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* why;
    };
    // The file cut at 45 bytes ends 4 bytes into the data of the chunk at 33, whose length and
    // type fill 33 to 40.
    const Case cases[] = {
        {"16384 x 16384 grey and alpha", side16384, "16384 x 16384 pixels are more than the decoder allows"},
        {"16384 x 16384 RGBA of 16 bits", rgba16, "16384 x 16384 pixels are more than the decoder allows"},
        {"a side past the decoder's", patched(base, 16, 20000), "image must be 2 to 16384 pixels a side"},
        {"one pixel wide", patched(base, 16, 1), "image must be 2 to 16384 pixels a side"},
        {"a chunk longer than the file", patched(base, 33, 0x7FFFFFF0), "a PNG chunk runs past the end of the file"},
        {"cut in its data", std::vector<uint8_t>(base.begin(), base.begin() + 45), "a PNG chunk runs past the end"},
        {"not a picture", std::vector<uint8_t>{'h', 'i'}, "not a PNG picture"},
        // A TGA header of 3399 x 3399 in 17 bytes: stb would make the picture.
        {"not a PNG", std::vector<uint8_t>{0, 0, 2, 0x70, 0, 0, 0, 0xff, 0xff, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0, 0x31, 0x10},
         "not a PNG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        THeightImage image;
        std::string why;
        bool decoded = true;
        const size_t peak = AllocationPeak::During([&] { decoded = image.Decode(c.file.data(), c.file.size(), why); });
        EXPECT_FALSE(decoded);
        // `why` only has to contain the expected text, so the table may give just part of a
        // message.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        // A failed decode leaves the image empty, and sampling an empty image gives 0.
        EXPECT_EQ(image.Width(), 0);
        EXPECT_EQ(image.Sample(0.5f, 0.5f), 0);
        if (AllocationPeak::Available()) {
            // The same 1 MiB bound covers all cases, including the headers that claim 16384 x
            // 16384.
            EXPECT_LT(peak, size_t{1} << 20);
        }
    }
}
