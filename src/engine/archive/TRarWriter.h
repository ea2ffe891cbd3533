// Builds RAR 2.0 archives in memory: the marker, a main header, then one
// file header per entry with its CRC-32 and DOS time, entries stored or
// compressed with our RAR 2.0 compressor. This is how the export packs a
// Data\ tree. Depends on platform/Crc32 and the compressor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TRar20Compressor;

class TRarWriter {
public:
    // Entries above this size are refused (the format's 32-bit sizes without
    // the large-file extension the 2.0 generation does not know).
    static constexpr uint64_t kMaxEntrySize = 0xFFFFFFFFull;
    static constexpr size_t kMaxNameLength = 511;

    enum class Mode { Stored, Compressed };

    explicit TRarWriter(Mode mode = Mode::Stored, bool solid = false);
    ~TRarWriter();
    TRarWriter(const TRarWriter&) = delete;
    TRarWriter& operator=(const TRarWriter&) = delete;

    // Names use '\' between folders (a '/' is turned into one); a leading
    // separator is dropped. False when the name or size cannot be stored.
    bool AddFile(const std::string& name, const uint8_t* data, size_t size, uint32_t dosTime,
                 uint32_t attributes = 0x20);
    bool AddFolder(const std::string& name, uint32_t dosTime);
    // Adds the folder on disk and everything below it, named archivePrefix\...
    // (for example "Data"), in sorted order. Symbolic links are not followed.
    bool AddTree(const std::string& folder, const std::string& archivePrefix, std::string& error);

    const std::vector<uint8_t>& Bytes() const { return bytes; }
    // Writes the archive beside path and renames it into place.
    bool WriteFile(const std::string& path, std::string& error) const;

    static uint32_t DosTime(int64_t unixTime);

private:
    bool AddEntry(const std::string& name, const uint8_t* data, size_t size, uint32_t dosTime, uint32_t attributes,
                  bool folder);

    Mode mode;
    bool solid;
    bool anyCompressed = false;
    std::unique_ptr<TRar20Compressor> compressor;
    std::vector<uint8_t> bytes;
};
