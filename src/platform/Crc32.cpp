// CRC-32 with eight lookup tables (slicing by 8): each step folds eight input
// bytes at once instead of one.
#include "platform/Crc32.h"

#include <array>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {

using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 holds the remainder of each single byte; table s holds that of the same byte followed by
// s zero bytes, which is why eight lookups can be joined by XOR.
constexpr CrcTables MakeTables() {
    CrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    return t;
}

constexpr CrcTables kTables = MakeTables();

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // The inversion here undoes the one at the return, so a result can be passed in again for the
    // next block.
    uint32_t c = ~crc;
    while (size >= 8) {
        // Only the first four bytes meet the 32-bit running value; the first has seven bytes after
        // it and so uses table 7.
        uint32_t lo = LoadLE32(p) ^ c;
        uint32_t hi = LoadLE32(p + 4);
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        size -= 8;
    }
    while (size--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return ~c;
}
