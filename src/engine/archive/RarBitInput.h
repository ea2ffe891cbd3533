// Bit reader over the packed bytes of one archive entry, most significant bit
// first as the RAR compressors write them. Reading past the end yields zero
// bits, so a decoder can always peek 16 bits; Overrun() tells it when the
// stream has been used up beyond any valid end.
#pragma once

#include <cstddef>
#include <cstdint>

class TRarBitInput {
public:
    // A valid stream never ends more than a few bits beyond its last byte.
    static constexpr uint64_t kSlackBits = 32;

    TRarBitInput(const uint8_t* data, size_t size) : data(data), size(size) {}

    uint32_t Peek16() const {
        size_t at = size_t(bitPos >> 3);
        uint32_t v = uint32_t(ByteAt(at)) << 16 | uint32_t(ByteAt(at + 1)) << 8 | ByteAt(at + 2);
        return (v >> (8 - (bitPos & 7))) & 0xFFFF;
    }
    void Skip(uint32_t bits) { bitPos += bits; }
    // Reads count bits (at most 16) as an unsigned number.
    uint32_t Read(uint32_t count) {
        if (count == 0) return 0;
        uint32_t v = Peek16() >> (16 - count);
        bitPos += count;
        return v;
    }
    bool Overrun() const { return bitPos > uint64_t(size) * 8 + kSlackBits; }
    // Whole bytes not yet touched by the read position.
    size_t BytesLeft() const {
        size_t at = size_t((bitPos + 7) >> 3);
        return at < size ? size - at : 0;
    }

private:
    uint8_t ByteAt(size_t i) const { return i < size ? data[i] : 0; }

    const uint8_t* data;
    size_t size;
    uint64_t bitPos = 0;
};
