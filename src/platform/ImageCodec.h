// Image files decoded into plain pixel surfaces, apart from any device:
// BMP, JPG, PNG and TGA through stb_image (to 32-bit A8R8G8B8), and DDS read
// and written by our own code (DXT1/3/5, uncompressed 16/24/32-bit, mip
// chains, cube maps, volume textures). The gfx device uploads the result.
// Every size and count read from a file is checked against the bytes there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TImageKind { Texture, Cube, Volume };

struct TImageInfo {
    uint32_t width = 0, height = 0, depth = 1;
    uint32_t mipLevels = 1;
    uint32_t format = 0;  // a D3DFMT_ code
    TImageKind kind = TImageKind::Texture;
};

// Pixels of one image: surfaces[face][mip]; a volume's mip holds all its
// slices one after another. Rows are tightly packed (compressed formats:
// rows of 4 x 4 blocks).
struct TImageData {
    TImageInfo info;
    std::vector<std::vector<std::vector<uint8_t>>> surfaces;
};

// Format codes the codec produces and reads.
namespace ImageFormat {
constexpr uint32_t R8G8B8 = 20, A8R8G8B8 = 21, X8R8G8B8 = 22, R5G6B5 = 23, X1R5G5B5 = 24, A1R5G5B5 = 25,
                   A4R4G4B4 = 26, A8B8G8R8 = 32, X8B8G8R8 = 33, L8 = 50;
constexpr uint32_t DXT1 = 0x31545844, DXT2 = 0x32545844, DXT3 = 0x33545844, DXT4 = 0x34545844,
                   DXT5 = 0x35545844;
}  // namespace ImageFormat

// Limits: larger images are refused, from their header, before anything is
// allocated for their pixels. A decoded image takes at most kMaxImageBytes
// (all faces and levels): room for 4096 x 4096 A8R8G8B8 with its mip chain or
// a 2048 cube map likewise. The limit matters most for the formats stb
// decodes, whose few header bytes alone decide the size of the buffer.
constexpr uint32_t kMaxImageSide = 16384;
constexpr uint32_t kMaxVolumeDepth = 2048;
constexpr size_t kMaxImageBytes = size_t{128} << 20;

bool IsCompressedFormat(uint32_t format);
// Bytes of one surface (or one volume slice) of the format and size; 0 for
// an unknown format.
size_t SurfaceBytes(uint32_t format, uint32_t width, uint32_t height);

// False for a PNG file one of whose chunks claims more bytes than the file
// has left (stb sizes its buffer for a chunk from the chunk's length alone);
// true for anything else.
bool PngChunksFitFile(const uint8_t* data, size_t size);
// Reads the size, kind, levels and format; false for anything not an image.
bool ReadImageInfo(const void* data, size_t size, TImageInfo& info, std::string* error = nullptr);
// Decodes the whole file. Non-DDS images give one A8R8G8B8 level.
bool DecodeImage(const void* data, size_t size, TImageData& image, std::string* error = nullptr);
// Writes a DDS file image of the data (any kind, any of the formats above).
std::vector<uint8_t> EncodeDDS(const TImageData& image);

// Adds the mip levels below level 0 of an A8R8G8B8 or X8R8G8B8 image by
// averaging 2 x 2 blocks, down to 1 x 1.
void GenerateMipChain(TImageData& image);
// Scales an A8R8G8B8 image's level 0 to a new size (drops other levels).
bool ResizeImage(TImageData& image, uint32_t width, uint32_t height);
// Writes pixels given as 0xAARRGGBB values (rows top first) as a PNG file.
bool WritePngFile(const std::string& path, const std::vector<uint32_t>& argb, uint32_t width, uint32_t height);

// Expands DXT1/3/5 blocks into A8R8G8B8 pixels (width x height, tightly packed).
bool DecompressDXT(uint32_t format, const uint8_t* blocks, size_t size, uint32_t width, uint32_t height,
                   std::vector<uint8_t>& bgra);
// Rewrites every surface in another format, going through A8R8G8B8: DXT
// blocks are expanded and compressed (DXT2 and DXT4 store colours
// multiplied by alpha), uncompressed layouts are unpacked and packed by
// their channel masks. False, image unchanged, for a format it cannot do.
bool ConvertImageFormat(TImageData& image, uint32_t format);
