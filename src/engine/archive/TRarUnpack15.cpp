// RAR 1.5 decompression. The fixed codes are given as the format defines
// them: for each code length the left-aligned upper bound of its codes and
// the index of its first symbol. Symbol orders (chSet*) move frequent symbols
// towards the short codes as they are used.
#include "engine/archive/TRarUnpack15.h"

#include <cstring>

namespace {

// Unpack takes flag bits from flagBuf and calls ShortLZ, LongLZ or HuffDecode until the window has
// the whole entry. Those methods read most numbers through DecodeNum, with a fixed code picked by
// running averages that they update themselves. They also reorder the symbol tables after use. All
// this state follows from the symbols read so far, so an update left out or moved puts the rest of
// the stream, and later solid entries, out of step. The match history lives in the window, not
// here.
struct FixedCode {
    uint32_t startBits;
    const uint32_t* bounds;  // ends with 0xFFFF, above any 16-bit peek masked to 0xFFF0
    const uint32_t* first;   // 13 entries, indexed by code length
};

// Bound i closes the codes of length startBits + i. In this table, 2-bit codes lie below 0x8000
// and give 0 and 1, and the only 3-bit code gives 2. A bound that repeats the one before, as
// 0xf200 does, means that length has no codes.
const uint32_t kBoundsL1[] = {0x8000, 0xa000, 0xc000, 0xd000, 0xe000, 0xea00, 0xee00, 0xf000, 0xf200, 0xf200, 0xffff};
const uint32_t kFirstL1[] = {0, 0, 0, 2, 3, 5, 7, 11, 16, 20, 24, 32, 32};
const uint32_t kBoundsL2[] = {0xa000, 0xc000, 0xd000, 0xe000, 0xea00, 0xee00, 0xf000, 0xf200, 0xf240, 0xffff};
const uint32_t kFirstL2[] = {0, 0, 0, 0, 5, 7, 9, 13, 18, 22, 26, 34, 36};
const uint32_t kBoundsHf0[] = {0x8000, 0xc000, 0xe000, 0xf200, 0xf200, 0xf200, 0xf200, 0xf200, 0xffff};
const uint32_t kFirstHf0[] = {0, 0, 0, 0, 0, 8, 16, 24, 33, 33, 33, 33, 33};
const uint32_t kBoundsHf1[] = {0x2000, 0xc000, 0xe000, 0xf000, 0xf200, 0xf200, 0xf7e0, 0xffff};
const uint32_t kFirstHf1[] = {0, 0, 0, 0, 0, 0, 4, 44, 60, 76, 80, 80, 127};
const uint32_t kBoundsHf2[] = {0x1000, 0x2400, 0x8000, 0xc000, 0xfa00, 0xffff, 0xffff, 0xffff};
const uint32_t kFirstHf2[] = {0, 0, 0, 0, 0, 0, 2, 7, 53, 117, 233, 0, 0};
const uint32_t kBoundsHf3[] = {0x800, 0x2400, 0xee00, 0xfe80, 0xffff, 0xffff, 0xffff};
const uint32_t kFirstHf3[] = {0, 0, 0, 0, 0, 0, 0, 2, 16, 218, 251, 0, 0};
const uint32_t kBoundsHf4[] = {0xff00, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff};
const uint32_t kFirstHf4[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0};

const FixedCode kL1 = {2, kBoundsL1, kFirstL1};
const FixedCode kL2 = {3, kBoundsL2, kFirstL2};
const FixedCode kHf0 = {4, kBoundsHf0, kFirstHf0};
const FixedCode kHf1 = {5, kBoundsHf1, kFirstHf1};
const FixedCode kHf2 = {5, kBoundsHf2, kFirstHf2};
const FixedCode kHf3 = {6, kBoundsHf3, kFirstHf3};
const FixedCode kHf4 = {8, kBoundsHf4, kFirstHf4};

// Short matches: code lengths and left-aligned codes of the 15 length
// symbols; the second set is used once matches have been long on average.
// Symbol 1 (set 1) or 3 (set 2) is one bit longer while buf60 is set.
constexpr int kShortSymbols = 15;
const uint32_t kShortLen1[kShortSymbols] = {1, 3, 4, 4, 5, 6, 7, 8, 8, 4, 4, 5, 6, 6, 4};
const uint32_t kShortXor1[kShortSymbols] = {0,    0xa0, 0xd0, 0xe0, 0xf0, 0xf8, 0xfc, 0xfe,
                                            0xff, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0};
const uint32_t kShortLen2[kShortSymbols] = {2, 3, 3, 3, 4, 4, 5, 6, 6, 4, 4, 5, 6, 6, 4};
const uint32_t kShortXor2[kShortSymbols] = {0,    0x40, 0x60, 0xa0, 0xd0, 0xe0, 0xf0, 0xf8,
                                            0xfc, 0xc0, 0x80, 0x90, 0x98, 0x9c, 0xb0};

// The result can reach 256 (one past a byte): callers mask or check it.
uint32_t DecodeNum(TRarBitInput& in, const FixedCode& code) {
    // The mask leaves 12 bits, the longest code. Example with kL1 and a peek of 0xb123: num is
    // 0xb120, two bounds are passed, bits is 4, and (0xb120 - 0xa000) >> 12 = 1 plus first[4] = 3
    // gives 4.
    uint32_t num = in.Peek16() & 0xfff0;
    uint32_t bits = code.startBits;
    int i = 0;
    while (code.bounds[i] <= num) {
        ++i;
        ++bits;
    }
    in.Skip(bits);
    return ((num - (i ? code.bounds[i - 1] : 0)) >> (16 - bits)) + code.first[bits];
}

// The RAR 2.0 decoder lets the history index run on; masking before use
// keeps a solid archive that mixes both generations inside the history.
void PushDistance(TRarWindow& w, uint32_t distance) {
    w.oldDist[w.oldDistPtr & 3] = distance;
    w.oldDistPtr = (w.oldDistPtr + 1) & 3;
}

}  // namespace

void TRarUnpack15::Reset() {
    avrPlcB = avrLn1 = avrLn2 = avrLn3 = numHuf = buf60 = 0;
    avrPlc = 0x3500;
    maxDist3 = 0x2001;
    // Equal values make the first flag bit 1 mean a literal, since Unpack asks for nlzb > nhfb.
    nhfb = nlzb = 0x80;
    InitOrders();
}

void TRarUnpack15::InitOrders() {
    for (uint32_t i = 0; i < 256; ++i) {
        // The high byte is the symbol and the low byte a use class that grows with each use.
        // Classes fall along the order, and the matching nToPl counter gives the first place of
        // each class. chSetA has no classes and holds plain values.
        chSet[i] = chSetB[i] = uint16_t(i << 8);
        chSetA[i] = uint16_t(i);
        chSetC[i] = uint16_t(((~i + 1) & 0xff) << 8);
    }
    std::memset(nToPl, 0, sizeof nToPl);
    std::memset(nToPlB, 0, sizeof nToPlB);
    std::memset(nToPlC, 0, sizeof nToPlC);
    ResetOrder(chSetB, nToPlB);
}

void TRarUnpack15::ResetOrder(uint16_t* order, uint8_t* numToPlace) {
    // The order is kept and only the classes are dealt out again: 7 for the first 32 places, down
    // to 0 for the last 32. The counters follow, with class 7 starting at 0, class 6 at 32 and
    // class 0 at 224.
    for (int i = 7; i >= 0; --i)
        for (int j = 0; j < 32; ++j, ++order) *order = uint16_t((*order & ~0xff) | i);
    std::memset(numToPlace, 0, 256);
    for (int i = 6; i >= 0; --i) numToPlace[i] = uint8_t((7 - i) * 32);
}

void TRarUnpack15::CopyMatch(TRarWindow& w, uint32_t distance, uint32_t length) { w.Copy(distance, length); }

void TRarUnpack15::GetFlagsBuf(TRarBitInput& in) {
    uint32_t place = DecodeNum(in, kHf2);
    if (place >= 256) return;  // only a damaged stream names the 257th symbol here
    uint32_t flags, newPlace;
    for (;;) {
        flags = chSetC[place];
        flagBuf = flags >> 8;
        newPlace = nToPlC[flags++ & 0xff]++;
        // A class of 255 wraps and carries into the symbol, as in 0x12ff + 1 = 0x1300. The classes
        // are then dealt out again and the entry is read anew; its class is now at most 7, so the
        // second pass ends the loop.
        if ((flags & 0xff) != 0) break;
        ResetOrder(chSetC, nToPlC);
    }
    // The used entry trades places with the first one of its old class and so becomes the last of
    // the next higher class. This also holds when both places are the same.
    chSetC[place] = chSetC[newPlace];
    chSetC[newPlace] = uint16_t(flags);
}

void TRarUnpack15::ShortLZ(TRarWindow& w, TRarBitInput& in) {
    numHuf = 0;
    uint32_t bitField = in.Peek16();
    // After two repeats of the last match in a row, one extra bit comes first: 1 repeats it again,
    // 0 leads to a normal code. bitField was peeked before the skip, so it is shifted to match.
    if (lCount == 2) {
        in.Skip(1);
        if (bitField >= 0x8000) {
            CopyMatch(w, w.lastDist, w.lastLength);
            return;
        }
        bitField <<= 1;
        lCount = 0;
    }
    bitField = (bitField >> 8) & 0xff;

    const uint32_t* lens = avrLn1 < 37 ? kShortLen1 : kShortLen2;
    const uint32_t* xors = avrLn1 < 37 ? kShortXor1 : kShortXor2;
    uint32_t longer = avrLn1 < 37 ? 1 : 3;
    uint32_t length = 0, codeLen = 0;
    for (; length < kShortSymbols; ++length) {
        // Only the top codeLen bits are compared and the first hit wins. While buf60 is 0, the
        // 3-bit code 101 also covers 0xb0, so symbol 14 cannot be reached. With buf60 at 1 the
        // code is 1010, and 1011 is left to symbol 14.
        codeLen = length == longer ? buf60 + 3 : lens[length];
        if (((bitField ^ xors[length]) & (~(0xffu >> codeLen) & 0xff)) == 0) break;
    }
    if (length == kShortSymbols) {
        // The method returns nothing, so Unpack picks this up at the top of its next round.
        broken = true;
        return;
    }
    in.Skip(codeLen);

    if (length >= 9) {
        if (length == 9) {
            lCount++;
            CopyMatch(w, w.lastDist, w.lastLength);
            return;
        }
        if (length == 14) {
            lCount = 0;
            length = DecodeNum(in, kL2) + 5;
            // Fifteen raw bits under an implied top bit give distances 0x8000 to 0xffff. These are
            // not entered in oldDist, only in lastDist.
            uint32_t distance = (in.Peek16() >> 1) | 0x8000;
            in.Skip(15);
            w.lastLength = length;
            w.lastDist = distance;
            CopyMatch(w, distance, length);
            return;
        }
        lCount = 0;
        uint32_t saved = length;
        // Symbol 10 takes the newest of the four old distances and symbol 13 the oldest. With
        // oldDistPtr at 1, symbol 12 reads slot (1 - 3) & 3 = 2.
        uint32_t distance = w.oldDist[(w.oldDistPtr - (length - 9)) & 3];
        length = DecodeNum(in, kL1) + 2;
        // This length with symbol 10 is no match but a switch for the code length of symbol 1 or
        // 3.
        if (length == 0x101 && saved == 10) {
            buf60 ^= 1;
            return;
        }
        if (distance > 256) length++;
        if (distance >= maxDist3) length++;
        PushDistance(w, distance);
        w.lastLength = length;
        w.lastDist = distance;
        CopyMatch(w, distance, length);
        return;
    }

    lCount = 0;
    // The average takes effect from the next call on: 36 with a length symbol of 4 becomes 40 - 2
    // = 38, which selects the second set.
    avrLn1 += length;
    avrLn1 -= avrLn1 >> 4;
    uint32_t place = DecodeNum(in, kHf2) & 0xff;
    uint32_t distance = chSetA[place];
    // A used distance moves up one place at a time; the one in front stays. Stored values are one
    // less than the distance.
    if (place > 0) {
        chSetA[place] = chSetA[place - 1];
        chSetA[place - 1] = uint16_t(distance);
    }
    length += 2;
    distance++;
    PushDistance(w, distance);
    w.lastLength = length;
    w.lastDist = distance;
    CopyMatch(w, distance, length);
}

void TRarUnpack15::LongLZ(TRarWindow& w, TRarBitInput& in) {
    numHuf = 0;
    nlzb += 16;
    // LongLZ and HuffDecode push against each other: each raises its own value and, on overflow,
    // halves the other's. The higher one gets the one-bit flag in Unpack. Starting from 0x80, the
    // eighth call reaches 0x100 and falls back to 0x90.
    if (nlzb > 0xff) {
        nlzb = 0x90;
        nhfb >>= 1;
    }
    // The choice of maxDist3 below needs the average from before this match.
    uint32_t oldAvr2 = avrLn2;

    uint32_t length;
    uint32_t bitField = in.Peek16();
    if (avrLn2 >= 122) {
        length = DecodeNum(in, kL2);
    } else if (avrLn2 >= 64) {
        length = DecodeNum(in, kL1);
    } else if (bitField < 0x100) {
        length = bitField;
        in.Skip(16);
    } else {
        // Here the length is the number of leading zero bits, so 0001 means 3 and takes 4 bits.
        // The test before ensures a set bit among the top eight, so the loop ends.
        for (length = 0; ((bitField << length) & 0x8000) == 0; ++length) {
        }
        in.Skip(length + 1);
    }
    avrLn2 += length;
    avrLn2 -= avrLn2 >> 5;

    uint32_t place;
    if (avrPlcB > 0x28ff)
        place = DecodeNum(in, kHf2);
    else if (avrPlcB > 0x6ff)
        place = DecodeNum(in, kHf1);
    else
        place = DecodeNum(in, kHf0);
    avrPlcB += place;
    avrPlcB -= avrPlcB >> 8;

    uint32_t distance, newPlace;
    for (;;) {
        distance = chSetB[place & 0xff];
        newPlace = nToPlB[distance++ & 0xff]++;
        if (distance & 0xff) break;
        ResetOrder(chSetB, nToPlB);
    }
    chSetB[place & 0xff] = chSetB[newPlace];
    chSetB[newPlace] = uint16_t(distance);

    // The symbol gives the upper eight bits of a 15-bit distance and the stream the lower seven.
    // The eighth peeked bit is shifted out, hence the skip of 7. Symbol 0x12 and a peek of 0x5678
    // give 0x1256 >> 1 = 0x92b.
    distance = ((distance & 0xff00) | (in.Peek16() >> 8)) >> 1;
    in.Skip(7);

    uint32_t oldAvr3 = avrLn3;
    if (length != 1 && length != 4) {
        if (length == 0 && distance <= maxDist3) {
            avrLn3++;
            avrLn3 -= avrLn3 >> 8;
        } else if (avrLn3 > 0) {
            avrLn3--;
        }
    }
    length += 3;
    // Uses maxDist3 as earlier matches left it; it is changed only afterwards. A raw length of 0
    // at distance 0x100 becomes 0 + 3 + 8 = 11.
    if (distance >= maxDist3) length++;
    if (distance <= 256) length += 8;
    maxDist3 = (oldAvr3 > 0xb0 || (avrPlc >= 0x2a00 && oldAvr2 < 0x40)) ? 0x7f00 : 0x2001;
    PushDistance(w, distance);
    w.lastLength = length;
    w.lastDist = distance;
    CopyMatch(w, distance, length);
}

void TRarUnpack15::HuffDecode(TRarWindow& w, TRarBitInput& in) {
    uint32_t bitField = in.Peek16();
    uint32_t place;
    // The higher the average place, the flatter the code: kHf0 starts at 4 bits, kHf4 at 8.
    if (avrPlc > 0x75ff)
        place = DecodeNum(in, kHf4);
    else if (avrPlc > 0x5dff)
        place = DecodeNum(in, kHf3);
    else if (avrPlc > 0x35ff)
        place = DecodeNum(in, kHf2);
    else if (avrPlc > 0x0dff)
        place = DecodeNum(in, kHf1);
    else
        place = DecodeNum(in, kHf0);
    place &= 0xff;

    if (stMode) {
        // In a literal run places are shifted by one to make room for the escape. Symbol 0 starts
        // with four zero bits in all five codes, so a larger bitField shows that the mask turned
        // 256 into 0.
        if (place == 0 && bitField > 0xfff) place = 0x100;
        if (place == 0) {
            // Escape: leave the literal run, or a short match.
            bitField = in.Peek16();
            in.Skip(1);
            if (bitField & 0x8000) {
                numHuf = stMode = 0;
                return;
            }
            // This match leaves lastDist, lastLength, oldDist and the averages untouched.
            uint32_t length = (bitField & 0x4000) ? 4 : 3;
            in.Skip(1);
            uint32_t distance = DecodeNum(in, kHf2);
            distance = (distance << 5) | (in.Peek16() >> 11);
            in.Skip(5);
            CopyMatch(w, distance, length);
            return;
        }
        place--;
    } else if (numHuf++ >= 16 && flagsCnt == 0) {
        // From the 17th literal in a row, once the flag byte is used up, literals follow without
        // flags. As flagsCnt is then 0, the first step after the run loads a new flag byte.
        stMode = 1;
    }
    avrPlc += place;
    avrPlc -= avrPlc >> 8;
    nhfb += 16;
    if (nhfb > 0xff) {
        nhfb = 0x90;
        nlzb >>= 1;
    }

    w.Put(uint8_t(chSet[place] >> 8));

    uint32_t cur, newPlace;
    for (;;) {
        cur = chSet[place];
        newPlace = nToPl[cur++ & 0xff]++;
        // Classes restart above 0xa1 here, well before they could carry into the symbol.
        if ((cur & 0xff) <= 0xa1) break;
        ResetOrder(chSet, nToPl);
    }
    chSet[place] = chSet[newPlace];
    chSet[newPlace] = uint16_t(cur);
}

bool TRarUnpack15::Unpack(TRarWindow& w, TRarBitInput& in, bool solid) {
    if (!solid) {
        w.Reset();
        Reset();
    }
    // Flags and the literal run start anew with each entry; orders and averages go on in a solid
    // one.
    flagsCnt = 0;
    flagBuf = 0;
    stMode = 0;
    lCount = 0;
    broken = false;
    if (w.EntryDone()) return true;
    GetFlagsBuf(in);
    flagsCnt = 8;

    while (!w.EntryDone()) {
        if (in.Overrun() || broken) return false;
        if (stMode) {
            HuffDecode(w, in);
            continue;
        }
        if (--flagsCnt < 0) {
            GetFlagsBuf(in);
            // Seven and not eight, because the bit about to be tested is already counted.
            flagsCnt = 7;
        }
        if (flagBuf & 0x80) {
            flagBuf <<= 1;
            if (nlzb > nhfb)
                LongLZ(w, in);
            else
                HuffDecode(w, in);
        } else {
            flagBuf <<= 1;
            // The second bit of a flag pair may be the first of a new byte.
            if (--flagsCnt < 0) {
                GetFlagsBuf(in);
                flagsCnt = 7;
            }
            if (flagBuf & 0x80) {
                flagBuf <<= 1;
                if (nlzb > nhfb)
                    HuffDecode(w, in);
                else
                    LongLZ(w, in);
            } else {
                flagBuf <<= 1;
                ShortLZ(w, in);
            }
        }
    }
    return !broken;
}
