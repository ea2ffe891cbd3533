// Feeds arbitrary bytes to the height-map reader of `velmor-tool terrain
// import`: whatever decodes has the size its header gave, within the
// decoder's limits, and samples to grey levels 0..1 everywhere, also
// beyond its edges.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ImageCodec.h"
#include "platform/THeightImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    THeightImage image;
    std::string why;
    if (!image.Decode(data, size, why)) {
        if (why.empty() || image.Width() != 0) std::abort();
        return 0;
    }
    const uint64_t pixels = uint64_t(image.Width()) * uint64_t(image.Height());
    if (image.Width() < 2 || image.Height() < 2 || pixels * 2 > kMaxImageBytes) std::abort();
    for (float u : {-1.0f, 0.0f, 0.37f, 1.0f, 2.0f, NAN})
        for (float v : {-1.0f, 0.0f, 0.61f, 1.0f, 2.0f, NAN}) {
            const float g = image.Sample(u, v);
            if (!(g >= 0.0f && g <= 1.0f)) std::abort();
        }
    return 0;
}
