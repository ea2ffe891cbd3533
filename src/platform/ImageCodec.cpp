/*
 * Decodes image files held in memory into raw surfaces, reshapes those surfaces, and writes DDS
 * and PNG. DecodeImage picks the path by the first four bytes: DDS is parsed here and keeps its
 * format, faces and levels, while other files go through stb and become one A8R8G8B8 level.
 * GenerateMipChain, ResizeImage and ConvertImageFormat then edit the image in place, and EncodeDDS
 * serialises it. Surfaces are indexed by face, then level, with the slices of a volume level back
 * to back. Their sizes follow from the info fields through SurfaceBytes, so info and surfaces must
 * change together.
 */
#include "platform/ImageCodec.h"

#include <stb_dxt.h>
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

namespace {
using namespace ImageFormat;

constexpr uint32_t kDdsMagic = 0x20534444;  // "DDS "
// Four magic bytes plus the 124-byte header; pixel data starts at byte 128.
constexpr size_t kDdsHeaderSize = 4 + 124;

// Header flags, pixel-format flags and caps of the DDS layout.
constexpr uint32_t DDSD_CAPS = 0x1, DDSD_HEIGHT = 0x2, DDSD_WIDTH = 0x4, DDSD_PITCH = 0x8,
                   DDSD_PIXELFORMAT = 0x1000, DDSD_MIPMAPCOUNT = 0x20000, DDSD_LINEARSIZE = 0x80000,
                   DDSD_DEPTH = 0x800000;
constexpr uint32_t DDPF_ALPHAPIXELS = 0x1, DDPF_FOURCC = 0x4, DDPF_RGB = 0x40, DDPF_LUMINANCE = 0x20000;
constexpr uint32_t DDSCAPS_COMPLEX = 0x8, DDSCAPS_TEXTURE = 0x1000, DDSCAPS_MIPMAP = 0x400000;
constexpr uint32_t DDSCAPS2_CUBEMAP = 0x200, DDSCAPS2_ALLFACES = 0xFC00, DDSCAPS2_VOLUME = 0x200000;

// Builds the value byte by byte, so the result is little-endian on any host. The cast on the top
// byte keeps a set high bit from being shifted into the sign of an int. The caller must have
// checked that four bytes are there.
uint32_t Read32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}

// Returns false so that a caller can set the message and leave in one statement; a null error
// pointer just drops the message.
bool Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// Masks apply to a pixel read as a little-endian integer, so A8R8G8B8 lies in memory as B, G, R,
// A. A zero mask means the channel is absent.
struct MaskFormat {
    uint32_t format, bits, r, g, b, a;
};
// Uncompressed layouts by bit count and masks.
const MaskFormat kMaskFormats[] = {
    {A8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {X8R8G8B8, 32, 0xFF0000, 0xFF00, 0xFF, 0},
    {A8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000}, {X8B8G8R8, 32, 0xFF, 0xFF00, 0xFF0000, 0},
    {R8G8B8, 24, 0xFF0000, 0xFF00, 0xFF, 0},            {R5G6B5, 16, 0xF800, 0x7E0, 0x1F, 0},
    {A1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0x8000},        {X1R5G5B5, 16, 0x7C00, 0x3E0, 0x1F, 0},
    {A4R4G4B4, 16, 0xF00, 0xF0, 0xF, 0xF000},           {L8, 8, 0xFF, 0, 0, 0},
};

// Gives 0 for compressed and unknown formats, which makes SurfaceBytes return 0 for an unknown
// one.
uint32_t BitsPerPixel(uint32_t format) {
    for (const MaskFormat& m : kMaskFormats)
        if (m.format == format) return m.bits;
    return 0;
}

// Counts the levels down to 1x1x1, led by the longest side: 256x64 gives 9.
uint32_t MaxLevels(uint32_t w, uint32_t h, uint32_t d) {
    uint32_t side = std::max({w, h, d}), levels = 1;
    while (side > 1) {
        side >>= 1;
        ++levels;
    }
    return levels;
}

// A side stops at 1, so the short side of a long image stays valid while the other keeps
// shrinking.
uint32_t Half(uint32_t v) { return v > 1 ? v / 2 : 1; }

// Checks a DDS header and fills info from it without touching pixel data. On failure info may be
// partly filled, so callers must go by the return value.
bool ParseDdsHeader(const uint8_t* p, size_t size, TImageInfo& info, std::string* error) {
    if (size < kDdsHeaderSize || Read32(p) != kDdsMagic) return Fail(error, "not a DDS file");
    // Offsets below count from after the magic, so each is 4 less than the one EncodeDDS writes
    // at.
    const uint8_t* h = p + 4;
    if (Read32(h) != 124 || Read32(h + 72) != 32) return Fail(error, "DDS header of the wrong size");
    uint32_t flags = Read32(h + 4);
    info.height = Read32(h + 8);
    info.width = Read32(h + 12);
    info.depth = (flags & DDSD_DEPTH) ? std::max(1u, Read32(h + 20)) : 1;
    // The count is read only when its flag is set, and a stored 0 means one level.
    uint32_t mips = (flags & DDSD_MIPMAPCOUNT) ? Read32(h + 24) : 1;
    info.mipLevels = mips ? mips : 1;
    uint32_t pfFlags = Read32(h + 76), fourCC = Read32(h + 80), bits = Read32(h + 84);
    uint32_t caps2 = Read32(h + 108);

    if (info.width == 0 || info.height == 0 || info.width > kMaxImageSide || info.height > kMaxImageSide)
        return Fail(error, "DDS size out of range");
    info.kind = TImageKind::Texture;
    if (caps2 & DDSCAPS2_CUBEMAP) {
        if ((caps2 & DDSCAPS2_ALLFACES) != DDSCAPS2_ALLFACES) return Fail(error, "cube map without all six faces");
        if (info.width != info.height) return Fail(error, "cube map faces are not square");
        info.kind = TImageKind::Cube;
    } else if ((caps2 & DDSCAPS2_VOLUME) && info.depth > 1) {
        info.kind = TImageKind::Volume;
    }
    // A depth left in a 2D or cube header would otherwise multiply the byte count and raise the
    // level limit below.
    if (info.kind != TImageKind::Volume) info.depth = 1;
    if (info.depth > kMaxVolumeDepth) return Fail(error, "DDS volume too deep");
    // Also bounds the loops over levels in DdsPixelBytes and DecodeDds, since the count comes
    // straight from the file.
    if (info.mipLevels > MaxLevels(info.width, info.height, info.depth)) return Fail(error, "too many DDS mip levels");

    if (pfFlags & DDPF_FOURCC) {
        if (fourCC != DXT1 && fourCC != DXT2 && fourCC != DXT3 && fourCC != DXT4 && fourCC != DXT5)
            return Fail(error, "unsupported DDS compression");
        // The four-character code itself serves as the format value.
        info.format = fourCC;
        return true;
    }
    if (pfFlags & (DDPF_RGB | DDPF_LUMINANCE)) {
        uint32_t r = Read32(h + 88), g = Read32(h + 92), b = Read32(h + 96);
        // Without the alpha flag the stored alpha mask is ignored, so such a 32-bit file matches
        // the X layout instead of the A one.
        uint32_t a = (pfFlags & DDPF_ALPHAPIXELS) ? Read32(h + 100) : 0;
        for (const MaskFormat& m : kMaskFormats)
            if (m.bits == bits && m.r == r && m.g == g && m.b == b && m.a == a) {
                info.format = m.format;
                return true;
            }
    }
    return Fail(error, "unsupported DDS pixel format");
}

// Bytes of every face and level the header promises.
uint64_t DdsPixelBytes(const TImageInfo& info) {
    // Summed in 64 bits so that the comparison with kMaxImageBytes sees the full size.
    uint64_t total = 0;
    uint32_t w = info.width, h = info.height, d = info.depth;
    for (uint32_t level = 0; level < info.mipLevels; ++level) {
        total += uint64_t(SurfaceBytes(info.format, w, h)) * d;
        w = Half(w);
        h = Half(h);
        d = Half(d);
    }
    // Each cube face has its own full chain of levels, hence the factor of six.
    return total * (info.kind == TImageKind::Cube ? 6 : 1);
}

// Validates the header, checks the total size before copying anything, then cuts the data into
// surfaces. The file holds all levels of one face before the next face begins, so face is the
// outer loop.
bool DecodeDds(const uint8_t* p, size_t size, TImageData& image, std::string* error) {
    TImageInfo& info = image.info;
    if (!ParseDdsHeader(p, size, info, error)) return false;
    if (DdsPixelBytes(info) > kMaxImageBytes) return Fail(error, "image larger than the decoder allows");
    const size_t faces = info.kind == TImageKind::Cube ? 6 : 1;
    size_t pos = kDdsHeaderSize;
    image.surfaces.assign(faces, {});
    for (size_t f = 0; f < faces; ++f) {
        uint32_t w = info.width, h = info.height, d = info.depth;
        for (uint32_t level = 0; level < info.mipLevels; ++level) {
            size_t bytes = SurfaceBytes(info.format, w, h) * d;
            // The subtraction can't wrap: the header check guarantees size is at least 128, and
            // pos only advances by amounts that passed this test. Zero bytes would mean a format
            // without a known size.
            if (bytes == 0 || size - pos < bytes) return Fail(error, "DDS file shorter than its surfaces");
            image.surfaces[f].emplace_back(p + pos, p + pos + bytes);
            pos += bytes;
            w = Half(w);
            h = Half(h);
            d = Half(d);
        }
    }
    return true;
}

bool IsDds(const uint8_t* p, size_t size) { return size >= 4 && Read32(p) == kDdsMagic; }

// stb reads RGBA; the engine's 32-bit layout is B, G, R, A in memory.
void SwapRedBlue(std::vector<uint8_t>& px) {
    // Swapping twice restores the input; green and alpha stay where they are.
    for (size_t i = 0; i + 3 < px.size(); i += 4) std::swap(px[i], px[i + 2]);
}

void Colour565(uint16_t c, uint8_t out[4]) {
    // Scales 5 or 6 bits to the full 0..255 range, rounding down: 31 becomes 255 and 16 becomes
    // 131.
    out[2] = uint8_t(((c >> 11) & 31) * 255 / 31);
    out[1] = uint8_t(((c >> 5) & 63) * 255 / 63);
    out[0] = uint8_t((c & 31) * 255 / 31);
    out[3] = 255;
}

// Four colours of a block (B, G, R, A each); the three-colour mode only for DXT1.
void BlockColours(const uint8_t* b, bool allowThree, uint8_t out[4][4]) {
    // The two end colours are compared as raw 16-bit values, because their order in the block
    // selects the mode.
    uint16_t c0 = uint16_t(b[0] | (b[1] << 8)), c1 = uint16_t(b[2] | (b[3] << 8));
    Colour565(c0, out[0]);
    Colour565(c1, out[1]);
    if (c0 > c1 || !allowThree) {
        for (int i = 0; i < 4; ++i) {
            // Adding 1 before dividing by 3 rounds to nearest: ends 255 and 0 give 170 here and 85
            // for the next entry.
            out[2][i] = uint8_t((2 * out[0][i] + out[1][i] + 1) / 3);
            out[3][i] = uint8_t((out[0][i] + 2 * out[1][i] + 1) / 3);
        }
    } else {
        for (int i = 0; i < 4; ++i) out[2][i] = uint8_t((out[0][i] + out[1][i]) / 2);
        // In three-colour mode the last entry is black with alpha 0, which is how DXT1 stores a
        // transparent pixel. The alpha fix at the end skips this entry for that reason.
        std::memset(out[3], 0, 4);
    }
    out[2][3] = 255;
    if (c0 > c1 || !allowThree) out[3][3] = 255;
}
}  // namespace

bool IsCompressedFormat(uint32_t format) {
    return format == DXT1 || format == DXT2 || format == DXT3 || format == DXT4 || format == DXT5;
}

// Size of one slice at one level; callers multiply by depth for volumes. Compressed sizes round up
// to whole 4x4 blocks, so a 5x5 DXT1 surface takes 2 * 2 * 8 = 32 bytes and a 1x1 one still takes
// 8. An unknown format gives 0.
size_t SurfaceBytes(uint32_t format, uint32_t width, uint32_t height) {
    if (IsCompressedFormat(format)) {
        size_t blocks = size_t(std::max(1u, (width + 3) / 4)) * std::max(1u, (height + 3) / 4);
        return blocks * (format == DXT1 ? 8 : 16);
    }
    uint32_t bpp = BitsPerPixel(format);
    return size_t(width) * height * bpp / 8;
}

// Walks the chunk lengths without decoding. Data that isn't PNG passes, so ReadImageInfo can call
// this for every file stb recognises; false means that a declared chunk length overruns the
// buffer.
bool PngChunksFitFile(const uint8_t* p, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (!p || size < 8 || std::memcmp(p, kSignature, 8) != 0) return true;
    // Length, type, data, CRC, up to the end chunk; what follows it is not read.
    for (size_t at = 8; at + 8 <= size;) {
        // PNG lengths are big-endian, unlike the DDS fields read by Read32.
        const uint64_t length = uint64_t(p[at]) << 24 | uint64_t(p[at + 1]) << 16 | uint64_t(p[at + 2]) << 8 | p[at + 3];
        // The 12 covers length, type and CRC. Adding it in 64 bits keeps a length near the 32-bit
        // maximum from wrapping. With 20 bytes left, a chunk of 8 fits and one of 9 does not.
        if (length + 12 > size - at) return false;
        if (std::memcmp(p + at + 4, "IEND", 4) == 0) return true;
        at += size_t(length) + 12;
    }
    return true;
}

// Reports size and format from the headers alone, applying the same limits as decoding.
// DecodeImage relies on it to refuse an oversized image before stb allocates the pixels.
bool ReadImageInfo(const void* data, size_t size, TImageInfo& info, std::string* error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size == 0) return Fail(error, "empty image file");
    if (IsDds(p, size)) {
        if (!ParseDdsHeader(p, size, info, error)) return false;
        // Fail returns false, so the right side sets the message and also supplies the result.
        return DdsPixelBytes(info) <= kMaxImageBytes || Fail(error, "image larger than the decoder allows");
    }
    int w, h, n;
    // stb takes the length as an int, so a larger buffer is refused before the cast below can
    // truncate it.
    if (size > INT32_MAX || !stbi_info_from_memory(p, static_cast<int>(size), &w, &h, &n))
        return Fail(error, "not an image file");
    if (!PngChunksFitFile(p, size)) return Fail(error, "a PNG chunk runs past the end of the file");
    if (w <= 0 || h <= 0 || uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide)
        return Fail(error, "image size out of range");
    // Four bytes per pixel whatever the file holds, because DecodeImage asks stb for four
    // channels.
    if (uint64_t(w) * uint64_t(h) * 4 > kMaxImageBytes) return Fail(error, "image larger than the decoder allows");
    // Clears values left from an earlier use of the struct; fields not set below keep their
    // defaults.
    info = {};
    info.width = uint32_t(w);
    info.height = uint32_t(h);
    info.format = A8R8G8B8;
    return true;
}

// Empties the output first, so the previous image is gone even when decoding fails. The bytes
// after the magic aren't examined until the DDS and stb paths have split.
bool DecodeImage(const void* data, size_t size, TImageData& image, std::string* error) {
    image = {};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (!p || size == 0) return Fail(error, "empty image file");
    if (IsDds(p, size)) return DecodeDds(p, size, image, error);
    if (!ReadImageInfo(p, size, image.info, error)) return false;
    int w, h, n;
    // The size was checked from the header above, before stb allocates for it.
    stbi_uc* px = stbi_load_from_memory(p, static_cast<int>(size), &w, &h, &n, 4);
    if (!px) return Fail(error, stbi_failure_reason() ? stbi_failure_reason() : "image could not be decoded");
    // The limits were checked against the header's size, and later code sizes buffers from info,
    // so a different decoded size is refused. The stb buffer must be freed on this path too.
    if (uint32_t(w) != image.info.width || uint32_t(h) != image.info.height) {
        stbi_image_free(px);
        return Fail(error, "image size differs from its header");
    }
    // Copies the pixels into owned storage so that the stb buffer can be released at once.
    std::vector<uint8_t> level(px, px + size_t(w) * h * 4);
    stbi_image_free(px);
    SwapRedBlue(level);
    image.surfaces = {{std::move(level)}};
    return true;
}

// Writes the header, then each face with its levels in the order DecodeDds reads them. The
// surfaces are appended as they are, so the caller must keep them consistent with info.
std::vector<uint8_t> EncodeDDS(const TImageData& image) {
    const TImageInfo& info = image.info;
    // Starts as zeros, so header fields not written below are 0.
    std::vector<uint8_t> out(kDdsHeaderSize, 0);
    const bool compressed = IsCompressedFormat(info.format);
    uint32_t flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    flags |= compressed ? DDSD_LINEARSIZE : DDSD_PITCH;
    if (info.mipLevels > 1) flags |= DDSD_MIPMAPCOUNT;
    if (info.kind == TImageKind::Volume) flags |= DDSD_DEPTH;
    Put32(out, 0, kDdsMagic);
    Put32(out, 4, 124);
    Put32(out, 8, flags);
    Put32(out, 12, info.height);
    Put32(out, 16, info.width);
    // The field holds the top level's total bytes for compressed data but one row's bytes
    // otherwise: 100 pixels of R8G8B8 give 300.
    Put32(out, 20, compressed ? uint32_t(SurfaceBytes(info.format, info.width, info.height))
                              : (info.width * BitsPerPixel(info.format) + 7) / 8);
    Put32(out, 24, info.kind == TImageKind::Volume ? info.depth : 0);
    Put32(out, 28, info.mipLevels);
    Put32(out, 76, 32);
    if (compressed) {
        Put32(out, 80, DDPF_FOURCC);
        Put32(out, 84, info.format);
    } else {
        for (const MaskFormat& m : kMaskFormats)
            if (m.format == info.format) {
                // The alpha flag must accompany a non-zero alpha mask, because ParseDdsHeader
                // reads that mask only when the flag is set.
                Put32(out, 80, (m.format == L8 ? DDPF_LUMINANCE : DDPF_RGB) | (m.a ? DDPF_ALPHAPIXELS : 0));
                Put32(out, 88, m.bits);
                Put32(out, 92, m.r);
                Put32(out, 96, m.g);
                Put32(out, 100, m.b);
                Put32(out, 104, m.a);
            }
    }
    uint32_t caps = DDSCAPS_TEXTURE;
    if (info.mipLevels > 1) caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP;
    if (info.kind != TImageKind::Texture) caps |= DDSCAPS_COMPLEX;
    Put32(out, 108, caps);
    // ParseDdsHeader rejects a cube map unless all six face bits are present.
    if (info.kind == TImageKind::Cube) Put32(out, 112, DDSCAPS2_CUBEMAP | DDSCAPS2_ALLFACES);
    if (info.kind == TImageKind::Volume) Put32(out, 112, DDSCAPS2_VOLUME);
    for (const auto& face : image.surfaces)
        for (const auto& level : face) out.insert(out.end(), level.begin(), level.end());
    return out;
}

// Rebuilds the levels of each face by averaging 2x2 pixels of the level above. Volumes and formats
// other than the two 32-bit B, G, R layouts are left unchanged, with no error reported.
void GenerateMipChain(TImageData& image) {
    TImageInfo& info = image.info;
    if ((info.format != A8R8G8B8 && info.format != X8R8G8B8) || info.kind == TImageKind::Volume) return;
    for (auto& face : image.surfaces) {
        if (face.empty()) continue;
        // Drops old smaller levels, so the chain always derives from level 0.
        face.resize(1);
        uint32_t w = info.width, h = info.height;
        while (w > 1 || h > 1) {
            uint32_t nw = Half(w), nh = Half(h);
            // This reference points into face, and the push_back below may move its elements. All
            // reads must therefore finish before the new level is added.
            const std::vector<uint8_t>& src = face.back();
            std::vector<uint8_t> dst(size_t(nw) * nh * 4);
            for (uint32_t y = 0; y < nh; ++y)
                for (uint32_t x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c) {
                        // Clamping matters once a side has reached 1: with w = 1 both columns are
                        // 0, so the pixel is counted twice and the divisor stays 4.
                        uint32_t x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                        uint32_t y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                        uint32_t sum = src[(size_t(y0) * w + x0) * 4 + c] + src[(size_t(y0) * w + x1) * 4 + c] +
                                       src[(size_t(y1) * w + x0) * 4 + c] + src[(size_t(y1) * w + x1) * 4 + c];
                        // Adding 2 rounds to nearest: 10, 11, 11, 11 sum to 43 and give 11.
                        dst[(size_t(y) * nw + x) * 4 + c] = uint8_t((sum + 2) / 4);
                    }
            face.push_back(std::move(dst));
            w = nw;
            h = nh;
        }
    }
    // Matches the loop above: 8x2 yields 4x1, 2x1 and 1x1, four levels with the first.
    info.mipLevels = MaxLevels(info.width, info.height, 1);
}

// Scales level 0 of each face and discards the smaller levels, so a mip chain has to be generated
// again afterwards. An unsupported format or a size out of range returns false before anything
// changes.
bool ResizeImage(TImageData& image, uint32_t width, uint32_t height) {
    TImageInfo& info = image.info;
    if ((info.format != A8R8G8B8 && info.format != X8R8G8B8) || width == 0 || height == 0 ||
        width > kMaxImageSide || height > kMaxImageSide)
        return false;
    for (auto& face : image.surfaces) {
        if (face.empty()) continue;
        std::vector<uint8_t> dst(size_t(width) * height * 4);
        // A stride of 0 tells stb that rows are tightly packed.
        if (!stbir_resize_uint8(face[0].data(), int(info.width), int(info.height), 0, dst.data(), int(width),
                                int(height), 0, 4))
            return false;
        face = {std::move(dst)};
    }
    info.width = width;
    info.height = height;
    info.mipLevels = 1;
    return true;
}

// Expands 4x4 blocks to B, G, R, A pixels, row by row. The input must hold at least SurfaceBytes
// for the given size; otherwise nothing is written and the result is false.
bool DecompressDXT(uint32_t format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height,
                   std::vector<uint8_t>& bgra) {
    if (!IsCompressedFormat(format) || size < SurfaceBytes(format, width, height)) return false;
    bgra.assign(size_t(width) * height * 4, 0);
    const size_t blockBytes = format == DXT1 ? 8 : 16;
    const uint32_t bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            const uint8_t* b = blocks + (size_t(by) * bw + bx) * blockBytes;
            // The 16-byte formats put 8 bytes of alpha before the colour half.
            const uint8_t* colour = format == DXT1 ? b : b + 8;
            uint8_t palette[4][4];
            BlockColours(colour, format == DXT1, palette);
            uint32_t indices = Read32(colour + 4);
            uint8_t alpha[16];
            if (format == DXT2 || format == DXT3) {
                // Two 4-bit alphas per byte, low half first; multiplying by 17 maps 15 to 255.
                for (int i = 0; i < 16; ++i) alpha[i] = uint8_t(((b[i / 2] >> (4 * (i & 1))) & 15) * 17);
            } else if (format == DXT4 || format == DXT5) {
                // The order of the two end values picks the table: six blended steps when the
                // first is larger, otherwise four steps plus fixed 0 and 255. Ends 255 and 0 make
                // entry 2 equal 6 * 255 / 7 = 218, while ends 0 and 255 make it 51.
                uint8_t a[8] = {b[0], b[1]};
                for (int i = 2; i < 8; ++i)
                    a[i] = b[0] > b[1] ? uint8_t(((8 - i) * b[0] + (i - 1) * b[1]) / 7)
                                       : (i < 6 ? uint8_t(((6 - i) * b[0] + (i - 1) * b[1]) / 5) : (i == 6 ? 0 : 255));
                // Sixteen 3-bit indices fill 48 bits and straddle bytes, so they are gathered into
                // one integer first.
                uint64_t bits = 0;
                for (int i = 0; i < 6; ++i) bits |= uint64_t(b[2 + i]) << (8 * i);
                for (int i = 0; i < 16; ++i) alpha[i] = a[(bits >> (3 * i)) & 7];
            }
            for (int i = 0; i < 16; ++i) {
                uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
                // Edge blocks cover pixels outside the image: at width 5 the second block
                // contributes only column 4.
                if (x >= width || y >= height) continue;
                uint8_t* dst = &bgra[(size_t(y) * width + x) * 4];
                std::memcpy(dst, palette[(indices >> (2 * i)) & 3], 4);
                // DXT1 keeps the alpha copied from the palette, which is 0 for a transparent
                // entry.
                if (format != DXT1) dst[3] = alpha[i];
            }
        }
    return true;
}

// Each input word holds alpha in the top byte, then red, green and blue, and is reordered to the
// R, G, B, A bytes stb expects. Surplus words are ignored; too few give false.
bool WritePngFile(const std::string& path, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height) {
    if (width == 0 || height == 0 || argb.size() < size_t(width) * height) return false;
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        rgba[i * 4 + 0] = uint8_t(argb[i] >> 16);
        rgba[i * 4 + 1] = uint8_t(argb[i] >> 8);
        rgba[i * 4 + 2] = uint8_t(argb[i]);
        rgba[i * 4 + 3] = uint8_t(argb[i] >> 24);
    }
    return stbi_write_png(path.c_str(), int(width), int(height), 4, rgba.data(), int(width) * 4) != 0;
}

namespace {
// The result points into the static table, so it stays valid and must not be freed. Null covers
// compressed formats too, which callers test separately.
const MaskFormat* FindMask(uint32_t format) {
    for (const MaskFormat& m : kMaskFormats)
        if (m.format == format) return &m;
    return nullptr;
}

// The guard is needed because __builtin_ctz is undefined for 0.
int LowBit(uint32_t mask) { return mask ? __builtin_ctz(mask) : 0; }

// Scales a channel to 0..255, rounding down; an absent one reads as 255, which makes pixels
// without alpha opaque. With mask 0x7E0, the value 0x400 is 32 of 63 and gives 129.
uint8_t Unpack(uint32_t v, uint32_t mask) {
    if (!mask) return 255;
    uint32_t max = mask >> LowBit(mask);
    return uint8_t(((v & mask) >> LowBit(mask)) * 255 / max);
}

// Rounds to nearest, which recovers the value that Unpack rounded down: 16 of 31 unpacks to 131
// and packs back to 16. Absent channels add no bits.
uint32_t Pack(uint8_t c, uint32_t mask) {
    if (!mask) return 0;
    uint32_t max = mask >> LowBit(mask);
    return ((uint32_t(c) * max + 127) / 255) << LowBit(mask);
}

// One slice of w x h pixels to B, G, R, A bytes.
bool SliceToBgra(uint32_t format, const uint8_t* src, size_t size, uint32_t w, uint32_t h, std::vector<uint8_t>& out) {
    if (IsCompressedFormat(format)) return DecompressDXT(format, src, size, w, h, out);
    const MaskFormat* m = FindMask(format);
    if (!m || size < SurfaceBytes(format, w, h)) return false;
    const size_t bytes = m->bits / 8, count = size_t(w) * h;
    out.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        for (size_t b = 0; b < bytes; ++b) v |= uint32_t(src[i * bytes + b]) << (8 * b);
        uint8_t* px = &out[i * 4];
        px[2] = Unpack(v, m->r);
        // L8 has only a red mask, so its value is copied to green and blue; Unpack would return
        // 255 for them.
        px[1] = m->format == L8 ? px[2] : Unpack(v, m->g);
        px[0] = m->format == L8 ? px[2] : Unpack(v, m->b);
        px[3] = Unpack(v, m->a);
    }
    return true;
}

// Encodes one slice block by block in the layout DecompressDXT reads. Width and height must be at
// least 1, since the edge clamp uses w - 1 and h - 1.
void CompressSlice(uint32_t format, const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, std::vector<uint8_t>& out) {
    const bool dxt1 = format == DXT1, explicitAlpha = format == DXT2 || format == DXT3;
    const bool premultiply = format == DXT2 || format == DXT4;
    const uint32_t bw = std::max(1u, (w + 3) / 4), bh = std::max(1u, (h + 3) / 4);
    // The zero fill is required: the 4-bit alpha below is merged in with OR.
    out.assign(SurfaceBytes(format, w, h), 0);
    uint8_t* dst = out.data();
    for (uint32_t by = 0; by < bh; ++by)
        for (uint32_t bx = 0; bx < bw; ++bx) {
            uint8_t rgba[64];
            for (int i = 0; i < 16; ++i) {
                // Blocks past the edge repeat the last row and column.
                uint32_t x = std::min(bx * 4 + i % 4, w - 1), y = std::min(by * 4 + i / 4, h - 1);
                const uint8_t* p = &bgra[(size_t(y) * w + x) * 4];
                uint32_t a = p[3];
                // Index 2 - c turns B, G, R into the R, G, B order stb wants. DXT2 and DXT4 store
                // colour multiplied by alpha, so 255 at alpha 128 becomes 128.
                for (int c = 0; c < 3; ++c) rgba[i * 4 + c] = uint8_t(premultiply ? (p[2 - c] * a + 127) / 255 : p[2 - c]);
                rgba[i * 4 + 3] = p[3];
            }
            if (explicitAlpha) {
                for (int i = 0; i < 16; ++i) dst[i / 2] |= uint8_t(((rgba[i * 4 + 3] * 15 + 127) / 255) << (4 * (i & 1)));
                // Mode 0 emits only the 8 colour bytes, placed after the alpha written above; mode
                // 1 in the other branch emits an alpha block as well.
                stb_compress_dxt_block(dst + 8, rgba, 0, STB_DXT_HIGHQUAL);
                dst += 16;
            } else {
                stb_compress_dxt_block(dst, rgba, dxt1 ? 0 : 1, STB_DXT_HIGHQUAL);
                dst += dxt1 ? 8 : 16;
            }
        }
}

void PackSlice(const MaskFormat& m, const std::vector<uint8_t>& bgra, std::vector<uint8_t>& out) {
    const size_t bytes = m.bits / 8, count = bgra.size() / 4;
    out.assign(count * bytes, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* p = &bgra[i * 4];
        // The luminance weights add up to 256, so a grey pixel keeps its exact value and white
        // stays 255.
        uint32_t v = m.format == L8 ? (p[2] * 77u + p[1] * 150u + p[0] * 29u + 128) / 256
                                    : Pack(p[2], m.r) | Pack(p[1], m.g) | Pack(p[0], m.b) | Pack(p[3], m.a);
        for (size_t b = 0; b < bytes; ++b) out[i * bytes + b] = uint8_t(v >> (8 * b));
    }
}
}  // namespace

// Converts each slice through B, G, R, A bytes, so any supported source can reach any supported
// target. The work is done on a copy, so a failure halfway leaves the caller's image as it was.
bool ConvertImageFormat(TImageData& image, uint32_t format) {
    const uint32_t from = image.info.format;
    if (from == format) return true;
    const MaskFormat* target = FindMask(format);
    if (!target && !IsCompressedFormat(format)) return false;
    if (!FindMask(from) && !IsCompressedFormat(from)) return false;
    TImageData converted = image;
    converted.info.format = format;
    for (auto& face : converted.surfaces) {
        uint32_t w = image.info.width, h = image.info.height, d = image.info.depth;
        for (auto& level : face) {
            const size_t inSlice = SurfaceBytes(from, w, h);
            std::vector<uint8_t> result, bgra, packed;
            for (uint32_t z = 0; z < d; ++z) {
                // Checked for each slice, so a level shorter than info implies is refused before
                // its bytes are read.
                if (inSlice == 0 || level.size() < inSlice * (z + 1)) return false;
                if (!SliceToBgra(from, level.data() + inSlice * z, inSlice, w, h, bgra)) return false;
                if (target)
                    PackSlice(*target, bgra, packed);
                else
                    CompressSlice(format, bgra, w, h, packed);
                // PackSlice and CompressSlice replace the contents of packed, so slices are
                // collected here in depth order.
                result.insert(result.end(), packed.begin(), packed.end());
            }
            level = std::move(result);
            w = Half(w);
            h = Half(h);
            d = Half(d);
        }
    }
    image = std::move(converted);
    return true;
}
