// Feeds arbitrary bytes to the importer's texture reader as a picture a
// model names. The first byte picks the file's extension (and is not part
// of the picture). A picture kept as it stands must decode with the
// engine's decoder; one converted must come back from its PNG unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "contentio/ImportedTextures.h"
#include "platform/ImageCodec.h"

namespace {
const char* const kExtensions[] = {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".dds",
                                   ".gif", ".psd", ".hdr",  ".pic", ".pnm", ".ppm"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzScratchFolder scratch("velmor-fuzz-import-texture");
    if (size == 0) return 0;
    const std::string extension = kExtensions[data[0] % std::size(kExtensions)];
    std::vector<uint8_t> bytes(data + 1, data + size);
    TImportedTexture t;
    std::string written;
    if (!ReadModelTexture(bytes, extension, t, written)) return 0;
    TImageData image;
    if (!t.bytes.empty()) {
        if (t.bytes != bytes || written.empty() || !DecodeImage(t.bytes.data(), t.bytes.size(), image)) std::abort();
        return 0;
    }
    if (written != ".png" || t.width == 0 || t.height == 0 || t.argb.size() != size_t(t.width) * t.height)
        std::abort();
    const std::string file = scratch.path + "/picture.png";
    if (!WritePngFile(file, t.argb, t.width, t.height)) std::abort();
    std::vector<uint8_t> png;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        uint8_t chunk[65536];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) png.insert(png.end(), chunk, chunk + n);
        std::fclose(f);
    }
    if (!DecodeImage(png.data(), png.size(), image) || image.info.width != t.width || image.info.height != t.height)
        std::abort();
    const std::vector<uint8_t>& bgra = image.surfaces.at(0).at(0);
    for (size_t i = 0; i < t.argb.size(); ++i) {
        const uint32_t p = uint32_t(bgra[i * 4 + 3]) << 24 | uint32_t(bgra[i * 4 + 2]) << 16 |
                           uint32_t(bgra[i * 4 + 1]) << 8 | bgra[i * 4];
        if (p != t.argb[i]) std::abort();
    }
    std::filesystem::remove(file);
    return 0;
}
