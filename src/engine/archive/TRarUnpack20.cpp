// RAR 2.0 decompression. Every number read from the stream indexes a table
// of its own size (the codes hand out only their own symbols) or is masked
// by the window, so no input reaches outside the decoder's memory.
#include "engine/archive/TRarUnpack20.h"

#include <cstdlib>
#include <cstring>

#include "engine/archive/RarFormat.h"

namespace {

using rar::kDistBase;
using rar::kDistBits;
using rar::kLengthBase;
using rar::kLengthBits;

// Unpack decodes one entry into the window, either as literals and matches or, in audio blocks, as
// deltas that DecodeAudio turns into bytes. ReadTables builds the prefix codes for both kinds, and
// a symbol in the stream can call for new tables and a change of kind at any point. Codes, old
// lengths and predictor state outlast the entry, so a solid successor can go on without tables of
// its own.
const uint8_t kShortDistBase[8] = {0, 4, 8, 16, 32, 64, 128, 192};
// Slot 7 has base 192 and 6 bits, which covers distances 193 to 256; the slots join without gaps
// from 1 on.
const uint8_t kShortDistBits[8] = {2, 2, 3, 4, 5, 6, 6, 6};

}  // namespace

void TRarUnpack20::Reset() {
    tablesRead = false;
    audioBlock = false;
    channels = 1;
    curChannel = 0;
    channelDelta = 0;
    std::memset(oldLengths, 0, sizeof oldLengths);
    for (AudioState& a : audio) a = AudioState();
}

void TRarUnpack20::CopyMatch(TRarWindow& w, uint32_t length, uint32_t distance) {
    // Every match passes through here and is entered, even a repeat of the last one. The index
    // runs on and is masked at use.
    w.oldDist[w.oldDistPtr++ & 3] = distance;
    w.lastDist = distance;
    w.lastLength = length;
    w.Copy(distance, length);
}

bool TRarUnpack20::ReadTables(TRarBitInput& in) {
    uint32_t head = in.Peek16();
    audioBlock = (head & 0x8000) != 0;
    // Without this bit the new lengths count from zero, otherwise from the previous table's.
    if (!(head & 0x4000)) std::memset(oldLengths, 0, sizeof oldLengths);
    in.Skip(2);
    int tableSize;
    if (audioBlock) {
        channels = int((head >> 12) & 3) + 1;
        // The new block may have fewer channels than the one before.
        if (curChannel >= channels) curChannel = 0;
        in.Skip(2);
        tableSize = kAudioSymbols * channels;
    } else {
        tableSize = kMainSymbols + kDistSymbols + kRepSymbols;
    }

    uint8_t levelLengths[kLevelSymbols];
    for (uint8_t& l : levelLengths) l = uint8_t(in.Read(4));
    levelCode.Build(levelLengths, kLevelSymbols);

    uint8_t table[kTableBytes];
    for (int i = 0; i < tableSize;) {
        if (in.Overrun()) return false;
        int number = levelCode.Decode(in);
        if (number < 0) return false;
        if (number < 16) {
            // Lengths are sent as differences modulo 16: an old 14 and a number of 3 give 17 & 0xF
            // = 1.
            table[i] = uint8_t((number + oldLengths[i]) & 0xF);
            ++i;
        } else if (number == 16) {
            uint32_t n = in.Read(2) + 3;
            if (i == 0) return false;  // nothing to repeat yet
            for (; n > 0 && i < tableSize; --n, ++i) table[i] = table[i - 1];
        } else {
            // Code 17 stands for 3 to 10 zeros, code 18 for 11 to 138. Runs are cut at the table's
            // end.
            uint32_t n = number == 17 ? in.Read(3) + 3 : in.Read(7) + 11;
            for (; n > 0 && i < tableSize; --n) table[i++] = 0;
        }
    }
    if (in.Overrun()) return false;
    tablesRead = true;
    if (audioBlock) {
        for (int c = 0; c < channels; ++c) audioCode[c].Build(&table[c * kAudioSymbols], kAudioSymbols);
    } else {
        mainCode.Build(&table[0], kMainSymbols);
        distCode.Build(&table[kMainSymbols], kDistSymbols);
        repCode.Build(&table[kMainSymbols + kDistSymbols], kRepSymbols);
    }
    // Kept only once the whole table has been read, as the base for the next differences.
    std::memcpy(oldLengths, table, size_t(tableSize));
    return true;
}

// A solid stream may end with the code that announces new tables for the
// next entry; reading them here keeps the next entry in step.
void TRarUnpack20::ReadTrailingTables(TRarBitInput& in) {
    if (in.BytesLeft() < 5) return;
    if (audioBlock) {
        // Any other symbol taken here is simply dropped: TRarDecoder gives every entry its own
        // input, and this one is not read again.
        if (audioCode[curChannel].Decode(in) == 256) ReadTables(in);
    } else if (mainCode.Decode(in) == 269) {
        ReadTables(in);
    }
}

uint8_t TRarUnpack20::DecodeAudio(int delta) {
    AudioState& v = audio[curChannel];
    v.byteCount++;
    v.d[3] = v.d[2];
    v.d[2] = v.d[1];
    // The differences are shifted from the back, and d[1] needs d[0] before it is replaced.
    v.d[1] = v.lastDelta - v.d[0];
    v.d[0] = v.lastDelta;
    int predicted = 8 * v.lastChar + v.k[0] * v.d[0] + v.k[1] * v.d[1] + v.k[2] * v.d[2] + v.k[3] * v.d[3] +
                    v.k[4] * channelDelta;
    // Weights count in eighths. With all weights 0, a last byte of 100 and a delta of 3, the
    // prediction is 800 >> 3 = 100 and the result 97.
    predicted = (predicted >> 3) & 0xFF;
    uint32_t ch = uint32_t(predicted - delta);

    int d = int(int8_t(uint8_t(delta))) * 8;
    int candidates[11] = {d,        d - v.d[0], d + v.d[0], d - v.d[1], d + v.d[1],   d - v.d[2],
                          d + v.d[2], d - v.d[3], d + v.d[3], d - channelDelta, d + channelDelta};
    for (int i = 0; i < 11; ++i) v.dif[i] += uint32_t(std::abs(candidates[i]));

    // channelDelta is shared, so the next channel predicts from this one's change. lastChar may
    // leave the byte range; the mask on the prediction makes only its low byte count.
    channelDelta = v.lastDelta = int(int8_t(uint8_t(ch - uint32_t(v.lastChar))));
    v.lastChar = int(ch);

    // Every 32 bytes the predictor weight whose change would have cost least moves one step.
    if ((v.byteCount & 0x1F) == 0) {
        uint32_t minDif = v.dif[0];
        int best = 0;
        v.dif[0] = 0;
        for (int i = 1; i < 11; ++i) {
            if (v.dif[i] < minDif) {
                minDif = v.dif[i];
                best = i;
            }
            v.dif[i] = 0;
        }
        if (best > 0) {
            // Candidates 1 and 2 belong to k[0], 9 and 10 to k[4]; odd ones lower the weight, even
            // ones raise it. Candidate 0 changes nothing and wins ties. The limits keep a weight
            // within -17 to 16.
            int& k = v.k[(best - 1) / 2];
            if (best & 1) {
                if (k >= -16) k--;
            } else if (k < 16) {
                k++;
            }
        }
    }
    return uint8_t(ch);
}

bool TRarUnpack20::Unpack(TRarWindow& w, TRarBitInput& in, bool solid) {
    if (!solid) {
        Reset();
        w.Reset();
    }
    if (w.EntryDone()) return true;
    // A solid entry may still lack tables, for instance when only RAR 1.5 entries came before it.
    if ((!solid || !tablesRead) && !ReadTables(in)) return false;

    while (!w.EntryDone()) {
        if (in.Overrun()) return false;
        if (audioBlock) {
            int number = audioCode[curChannel].Decode(in);
            if (number < 0) return false;
            if (number == 256) {
                if (!ReadTables(in)) return false;
                // The new tables may have ended the audio block, so the kind is tested again.
                continue;
            }
            w.Put(DecodeAudio(number));
            if (++curChannel == channels) curChannel = 0;
            continue;
        }

        int number = mainCode.Decode(in);
        if (number < 0) return false;
        if (number < 256) {
            w.Put(uint8_t(number));
        } else if (number > 269) {
            int slot = number - 270;
            uint32_t length = kLengthBase[slot] + 3 + in.Read(kLengthBits[slot]);
            int distSlot = distCode.Decode(in);
            if (distSlot < 0) return false;
            uint32_t distance = kDistBase[distSlot] + 1 + in.Read(kDistBits[distSlot]);
            if (distance >= rar::kFarDistance1) {
                length++;
                if (distance >= rar::kFarDistance2) length++;
            }
            CopyMatch(w, length, distance);
        } else if (number == 269) {
            if (!ReadTables(in)) return false;
        } else if (number == 256) {
            CopyMatch(w, w.lastLength, w.lastDist);
        } else if (number < 261) {
            // 257 names the newest distance and 260 the oldest of four. With oldDistPtr at 5,
            // number 258 reads slot (5 - 2) & 3 = 3. It must be read before CopyMatch overwrites a
            // slot.
            uint32_t distance = w.oldDist[(w.oldDistPtr - uint32_t(number - 256)) & 3];
            int slot = repCode.Decode(in);
            if (slot < 0) return false;
            uint32_t length = kLengthBase[slot] + 2 + in.Read(kLengthBits[slot]);
            if (distance >= 0x101) {
                length++;
                if (distance >= rar::kFarDistance1) {
                    length++;
                    if (distance >= rar::kFarDistance2) length++;
                }
            }
            CopyMatch(w, length, distance);
        } else {
            // Numbers 261 to 268 are matches of length 2: 263 is slot 2, with distances 9 to 16.
            int slot = number - 261;
            uint32_t distance = kShortDistBase[slot] + 1 + in.Read(kShortDistBits[slot]);
            CopyMatch(w, 2, distance);
        }
    }
    ReadTrailingTables(in);
    return true;
}
