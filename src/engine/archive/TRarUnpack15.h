// Decoder of the RAR 1.5 compression (unpack versions 13 to 19): LZ matches
// and literals whose codes come from fixed length tables chosen by running
// averages, with self-organising symbol orders instead of stored tables.
#pragma once

#include <cstdint>

#include "engine/archive/RarBitInput.h"
#include "engine/archive/TRarWindow.h"

class TRarUnpack15 {
public:
    void Reset();
    bool Unpack(TRarWindow& window, TRarBitInput& in, bool solid);

private:
    void ShortLZ(TRarWindow& w, TRarBitInput& in);
    void LongLZ(TRarWindow& w, TRarBitInput& in);
    void HuffDecode(TRarWindow& w, TRarBitInput& in);
    void GetFlagsBuf(TRarBitInput& in);
    void InitOrders();
    static void ResetOrder(uint16_t* order, uint8_t* numToPlace);
    void CopyMatch(TRarWindow& w, uint32_t distance, uint32_t length);

    uint16_t chSet[256] = {}, chSetA[256] = {}, chSetB[256] = {}, chSetC[256] = {};
    uint8_t nToPl[256] = {}, nToPlB[256] = {}, nToPlC[256] = {};
    uint32_t avrPlc = 0, avrPlcB = 0, avrLn1 = 0, avrLn2 = 0, avrLn3 = 0;
    uint32_t numHuf = 0, buf60 = 0, maxDist3 = 0, nhfb = 0, nlzb = 0;
    uint32_t flagBuf = 0, stMode = 0, lCount = 0;
    int flagsCnt = 0;
    bool broken = false;
};
