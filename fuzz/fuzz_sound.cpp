// Feeds arbitrary bytes to the sound decoder as an in-memory sound file:
// open, decode a bounded amount, rewind, decode again.
#include <cstdint>
#include <vector>

#include "platform/TSoundDecoder.h"

namespace {
// Enough to get past any header into the sample data, small enough to keep
// each run quick.
constexpr size_t kMaxFrames = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TSoundDecoder decoder;
    if (!decoder.OpenMemory(data, size)) return 0;
    std::vector<int16_t> pcm;
    decoder.ReadAll(pcm, kMaxFrames);
    if (decoder.Rewind()) {
        int16_t frames[64 * TSoundDecoder::kMaxOutputChannels];
        decoder.Read(frames, 64);
    }
    return 0;
}
