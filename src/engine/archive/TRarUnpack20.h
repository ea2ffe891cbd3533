// Decoder of the RAR 2.0 compression (unpack version 20): LZ matches and
// literals under adaptive prefix-code tables, and the multimedia mode that
// codes up to four interleaved audio channels as predicted deltas. State that
// a solid archive carries over between entries lives here and in the window.
#pragma once

#include <cstdint>

#include "engine/archive/RarBitInput.h"
#include "engine/archive/TRarHuffman.h"
#include "engine/archive/TRarWindow.h"

class TRarUnpack20 {
public:
    static constexpr int kMainSymbols = 298;   // literals, repeats, lengths
    static constexpr int kDistSymbols = 48;
    static constexpr int kRepSymbols = 28;
    static constexpr int kLevelSymbols = 19;   // codes of the table lengths
    static constexpr int kAudioSymbols = 257;
    static constexpr int kMaxChannels = 4;
    static constexpr int kTableBytes = kAudioSymbols * kMaxChannels;

    // Forgets all carried state (start of a non-solid entry).
    void Reset();
    // Decodes until the window has produced the entry's size. False on a
    // damaged stream.
    bool Unpack(TRarWindow& window, TRarBitInput& in, bool solid);

private:
    struct AudioState {
        int k[5] = {};
        int d[4] = {};
        int lastDelta = 0;
        uint32_t dif[11] = {};
        uint32_t byteCount = 0;
        int lastChar = 0;
    };

    bool ReadTables(TRarBitInput& in);
    void ReadTrailingTables(TRarBitInput& in);
    uint8_t DecodeAudio(int delta);
    void CopyMatch(TRarWindow& window, uint32_t length, uint32_t distance);

    TRarHuffman mainCode, distCode, repCode, levelCode;
    TRarHuffman audioCode[kMaxChannels];
    uint8_t oldLengths[kTableBytes] = {};
    AudioState audio[kMaxChannels];
    bool tablesRead = false;
    bool audioBlock = false;
    int channels = 1;
    int curChannel = 0;
    int channelDelta = 0;
};
