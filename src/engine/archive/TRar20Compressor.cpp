// Token stream to bits. A block is: (switch symbol 269 unless the decoder
// reads tables on its own at the start of the entry), the table lengths
// coded with the 19-symbol level code, then the block's tokens. Every table
// keeps a code for 269 so the next block can always be announced.
#include "engine/archive/TRar20Compressor.h"

#include <algorithm>
#include <cstring>

#include "engine/archive/RarFormat.h"
#include "engine/archive/TRarHuffman.h"
#include "engine/archive/TRarUnpack20.h"

namespace {

constexpr int kMain = TRarUnpack20::kMainSymbols;
constexpr int kDist = TRarUnpack20::kDistSymbols;
constexpr int kRep = TRarUnpack20::kRepSymbols;
constexpr int kLevel = TRarUnpack20::kLevelSymbols;
constexpr int kSwitchTables = 269;
constexpr int kFirstLengthSymbol = 270;
constexpr int kHashBits = 16;
constexpr size_t kMinMatch = 3;
// The last length slot has base 224 and 5 extra bits, so 224 + 31 = 255 is the largest value that
// can be coded.
constexpr size_t kMaxCodedLength = 255;

// Returns 0, 1 or 2, the bytes a match gains from its distance: 8191 gives 0, 8192 gives 1 and
// 262144 gives 2. The search and the coding must both use it, or the decoder would copy a
// different length.
size_t FarAdjust(size_t distance) {
    return size_t(distance >= rar::kFarDistance1) + size_t(distance >= rar::kFarDistance2);
}

// Packs bits with the highest first. Put(0, 2) followed by Put(5, 4) leaves 000101 pending, and
// Finish pads it to the byte 0x14.
class BitWriter {
public:
    void Put(uint32_t value, uint32_t count) {
        if (count == 0) return;
        // Only the low fill bits of acc are still pending; bits already written drift upwards and
        // are cut off when a byte is taken. The mask keeps stray high bits of value out of earlier
        // ones.
        acc = (acc << count) | (value & ((1ull << count) - 1));
        fill += count;
        while (fill >= 8) {
            fill -= 8;
            out.push_back(uint8_t(acc >> fill));
        }
    }
    std::vector<uint8_t> Finish() {
        if (fill) Put(0, 8 - fill);
        // Moves the bytes out, so the writer is spent after this call.
        return std::move(out);
    }

private:
    uint64_t acc = 0;
    uint32_t fill = 0;
    std::vector<uint8_t> out;
};

// For a literal the last three fields are zero and are not written.
struct Token {
    uint16_t symbol;     // literal or length symbol
    uint16_t lengthExtra;
    uint8_t distSlot;
    uint32_t distExtra;
};

// A code needs two symbols to be a proper prefix code; unused tables get
// two dummies so that every decoder accepts them.
void EnsureTwo(std::vector<uint32_t>& counts) {
    int used = int(std::count_if(counts.begin(), counts.end(), [](uint32_t c) { return c > 0; }));
    for (size_t i = 0; used < 2 && i < counts.size(); ++i)
        if (!counts[i]) {
            counts[i] = 1;
            ++used;
        }
}

// Counts the symbols of tokens from up to but not including to, builds the block's codes into t
// and writes their lengths. The caller must code those tokens with t afterwards.
void WriteTables(BitWriter& bits, const std::vector<Token>& tokens, size_t from, size_t to,
                 TRar20Compressor::Tables& t) {
    std::vector<uint32_t> mainCounts(kMain, 0), distCounts(kDist, 0), repCounts(kRep, 0);
    for (size_t i = from; i < to; ++i) {
        mainCounts[tokens[i].symbol]++;
        if (tokens[i].symbol >= kFirstLengthSymbol) distCounts[tokens[i].distSlot]++;
    }
    mainCounts[kSwitchTables]++;
    EnsureTwo(mainCounts);
    EnsureTwo(distCounts);
    // No token uses the repeat table, so its counts are all zero here and symbols 0 and 1 become
    // the dummies.
    EnsureTwo(repCounts);
    std::vector<uint8_t> lengths = TRarHuffman::LengthsForCounts(mainCounts, TRarHuffman::kMaxBits);
    std::vector<uint8_t> d = TRarHuffman::LengthsForCounts(distCounts, TRarHuffman::kMaxBits);
    std::vector<uint8_t> r = TRarHuffman::LengthsForCounts(repCounts, TRarHuffman::kMaxBits);
    t.main.Build(lengths.data(), kMain);
    t.dist.Build(d.data(), kDist);
    t.rep.Build(r.data(), kRep);
    // The three tables are joined in the order main, distance, repeat and coded as one list, so a
    // run of zeros may cross from one table into the next.
    lengths.insert(lengths.end(), d.begin(), d.end());
    lengths.insert(lengths.end(), r.begin(), r.end());

    // Lengths as level symbols: values 1..15, runs of zeros as 17 or 18.
    struct LevelItem {
        uint8_t symbol;
        uint8_t extra;
    };
    std::vector<LevelItem> items;
    for (size_t i = 0; i < lengths.size();) {
        if (lengths[i] != 0) {
            items.push_back({lengths[i], 0});
            ++i;
            continue;
        }
        // A run stops at 138 because symbol 18 has 7 extra bits: 11 + 127. For example, 150 zeros
        // become 18 with extra 127 and then 18 with extra 1 for the remaining 12.
        size_t run = 1;
        while (i + run < lengths.size() && lengths[i + run] == 0 && run < 138) ++run;
        if (run >= 11) {
            items.push_back({18, uint8_t(run - 11)});
        } else if (run >= 3) {
            items.push_back({17, uint8_t(run - 3)});
        } else {
            // One or two zeros are too short for a run symbol, so a single zero is written and the
            // loop comes round again for the other.
            run = 1;
            items.push_back({0, 0});
        }
        i += run;
    }
    std::vector<uint32_t> levelCounts(kLevel, 0);
    for (const LevelItem& it : items) levelCounts[it.symbol]++;
    EnsureTwo(levelCounts);
    std::vector<uint8_t> levelLengths = TRarHuffman::LengthsForCounts(levelCounts, TRarHuffman::kMaxBits);
    TRarHuffman level;
    level.Build(levelLengths.data(), kLevel);

    bits.Put(0, 2);  // not audio, no delta against the old tables
    // The level code's own lengths go out as plain 4-bit numbers, since the decoder has no code
    // yet to read them with.
    for (uint8_t l : levelLengths) bits.Put(l, 4);
    for (const LevelItem& it : items) {
        bits.Put(level.Code(it.symbol), level.Length(it.symbol));
        if (it.symbol == 17) bits.Put(it.extra, 3);
        if (it.symbol == 18) bits.Put(it.extra, 7);
    }
}

}  // namespace

std::vector<uint8_t> TRar20Compressor::Compress(const uint8_t* data, size_t size, bool continues) {
    // Positions in the chains count from the first entry ever compressed, so
    // links left by earlier entries fall below base and end a chain by
    // themselves: nothing needs clearing between entries.
    if (head.empty()) {
        head.assign(size_t(1) << kHashBits, -1);
        prev.assign(kWindow, -1);
    }
    if (!continues) {
        base += buf.size();
        buf.clear();
        tablesWritten = false;
    } else if (buf.size() > kMaxDistance) {
        // Keeps just the bytes a match can still reach. base grows by what is dropped, so base
        // plus an index in buf names the same byte as before.
        size_t drop = buf.size() - kMaxDistance;
        buf.erase(buf.begin(), buf.begin() + ptrdiff_t(drop));
        base += drop;
    }
    size_t start = buf.size();
    buf.insert(buf.end(), data, data + size);
    size_t end = buf.size();
    // The absolute position of buf[0]. Links below it, including the -1 of an empty slot, point at
    // no byte in buf.
    const int64_t first = int64_t(base);

    // Reads three bytes, so callers must make sure that p + 2 is below end.
    auto hashAt = [&](size_t p) {
        uint32_t v = uint32_t(buf[p]) << 16 | uint32_t(buf[p + 1]) << 8 | buf[p + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    };
    auto insert = [&](size_t p) {
        if (p + 2 >= end) return;
        uint32_t h = hashAt(p);
        // The former head becomes this position's link before head is overwritten, so a chain runs
        // from the newest position to the oldest.
        prev[(base + p) & (kWindow - 1)] = head[h];
        head[h] = first + int64_t(p);
    };

    std::vector<Token> tokens;
    tokens.reserve(size / 2 + 16);
    for (size_t p = start; p < end;) {
        size_t bestLen = 0, bestDist = 0;
        if (p + 2 < end) {
            int64_t cand = head[hashAt(p)];
            size_t maxLen = std::min<size_t>(end - p, kMaxCodedLength + kMinMatch);
            for (int chain = 0; cand >= first && chain < kChainLimit; ++chain) {
                size_t at = size_t(cand - first);
                size_t dist = p - at;
                // Later links in the chain are older and thus farther away, so the search can end
                // here.
                if (dist > kMaxDistance) break;
                size_t adjust = FarAdjust(dist);
                // A far match may be longer by its adjustment: up to 258 bytes near, 259 from 8192
                // and 260 from 262144, each coded as at most 255.
                size_t limit = std::min(maxLen + adjust, end - p);
                // The comparison may run past p into the bytes being matched, so a run of one
                // repeated byte is found at distance 1.
                size_t len = 0;
                while (len < limit && buf[at + len] == buf[p + len]) ++len;
                // The minimum rises with the adjustment, to 5 bytes at the farthest, so that coded
                // below cannot drop under zero. On equal length the nearer match stays, as it was
                // met first.
                if (len >= kMinMatch + adjust && len > bestLen) {
                    bestLen = len;
                    bestDist = dist;
                }
                int64_t next = prev[size_t(cand) & (kWindow - 1)];
                if (next >= cand) break;  // the ring slot was reused by a newer position
                cand = next;
            }
        }
        if (bestLen == 0) {
            tokens.push_back({buf[p], 0, 0, 0});
            insert(p);
            ++p;
            continue;
        }
        // Example: 20 bytes at distance 10000 give coded 20 - 1 - 3 = 16, which is length slot 12,
        // symbol 282, extra 0. The distance is stored less one: 9999 falls in slot 26 with base
        // 8192, extra 1807 in 12 bits.
        size_t coded = bestLen - FarAdjust(bestDist) - kMinMatch;
        int lslot = rar::kLengthSlots - 1;
        while (rar::kLengthBase[lslot] > coded) --lslot;
        uint32_t d = uint32_t(bestDist - 1);
        int dslot = rar::kDistSlots - 1;
        while (rar::kDistBase[dslot] > d) --dslot;
        tokens.push_back({uint16_t(kFirstLengthSymbol + lslot), uint16_t(coded - rar::kLengthBase[lslot]),
                          uint8_t(dslot), d - rar::kDistBase[dslot]});
        // Every position the match covers enters the chains, so later matches can start inside it.
        for (size_t i = 0; i < bestLen; ++i) insert(p + i);
        p += bestLen;
    }

    BitWriter bits;
    for (size_t from = 0; from < tokens.size(); from += kBlockTokens) {
        size_t to = std::min(tokens.size(), from + kBlockTokens);
        // The decoder reads tables by itself only until it has any.
        if (tablesWritten) bits.Put(tables.main.Code(kSwitchTables), tables.main.Length(kSwitchTables));
        // Replaces tables, so the switch symbol above has to be written first, with the codes the
        // decoder still holds.
        WriteTables(bits, tokens, from, to, tables);
        tablesWritten = true;
        for (size_t i = from; i < to; ++i) {
            const Token& tk = tokens[i];
            bits.Put(tables.main.Code(tk.symbol), tables.main.Length(tk.symbol));
            if (tk.symbol < kFirstLengthSymbol) continue;
            // The decoder reads fields in this order: length symbol, its extra bits, distance
            // slot, its extra bits. The widths come from the slot tables, and a width of 0 writes
            // nothing.
            bits.Put(tk.lengthExtra, rar::kLengthBits[tk.symbol - kFirstLengthSymbol]);
            bits.Put(tables.dist.Code(tk.distSlot), tables.dist.Length(tk.distSlot));
            bits.Put(tk.distExtra, rar::kDistBits[tk.distSlot]);
        }
    }

    // Padding to a full byte ends each entry on its own, while tables and history stay in the
    // object for a following entry of a solid archive.
    return bits.Finish();
}
