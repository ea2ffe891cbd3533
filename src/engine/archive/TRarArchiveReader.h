// Walks the blocks of a RAR archive held in memory: checks the marker and
// the main header, then hands out one file header after another, skipping
// comments, sub-blocks and service blocks. Every size and offset is checked
// against the bytes at hand; a damaged header ends the walk with an error
// text instead of reading outside the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/archive/RarFormat.h"

struct TRarEntryInfo {
    std::string name;  // as stored: 8-bit name, before any Unicode form
    uint64_t packedSize = 0;
    uint64_t unpackedSize = 0;
    size_t dataOffset = 0;  // packed bytes: archive + dataOffset, packedSize long
    uint32_t crc = 0;
    uint32_t fileTime = 0;  // DOS date and time
    uint32_t attributes = 0;
    uint16_t flags = 0;
    uint8_t hostOS = 0;
    uint8_t unpackVersion = 0;
    uint8_t method = 0;

    bool IsDirectory() const { return (flags & rar::kFileWindowMask) == rar::kFileDirectory; }
    bool IsEncrypted() const { return (flags & rar::kFileEncrypted) != 0; }
    bool ContinuesSolid() const { return (flags & rar::kFileSolid) != 0; }
    bool IsSplit() const { return (flags & (rar::kFileSplitBefore | rar::kFileSplitAfter)) != 0; }
};

class TRarArchiveReader {
public:
    TRarArchiveReader(const uint8_t* data, size_t size) : data(data), size(size) {}

    // Checks the marker and reads the main header. False with Error() set
    // when this is no archive we can walk.
    bool Open();
    bool IsSolid() const { return solid; }

    // The next file header. False at the end of the archive; Error() tells
    // an orderly end (empty) from a damaged one.
    bool Next(TRarEntryInfo& entry);

    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& text);

    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool solid = false;
    bool ended = false;
    std::string error;
};
