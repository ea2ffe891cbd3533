// Canonical prefix code of the RAR 2.0 method: built from one bit length per
// symbol (0 = unused, at most 15), codes assigned in order of length, then of
// symbol. Used by the decoder to read symbols and by the compressor to write
// them, so both sides agree on the codes by construction.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/archive/RarBitInput.h"

class TRarHuffman {
public:
    static constexpr int kMaxBits = 15;

    // False when the lengths claim more codes than the code space holds.
    bool Build(const uint8_t* lengths, int count);
    // The next symbol, or -1 when the bits name no symbol of the table.
    int Decode(TRarBitInput& in) const;

    // Code of each symbol (right-aligned) and its length, for writing.
    uint32_t Code(int symbol) const { return codes[size_t(symbol)]; }
    uint8_t Length(int symbol) const { return lengths[size_t(symbol)]; }

    // Bit lengths of an optimal code for the given symbol counts, limited to
    // maxBits. Symbols with count 0 get length 0.
    static std::vector<uint8_t> LengthsForCounts(const std::vector<uint32_t>& counts, int maxBits);

private:
    static constexpr int kQuickBits = 10;

    uint32_t limit[kMaxBits + 1] = {};  // left-aligned end of the codes of each length
    uint32_t base[kMaxBits + 1] = {};   // left-aligned first code of each length
    uint32_t firstIndex[kMaxBits + 1] = {};
    std::vector<uint16_t> symbols;      // by length, then by symbol
    std::vector<uint16_t> quick;        // symbol << 4 | length for short codes, 0 = slow path
    std::vector<uint32_t> codes;
    std::vector<uint8_t> lengths;
};
