// The table of contents of one archive held in memory, built with one walk
// over its headers, so that finding an entry no longer walks the archive
// from its start. A solid archive keeps one decoder that only moves forward:
// entries it passes on the way to a requested one are kept until they are
// asked for, so each solid run is decoded once however the requests are
// ordered. Only a second request for an entry already handed out restarts
// the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/archive/TRarArchiveReader.h"

class TRarDecoder;

class TArchiveIndex {
public:
    TArchiveIndex(const uint8_t* data, size_t size);
    ~TArchiveIndex();
    TArchiveIndex(const TArchiveIndex&) = delete;
    TArchiveIndex& operator=(const TArchiveIndex&) = delete;

    // The first file entry (never a folder) whose name matches the request
    // the way ArchiveNamesMatch compares them; null when there is none.
    const TRarEntryInfo* Find(const char* pathInArchive) const;

    // Unpacks a file entry into a malloc'ed buffer (at least one byte
    // allocated, so an empty file is not null). Failures are logged.
    bool Extract(const char* pathInArchive, uint8_t** outData, size_t* outSize);

    // Why the header walk ended early on a damaged archive; empty otherwise.
    const std::string& WalkError() const { return walkError; }

private:
    bool ExtractSolid(size_t entry, uint8_t** outData, size_t* outSize);
    bool UnpackInto(const TRarEntryInfo& e, uint8_t** outData, size_t* outSize, TRarDecoder& decoder);

    const uint8_t* data;
    size_t size;
    bool solid = false;
    std::string walkError;
    std::vector<TRarEntryInfo> entries;               // archive order, folders included
    std::unordered_map<std::string, size_t> byName;   // folded name -> first file entry

    // Solid archives only: the forward decoder, the next entry it would
    // unpack, and what it passed over on the way.
    std::mutex solidLock;
    std::unique_ptr<TRarDecoder> decoder;
    size_t nextToDecode = 0;
    std::string decoderError;  // set when the stream broke; every later entry fails with it
    struct FreeDeleter {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    struct TKeptFile {
        std::unique_ptr<uint8_t, FreeDeleter> bytes;  // malloc'ed, as Extract hands out
        size_t size = 0;
    };
    std::unordered_map<size_t, TKeptFile> passed;
    std::unordered_map<size_t, std::string> passedErrors;  // passed files that failed their CRC
};
