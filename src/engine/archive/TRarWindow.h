// The sliding window shared by the RAR decoders: 1 MiB of history that solid
// archives carry from one entry to the next, the match history (last four
// distances, last match), and where the current entry's bytes go.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

class TRarWindow {
public:
    static constexpr uint32_t kSize = 1u << 20;
    static constexpr uint32_t kMask = kSize - 1;

    TRarWindow() : bytes(kSize, 0) {}

    // Fresh history for a non-solid entry. Writing starts at 0 and moves up,
    // so only what was written since the last reset needs clearing.
    void Reset() {
        std::memset(bytes.data(), 0, written < kSize ? size_t(written) : kSize);
        written = 0;
        pos = 0;
        std::memset(oldDist, 0, sizeof oldDist);
        oldDistPtr = 0;
        lastDist = lastLength = 0;
    }

    // Starts an entry of the given size; out may be null when the bytes are
    // only needed as history (an earlier entry of a solid archive).
    void BeginEntry(uint8_t* out, uint64_t size) {
        output = out;
        outSize = size;
        produced = 0;
    }
    bool EntryDone() const { return produced >= outSize; }
    uint64_t Produced() const { return produced; }

    void Put(uint8_t b) {
        bytes[pos] = b;
        pos = (pos + 1) & kMask;
        ++written;
        if (output && produced < outSize) output[produced] = b;
        ++produced;
    }
    void Copy(uint32_t distance, uint32_t length) {
        uint32_t from = (pos - distance) & kMask;
        while (length--) {
            Put(bytes[from]);
            from = (from + 1) & kMask;
        }
    }

    // Match history, shared by both compression generations as the original
    // decoders share it.
    uint32_t oldDist[4] = {};
    uint32_t oldDistPtr = 0;
    uint32_t lastDist = 0;
    uint32_t lastLength = 0;

private:
    std::vector<uint8_t> bytes;
    uint32_t pos = 0;
    uint64_t written = 0;  // bytes put since the last reset
    uint8_t* output = nullptr;
    uint64_t outSize = 0;
    uint64_t produced = 0;
};
