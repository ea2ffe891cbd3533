/*
 * Turns a picture's bytes into a texture held either as those same bytes or as 32-bit pixels. The
 * engine's decoder is asked first and stb_image second, so a picture is converted only when it
 * cannot be used as it stands.
 */
#include "contentio/ImportedTextures.h"

#include <stb_image.h>

#include <cstring>
#include <set>

#include "engine/files/DataFileLimits.h"
#include "platform/ImageCodec.h"

namespace {
// Formats the engine's texture loader reads as they stand, and only when
// its decoder reads the whole picture: a header that reads says nothing of
// a damaged body.
bool EngineReads(const std::vector<uint8_t>& bytes, const std::string& extension) {
    static const std::set<std::string> kExtensions = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".dds"};
    if (!kExtensions.count(extension) || !PngChunksFitFile(bytes.data(), bytes.size())) return false;
    TImageData image;
    return DecodeImage(bytes.data(), bytes.size(), image);
}
}  // namespace

bool DecodeToArgb(const uint8_t* data, size_t size, std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height) {
    if (!data || size == 0 || size > kMaxDataFileBytes || !PngChunksFitFile(data, size)) return false;
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(data, static_cast<int>(size), &w, &h, &n)) return false;
    // The header's size is checked before the full load, so an oversized picture is refused before
    // its pixels are unpacked.
    if (w <= 0 || h <= 0 || uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide ||
        size_t(w) * size_t(h) * 4 > kMaxImageBytes)
        return false;
    stbi_uc* pixels = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &n, 4);
    if (!pixels) return false;
    argb.resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < argb.size(); ++i) {
        const stbi_uc* p = pixels + i * 4;
        // Four channels were asked for, so stb_image gives red, green, blue, alpha: 10 20 30 FF in
        // hex becomes 0xFF102030.
        argb[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    stbi_image_free(pixels);
    width = uint32_t(w);
    height = uint32_t(h);
    return true;
}

bool ReadModelTexture(std::vector<uint8_t> bytes, const std::string& extension, TImportedTexture& t,
                      std::string& writtenExtension) {
    if (EngineReads(bytes, extension)) {
        writtenExtension = extension == ".jpeg" ? ".jpg" : extension;
        // The bytes are moved out only on success, because the fallback below still needs them.
        t.bytes = std::move(bytes);
        return true;
    }
    if (DecodeToArgb(bytes.data(), bytes.size(), t.argb, t.width, t.height)) {
        writtenExtension = ".png";
        return true;
    }
    return false;
}
