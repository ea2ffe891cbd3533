// Canonical prefix codes: table building, decoding with a 10-bit lookup for
// the frequent short codes, and length-limited code construction.
#include "engine/archive/TRarHuffman.h"

#include <algorithm>
#include <queue>

// Bit lengths become canonical codes here, symbols are read back with them, and lengths are chosen
// for a compressor. Build has to run first: Decode answers -1 on an empty table, while Code and
// Length index without a check. Codes are kept left-aligned in 16 bits, so a peeked word can be
// compared with the end of each length in turn. Build fills the tables even when it returns false.
bool TRarHuffman::Build(const uint8_t* lens, int count) {
    uint32_t perLength[kMaxBits + 1] = {};
    lengths.assign(lens, lens + count);
    for (int i = 0; i < count; ++i) perLength[lens[i] & 0xF]++;
    // Unused symbols must not count, or they would shift the first code of length 1.
    perLength[0] = 0;

    uint32_t code = 0, index = 0;
    bool fits = true;
    for (int len = 1; len <= kMaxBits; ++len) {
        // Lengths {1, 2, 2} give length 1 the range 0 to 0x8000 and length 2 the range 0x8000 to
        // 0x10000. Ending exactly at 0x10000 is a full code and still fits.
        code = (code + perLength[len - 1]) << 1;
        firstIndex[len] = index;
        base[len] = code << (16 - len);
        limit[len] = (code + perLength[len]) << (16 - len);
        if (limit[len] > 0x10000) fits = false;
        index += perLength[len];
    }

    symbols.assign(index, 0);
    codes.assign(size_t(count), 0);
    uint32_t next[kMaxBits + 1];
    for (int len = 1; len <= kMaxBits; ++len) next[len] = firstIndex[len];
    for (int i = 0; i < count; ++i) {
        int len = lens[i] & 0xF;
        if (len == 0) continue;
        uint32_t slot = next[len]++;
        symbols[slot] = uint16_t(i);
        codes[size_t(i)] = (base[len] >> (16 - len)) + (slot - firstIndex[len]);
    }

    quick.assign(1u << kQuickBits, 0);
    // Limits of lengths up to 10 are multiples of 64, so the six bits missing from the prefix
    // cannot change the result. With lengths {1, 2, 2}, prefix 0x200 means bits 0x8000, slot 1 and
    // the entry 1 << 4 | 2 = 0x12. A length is at least 1, so a filled entry is not 0.
    for (uint32_t prefix = 0; prefix < (1u << kQuickBits); ++prefix) {
        uint32_t bits = prefix << (16 - kQuickBits);
        for (int len = 1; len <= kQuickBits; ++len) {
            if (bits < limit[len]) {
                uint32_t slot = firstIndex[len] + ((bits - base[len]) >> (16 - len));
                if (slot < symbols.size()) quick[prefix] = uint16_t(symbols[slot] << 4 | len);
                break;
            }
        }
    }
    return fits;
}

int TRarHuffman::Decode(TRarBitInput& in) const {
    uint32_t bits = in.Peek16();
    if (quick.empty()) return -1;
    uint16_t q = quick[bits >> (16 - kQuickBits)];
    if (q) {
        in.Skip(q & 0xF);
        return q >> 4;
    }
    for (int len = kQuickBits + 1; len <= kMaxBits; ++len) {
        if (bits < limit[len]) {
            uint32_t slot = firstIndex[len] + ((bits - base[len]) >> (16 - len));
            if (slot >= symbols.size()) return -1;
            in.Skip(uint32_t(len));
            return symbols[slot];
        }
    }
    return -1;
}

std::vector<uint8_t> TRarHuffman::LengthsForCounts(const std::vector<uint32_t>& counts, int maxBits) {
    std::vector<uint8_t> result(counts.size(), 0);
    std::vector<int> used;
    for (size_t i = 0; i < counts.size(); ++i)
        if (counts[i]) used.push_back(int(i));
    if (used.empty()) return result;
    // A tree of one leaf has depth 0, which would mark the symbol as unused.
    if (used.size() == 1) {
        result[size_t(used[0])] = 1;
        return result;
    }
    // Plain Huffman tree over the used symbols, then depth limiting by
    // scaling the counts down until the deepest leaf fits.
    std::vector<uint64_t> weight(used.size());
    for (size_t i = 0; i < used.size(); ++i) weight[i] = counts[size_t(used[i])];
    for (;;) {
        size_t n = used.size();
        std::vector<int> parent(2 * n, -1);
        using Item = std::pair<uint64_t, int>;
        // Equal weights are ordered by node number, so the same counts give the same lengths on
        // every run.
        std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
        for (size_t i = 0; i < n; ++i) heap.push({weight[i], int(i)});
        int nextNode = int(n);
        while (heap.size() > 1) {
            Item a = heap.top();
            heap.pop();
            Item b = heap.top();
            heap.pop();
            parent[size_t(a.second)] = nextNode;
            parent[size_t(b.second)] = nextNode;
            heap.push({a.first + b.first, nextNode++});
        }
        int deepest = 0;
        std::vector<int> depth(n);
        for (size_t i = 0; i < n; ++i) {
            int d = 0;
            for (int p = parent[i]; p >= 0; p = parent[size_t(p)]) ++d;
            depth[i] = d;
            deepest = std::max(deepest, d);
        }
        if (deepest <= maxBits) {
            for (size_t i = 0; i < n; ++i) result[size_t(used[i])] = uint8_t(depth[i]);
            return result;
        }
        // Halving flattens the weights and the low bit keeps them above 0. Weights 1, 1, 2, 4, 8
        // give depth 4; two rounds make them 1, 1, 1, 1, 3 with depth 3. Once all are 1 the tree
        // is balanced, so the loop ends if at most 2^maxBits symbols are used.
        for (uint64_t& w : weight) w = (w >> 1) | 1;
    }
}
