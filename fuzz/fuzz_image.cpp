// Feeds arbitrary bytes to the image decoders (DDS, PNG, JPG, TGA, BMP) and
// writes back what decodes as DDS, which must decode again the same and
// convert to 32-bit pixels and to DXT5 blocks.
#include <cstdint>
#include <cstdlib>

#include "platform/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TImageInfo info;
    // Huge but valid pictures only cost time here; the limits are tested elsewhere.
    if (ReadImageInfo(data, size, info) && uint64_t(info.width) * info.height * info.depth > (1u << 20)) return 0;
    TImageData image;
    if (!DecodeImage(data, size, image)) return 0;
    if (image.info.width == 0 || image.info.height == 0) std::abort();
    std::vector<uint8_t> dds = EncodeDDS(image);
    TImageData again;
    if (!DecodeImage(dds.data(), dds.size(), again) || again.surfaces != image.surfaces) std::abort();
    // The conversions the texture cache makes: to 32-bit, then to blocks.
    if (!ConvertImageFormat(again, ImageFormat::A8R8G8B8)) std::abort();
    if (!ConvertImageFormat(again, ImageFormat::DXT5) || again.info.format != ImageFormat::DXT5) std::abort();
    return 0;
}
