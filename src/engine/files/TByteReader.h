// Bounded little-endian reader over a file image, shared by the binary model
// and clip decoders. Every read checks the remaining bytes first; after the
// first failed read the reader stays failed, so a decoder can read a whole
// record and test once. Counts are checked against the bytes left and
// against a memory budget tied to the file's size before anything is sized
// by them. Depends on the math module for vectors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/Math3D.h"
#include "platform/TextUtil.h"

// What a decoder may build in memory from a file of fileBytes: a few times
// the file, and a fixed floor so small files never come near it. A count
// that fits the file's bytes can still ask for far more memory than those
// bytes (a 12-byte material record becomes eight 260-byte texture slots);
// the budget bounds that too. Real files use a fraction of it.
constexpr size_t kDecodedBytesPerFileByte = 8;
constexpr size_t kDecodedBytesFloor = size_t{1} << 20;
constexpr size_t DecodeBudget(size_t fileBytes) {
    return fileBytes > (SIZE_MAX - kDecodedBytesFloor) / kDecodedBytesPerFileByte
               ? SIZE_MAX
               : fileBytes * kDecodedBytesPerFileByte + kDecodedBytesFloor;
}

class TByteReader {
public:
    TByteReader(const uint8_t* data, size_t size) : data(data), size(size), budget(DecodeBudget(size)) {}

    bool Ok() const { return ok; }
    size_t Position() const { return pos; }
    size_t Remaining() const { return ok ? size - pos : 0; }

    bool Skip(size_t n) {
        if (!Need(n)) return false;
        pos += n;
        return true;
    }
    bool Bytes(void* out, size_t n) {
        if (!Need(n)) return false;
        std::memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Bytes(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    int32_t I32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                    (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
    }
    float F32() {
        int32_t bits = I32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    Vec3 ReadVec3() {
        Vec3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    Quat ReadQuat() {
        Quat q;
        q.x = F32();
        q.y = F32();
        q.z = F32();
        q.w = F32();
        return q;
    }
    // A zero-terminated string read in place, cut to the field's capacity at
    // a character boundary; the whole string is consumed. Fails when no
    // terminator is left.
    bool String(char* out, size_t capacity) {
        if (!ok) return false;
        const void* end = std::memchr(data + pos, 0, size - pos);
        if (!end) return Fail();
        size_t n = static_cast<size_t>(static_cast<const uint8_t*>(end) - (data + pos));
        if (capacity > 0) {
            const size_t keep = Utf8CutLength(reinterpret_cast<const char*>(data + pos), n, capacity - 1);
            std::memcpy(out, data + pos, keep);
            out[keep] = '\0';
        }
        pos += n + 1;
        return true;
    }
    template <size_t N>
    bool String(char (&out)[N]) {
        return String(out, N);
    }
    // A count read from the file that is sound only when it is not negative,
    // that many records of at least minBytes each can still follow, and the
    // recordBytes each of them becomes in memory fit the budget left (then
    // they are taken from it). Checked before the decoder allocates, so a
    // count the file cannot hold never sizes a buffer.
    int32_t Count(size_t minBytes, size_t recordBytes = 0) {
        int32_t n = I32();
        if (!ok) return 0;
        if (n < 0 || (minBytes > 0 && static_cast<size_t>(n) > Remaining() / minBytes) ||
            !Charge(static_cast<size_t>(n), recordBytes)) {
            Fail();
            return 0;
        }
        return n;
    }
    // Takes count records of recordBytes each from the decoding budget;
    // false, and the reader failed, when they do not fit.
    bool Charge(size_t count, size_t recordBytes) {
        if (!ok) return false;
        if (recordBytes > 0 && count > budget / recordBytes) {
            overBudget = true;
            return Fail();
        }
        budget -= count * recordBytes;
        return true;
    }
    // True when the reader failed because a count asked for more memory
    // than the file's budget, rather than for more bytes than it has.
    bool OverBudget() const { return overBudget; }
    bool Fail() {
        ok = false;
        return false;
    }

private:
    bool Need(size_t n) {
        if (!ok || n > size - pos) return Fail();
        return true;
    }

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    size_t budget;
    bool ok = true;
    bool overBudget = false;
};
