// The data archive of an exported screensaver: a RAR 2.0 archive carried as
// the "MEDIADATA" resource 455 of the executable. Finding entries by name,
// listing them and extracting one into a caller-owned buffer. Depends on the
// platform resource bundle, the RAR decoder and the log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TArchiveIndex;

struct TMediaArchive {
    TMediaArchive(const uint8_t* data = nullptr, size_t size = 0, size_t position = 0)
        : data(data), size(size), position(position) {}

    const uint8_t* data = nullptr;  // not owned
    size_t size = 0;
    size_t position = 0;
    // Built on the first extraction and shared by copies; whoever changes
    // data or size resets it.
    mutable std::shared_ptr<TArchiveIndex> index;
};

// One node of a listing, in archive order. The caller owns the list (names
// included) until FreeArchiveList.
struct TArchiveEntry {
    char* name = nullptr;  // as stored, e.g. Data\Shaders\Screen.vsh
    int nameLength = 0;
    uint64_t packedSize = 0;
    uint64_t unpackedSize = 0;
    uint8_t hostOS = 0;
    uint32_t crc = 0;
    uint32_t fileTime = 0;  // DOS format
    uint8_t unpackVersion = 0;
    uint8_t method = 0;
    uint32_t attributes = 0;
    TArchiveEntry* next = nullptr;
};

// Archive names longer than this never match a request.
constexpr size_t kMaxArchiveNameLength = 511;

// Points the archive at resource resourceId of type "MEDIADATA" of the
// running program; data null and size 0 when there is none.
void LoadMediaArchive(TMediaArchive& archive, int resourceId);

// The running program's own media archive (resource 455), loaded and indexed
// once; data null when the program carries none.
const TMediaArchive& OwnMediaArchive();

// True when both names are equal once every '\' and '/' is read as '_' and
// letters are compared without regard to case.
bool ArchiveNamesMatch(const char* requested, const char* stored);
// The form both names are compared in: '\' and '/' read as '_', letters
// upper case (the key of the archive index).
std::string FoldedArchiveName(const char* name);

// Extracts the entry matching pathInArchive. On success *outData is a
// malloc'ed buffer of the entry's unpacked size that the caller frees with
// free(); on failure it is null and *outSize 0. Encrypted entries always
// fail: no decryption is offered. Lookups go through the archive's index.
bool ExtractArchiveFile(uint8_t** outData, size_t* outSize, const char* pathInArchive, const TMediaArchive& archive,
                        const char* password);

// Number of file headers; *outList receives them (null when there are none).
// error (when given) receives why the walk ended early on a damaged archive.
int ListArchive(const TMediaArchive& archive, TArchiveEntry** outList, std::string* error = nullptr);
void FreeArchiveList(TArchiveEntry* list);

// Unpacks every file entry in archive order in one pass (solid archives
// decode once) and hands each to the visitor; folders are passed with data
// null, files (even empty ones) with data not null. Stops at the first failure (logged) or when the visitor returns
// false. Returns true when the whole archive was read; error (when given)
// receives the reason of a failure.
using ArchiveVisitor = std::function<bool(const TArchiveEntry& entry, const uint8_t* data, size_t size)>;
bool ExtractAllArchiveFiles(const TMediaArchive& archive, const ArchiveVisitor& visit, std::string* error = nullptr);
