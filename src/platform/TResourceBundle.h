// Resources appended to an executable, in place of the resources a Windows
// module carries: after the program's own bytes come the resource bytes,
// a directory of (type, id, offset, size) records and a fixed trailer with a
// magic and the directory's place. The file is mapped read-only, so a
// bundle costs no copy and its bytes stay valid while the object lives.
// Writing a bundle replaces any earlier one. Depends on POSIX only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The resources the programs use.
inline constexpr const char* kResourceTypeMediaData = "MEDIADATA";
inline constexpr uint32_t kResourceIdMediaData = 455;
inline constexpr const char* kResourceTypeIcon = "ICON";
inline constexpr uint32_t kResourceIdIcon = 224;

struct TResourceData {
    std::string type;
    uint32_t id = 0;
    std::vector<uint8_t> bytes;
};

class TResourceBundle {
public:
    static constexpr size_t kTypeLength = 16;  // type names are stored in 16 bytes, zero padded
    static constexpr uint32_t kMaxResources = 4096;

    struct Entry {
        std::string type;
        uint32_t id = 0;
        const uint8_t* data = nullptr;  // owned by the bundle object
        size_t size = 0;
    };

    TResourceBundle() = default;
    ~TResourceBundle();
    TResourceBundle(const TResourceBundle&) = delete;
    TResourceBundle& operator=(const TResourceBundle&) = delete;

    // Maps the file and reads its bundle. False when the file cannot be read
    // or its bundle is damaged (Error() says why); a file without any bundle
    // opens fine with no entries.
    bool Open(const std::string& path);
    void Close();

    // Type names compare without regard to case, as Windows resource types do.
    const Entry* Find(const char* type, uint32_t id) const;
    const std::vector<Entry>& Entries() const { return entries; }
    // Bytes of the program in front of the bundle (the whole file when there is none).
    uint64_t ProgramSize() const { return programSize; }
    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& text);

    void* mapping = nullptr;
    size_t mappedSize = 0;
    uint64_t programSize = 0;
    std::vector<Entry> entries;
    std::string error;
};

// Writes outPath as a copy of the program part of programPath followed by a
// bundle of the given resources (any bundle programPath had is dropped). The
// copy keeps the program's permission bits and appears at outPath only
// when complete. False with the reason in error.
bool WriteBundledExecutable(const std::string& programPath, const std::string& outPath,
                            const std::vector<TResourceData>& resources, std::string& error);

// The running program's own bundle (/proc/self/exe), opened on first use and
// kept for the rest of the run.
const TResourceBundle& OwnResources();
