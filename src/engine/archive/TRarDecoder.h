// Unpacks entries of one RAR archive in archive order: stored entries are
// copied, compressed ones go through the RAR 1.5 or 2.0 decoder, and the
// decoders' window and tables persist from entry to entry as solid archives
// need. The 1 MiB window is allocated on the first compressed entry and
// lives as long as the decoder object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/archive/TRarArchiveReader.h"
#include "engine/files/DataFileLimits.h"

class TRarDecoder {
public:
    // Largest entry we allocate a buffer for: the limit of every data file.
    static constexpr uint64_t kMaxEntrySize = kMaxDataFileBytes;
    // Neither compression generation gets more than about 2100 bytes out of
    // one packed byte; more than this claims an impossible size.
    static constexpr uint64_t kMaxExpansion = 4096;

    TRarDecoder(const uint8_t* archive, size_t archiveSize, bool solidArchive);
    ~TRarDecoder();

    // Checks that the entry can be unpacked at all (version, encryption,
    // volumes, plausible sizes). False with the reason in error.
    static bool CanUnpack(const TRarEntryInfo& entry, std::string& error);

    // Unpacks the entry into out (unpackedSize bytes) or, with out null, only
    // into the history of a solid archive. With out given the CRC-32 is checked.
    bool Unpack(const TRarEntryInfo& entry, uint8_t* out, std::string& error);

private:
    struct Decoders;

    const uint8_t* archive;
    size_t archiveSize;
    bool solidArchive;
    std::unique_ptr<Decoders> decoders;
};
