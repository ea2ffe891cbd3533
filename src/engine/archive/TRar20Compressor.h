// Our RAR 2.0 compressor: greedy LZ77 over a 1 MiB window with hash chains,
// literals and long matches coded with prefix-code tables that are rebuilt
// for every block of tokens. For solid archives it keeps the tail of the
// earlier entries as history, as the decoder keeps its window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/archive/TRarHuffman.h"

class TRar20Compressor {
public:
    static constexpr size_t kWindow = 1u << 20;
    static constexpr size_t kMaxDistance = kWindow - 1;
    static constexpr size_t kBlockTokens = 1u << 15;
    static constexpr int kChainLimit = 32;

    // Packed bytes of one entry (size > 0). With continues, the entry follows
    // the earlier ones of a solid archive.
    std::vector<uint8_t> Compress(const uint8_t* data, size_t size, bool continues);

    // The prefix codes of the block being written; the last ones of an entry
    // announce the first block of the next entry of a solid archive.
    struct Tables {
        TRarHuffman main, dist, rep;
    };

private:
    std::vector<uint8_t> buf;  // the entry, after the tail of the earlier ones of a solid archive
    uint64_t base = 0;         // count of bytes dropped from the front of buf, ever
    std::vector<int64_t> head, prev;  // hash chains; prev is a ring of kWindow links
    Tables tables;
    bool tablesWritten = false;
};
