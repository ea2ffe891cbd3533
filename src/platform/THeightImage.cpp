/*
 * Turns a PNG held in memory into 16-bit grey levels and interpolates between them. Decode first
 * empties the image, then checks the header against the limits before stb_image unpacks a pixel.
 * Width and height are set last, once the grey levels are in place, so a failed call leaves an
 * empty image. Sample depends on that: a non-empty buffer means both sides are at least 2.
 */
#include "platform/THeightImage.h"

#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/ImageCodec.h"

bool THeightImage::Decode(const uint8_t* data, size_t size, std::string& why) {
    width = height = 0;
    grey.clear();
    grey.shrink_to_fit();
    // PNG only: stb's readers of uncompressed formats (TGA, BMP, ...) make
    // a picture of the header's size from a file far too short for it.
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    int w = 0, h = 0, channels = 0;
    // stb_image takes the length as an int, so a larger size must be refused before the casts
    // below.
    if (!data || size < sizeof kSignature || size > size_t(INT_MAX) ||
        std::memcmp(data, kSignature, sizeof kSignature) != 0 ||
        !stbi_info_from_memory(data, int(size), &w, &h, &channels)) {
        why = "not a PNG picture";
        return false;
    }
    if (!PngChunksFitFile(data, size)) {
        why = "a PNG chunk runs past the end of the file";
        return false;
    }
    const bool deep = stbi_is_16_bit_from_memory(data, int(size)) != 0;
    if (w < 2 || h < 2 || uint32_t(w) > kMaxImageSide || uint32_t(h) > kMaxImageSide) {
        why = "image must be 2 to " + std::to_string(kMaxImageSide) + " pixels a side";
        return false;
    }
    // What the decoder holds before it turns the pixels grey, and the grey
    // levels kept: both within the codec's limit.
    const uint64_t pixels = uint64_t(w) * uint64_t(h);
    // Worked in 64 bits so the product cannot wrap: 1000 x 1000 pixels with 4 channels at 16 bits
    // count as 8,000,000 bytes, their grey levels as 2,000,000.
    const uint64_t decoded = pixels * uint64_t(std::max(channels, 1)) * (deep ? 2u : 1u);
    if (decoded > kMaxImageBytes || pixels * 2 > kMaxImageBytes) {
        why = std::to_string(w) + " x " + std::to_string(h) + " pixels are more than the decoder allows (" +
              std::to_string(kMaxImageBytes >> 20) + " MB)";
        return false;
    }
    int dw = 0, dh = 0, dc = 0;
    if (deep) {
        stbi_us* px = stbi_load_16_from_memory(data, int(size), &dw, &dh, &dc, 1);
        // The copy reads w * h values, so the decoded size must match the header's; otherwise grey
        // stays empty and the call fails below.
        if (px && dw == w && dh == h) grey.assign(px, px + pixels);
        stbi_image_free(px);
    } else {
        stbi_uc* px = stbi_load_from_memory(data, int(size), &dw, &dh, &dc, 1);
        if (px && dw == w && dh == h) {
            grey.resize(size_t(pixels));
            // 257 spreads 8 bits over the full 16-bit range: 255 becomes 65535, so Sample can
            // divide both depths alike.
            for (size_t k = 0; k < grey.size(); ++k) grey[k] = uint16_t(px[k] * 257u);
        }
        stbi_image_free(px);
    }
    if (grey.empty()) {
        const char* reason = stbi_failure_reason();
        why = reason && *reason ? reason : "cannot be decoded";
        return false;
    }
    width = w;
    height = h;
    return true;
}

float THeightImage::Sample(float u, float v) const {
    if (grey.empty()) return 0;
    // NaN would pass through clamp, and converting it to int is undefined, so it counts as 0.
    const float x = std::clamp(std::isnan(u) ? 0.0f : u, 0.0f, 1.0f) * float(width - 1);
    const float y = std::clamp(std::isnan(v) ? 0.0f : v, 0.0f, 1.0f) * float(height - 1);
    // Stopping at width - 2 keeps x0 + 1 inside the row. With width 4 and u = 1, x is 3, x0 is 2
    // and tx is 1, which gives exactly the last column.
    const int x0 = std::min(int(x), width - 2), y0 = std::min(int(y), height - 2);
    const float tx = x - float(x0), ty = y - float(y0);
    const auto at = [&](int a, int b) { return float(grey[size_t(b) * size_t(width) + size_t(a)]) / 65535.0f; };
    return (at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty) +
           (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty;
}
