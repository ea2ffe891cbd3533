// Archive assembly. Headers are written little-endian; each head's CRC field
// is filled in once the head is complete.
#include "engine/archive/TRarWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/archive/RarFormat.h"
#include "engine/archive/TRar20Compressor.h"
#include "platform/Crc32.h"

namespace {

constexpr uint8_t kMethodCompressed = 0x33;  // "normal"
// The window flag matches the 1 MiB of history that TRarWindow keeps; AddEntry sets it on
// compressed entries alone.
constexpr uint16_t kWindow1MiB = 0x80;

// Only the low 16 bits of v are kept, low byte first, so 0x1234 becomes 34 12. Callers must make
// sure a wider value fits.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// Fills the CRC of the head that starts at offset and is headSize long.
void SealHead(std::vector<uint8_t>& out, size_t offset, size_t headSize) {
    // The sum starts at byte 2, just past the CRC field itself, and keeps the low 16 bits of the
    // CRC-32. A result of 0x12345678 is stored as 78 56.
    uint32_t crc = Crc32(out.data() + offset + 2, headSize - 2) & 0xFFFF;
    out[offset] = uint8_t(crc);
    out[offset + 1] = uint8_t(crc >> 8);
}

}  // namespace

// Writes the marker and the main head at once, so the buffer is a complete, empty archive before
// the first entry is added. The fields put here must add up to kMainHeadSize, because SealHead
// sums that many bytes.
TRarWriter::TRarWriter(Mode mode, bool solid) : mode(mode), solid(solid) {
    bytes.assign(rar::kMarker, rar::kMarker + sizeof rar::kMarker);
    size_t at = bytes.size();
    Put16(bytes, 0);
    bytes.push_back(rar::kMainBlock);
    Put16(bytes, solid ? rar::kMainSolid : 0);
    Put16(bytes, rar::kMainHeadSize);
    Put16(bytes, 0);  // reserved
    Put32(bytes, 0);  // reserved
    SealHead(bytes, at, rar::kMainHeadSize);
    // AddEntry uses the compressor only in Compressed mode, so a stored archive leaves it null.
    if (mode == Mode::Compressed) compressor = std::make_unique<TRar20Compressor>();
}

// Defined here because the header only forward-declares TRar20Compressor, and unique_ptr needs the
// complete type to delete it.
TRarWriter::~TRarWriter() = default;

// Packs local time into one DOS word: year since 1980, month, day, hour, minute, and seconds
// halved. 2004-03-05 12:30:10 gives 24, 3, 5, 12, 30 and 5, which pack to 0x306563C5.
uint32_t TRarWriter::DosTime(int64_t unixTime) {
    time_t t = time_t(unixTime);
    struct tm tm;
    if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 21) | (1u << 16);  // 1980-01-01
    // The year has seven bits, so 207 - 80 = 127, the year 2107, is the last that fits.
    if (tm.tm_year > 207) tm.tm_year = 207;
    return uint32_t(tm.tm_year - 80) << 25 | uint32_t(tm.tm_mon + 1) << 21 | uint32_t(tm.tm_mday) << 16 |
           uint32_t(tm.tm_hour) << 11 | uint32_t(tm.tm_min) << 5 | uint32_t(tm.tm_sec / 2);
}

bool TRarWriter::AddFile(const std::string& name, const uint8_t* data, size_t size, uint32_t dosTime,
                         uint32_t attributes) {
    return AddEntry(name, data, size, dosTime, attributes & ~rar::kAttrDirectory, false);
}

bool TRarWriter::AddFolder(const std::string& name, uint32_t dosTime) {
    return AddEntry(name, nullptr, 0, dosTime, rar::kAttrDirectory, true);
}

// Packs the data first, since the head states the packed size, then appends head and payload.
// Every refusal comes before the first write to bytes, so a rejected entry leaves no partial head
// behind.
bool TRarWriter::AddEntry(const std::string& rawName, const uint8_t* data, size_t size, uint32_t dosTime,
                          uint32_t attributes, bool folder) {
    std::string name = rawName;
    std::replace(name.begin(), name.end(), '/', '\\');
    while (!name.empty() && name.front() == '\\') name.erase(name.begin());
    while (!name.empty() && name.back() == '\\') name.pop_back();
    // Checked after trimming, so a name made only of separators is refused as empty:
    // "/Data/a.txt/" has become "Data\a.txt", while "//" has become "".
    if (name.empty() || name.size() > kMaxNameLength || name.find('\0') != std::string::npos) return false;
    if (uint64_t(size) > kMaxEntrySize) return false;

    std::vector<uint8_t> packed;
    uint8_t method = rar::kMethodStored;
    uint16_t flags = rar::kLongBlock;
    if (folder) {
        flags |= rar::kFileDirectory;
    } else if (mode == Mode::Compressed) {
        // Only a file that an earlier compressed file precedes continues the solid stream. Folders
        // do not count, as they never reach the compressor.
        bool continues = solid && anyCompressed;
        if (size > 0) packed = compressor->Compress(data, size, continues);
        // Data that does not shrink is stored, except in a solid stream,
        // where the compressor's history already holds it.
        if (!solid && packed.size() >= size && size > 0) {
            packed.clear();
        } else {
            method = kMethodCompressed;
            flags |= kWindow1MiB;
            if (continues) flags |= rar::kFileSolid;
            anyCompressed = true;
        }
    }
    const uint8_t* payload = method == rar::kMethodStored ? data : packed.data();
    size_t payloadSize = method == rar::kMethodStored ? size : packed.size();
    if (uint64_t(payloadSize) > kMaxEntrySize) return false;

    // An offset rather than a pointer, because the appends below may reallocate the buffer. The
    // fixed fields take 32 bytes, so a 10-character name makes a 42-byte head.
    size_t at = bytes.size();
    size_t headSize = rar::kFileHeadFixedSize + name.size();
    Put16(bytes, 0);
    bytes.push_back(rar::kFileBlock);
    Put16(bytes, flags);
    Put16(bytes, uint32_t(headSize));
    Put32(bytes, uint32_t(payloadSize));
    Put32(bytes, uint32_t(size));
    bytes.push_back(rar::kHostWin32);
    // The CRC covers the original data, not the packed payload, so it checks the result of
    // unpacking.
    Put32(bytes, size ? Crc32(data, size) : 0);
    Put32(bytes, dosTime);
    bytes.push_back(rar::kMaxUnpackVersion);
    bytes.push_back(method);
    Put16(bytes, uint32_t(name.size()));
    Put32(bytes, attributes);
    bytes.insert(bytes.end(), name.begin(), name.end());
    // Sealed once the name is in, since the head's CRC covers it; the payload that follows is
    // outside that sum.
    SealHead(bytes, at, headSize);
    if (payloadSize) bytes.insert(bytes.end(), payload, payload + payloadSize);
    return true;
}

// Lists the whole tree before adding anything. The root gets no entry of its own and shows up only
// through archivePrefix. If an entry fails, those added before it remain in the archive.
bool TRarWriter::AddTree(const std::string& folder, const std::string& archivePrefix, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // symlink_status does not follow links, so a link to a folder is refused as the root.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) {
        error = folder + " is not a folder";
        return false;
    }
    std::vector<fs::path> paths;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end; !ec && it != end;
         it.increment(ec))
        paths.push_back(it->path());
    if (ec) {
        error = "cannot list " + folder + ": " + ec.message();
        return false;
    }
    // Directory iteration has no defined order. Sorting makes the entry order repeatable and puts
    // a folder ahead of its contents.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        std::string relative = fs::relative(p, folder, ec).generic_string();
        std::string name = archivePrefix.empty() ? relative : archivePrefix + "\\" + relative;
        fs::file_status st = fs::symlink_status(p, ec);
        struct stat info;
        // When lstat fails the time is 0, which DosTime turns into 1980-01-01.
        int64_t mtime = ::lstat(p.c_str(), &info) == 0 ? int64_t(info.st_mtime) : 0;
        if (fs::is_directory(st)) {
            if (!AddFolder(name, DosTime(mtime))) {
                error = "cannot store the name " + name;
                return false;
            }
        } else if (fs::is_regular_file(st)) {
            std::ifstream in(p, std::ios::binary);
            std::vector<uint8_t> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) {
                error = "cannot read " + p.string();
                return false;
            }
            uint32_t attributes = rar::kAttrArchive | ((info.st_mode & S_IWUSR) ? 0 : 0x01);
            if (!AddFile(name, content.data(), content.size(), DosTime(mtime), attributes)) {
                error = "cannot store " + p.string();
                return false;
            }
        }
        // Links and special files are left out: the archive holds data files only.
    }
    return true;
}

// Writes to a temporary file in the target's own folder, so the final rename stays on one file
// system and replaces the target in a single step.
bool TRarWriter::WriteFile(const std::string& path, std::string& error) const {
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    const uint8_t* p = bytes.data();
    size_t left = bytes.size();
    bool ok = true;
    // write may accept fewer bytes than asked, so the loop moves on by what was taken and retries
    // when a signal interrupts it.
    while (ok && left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) {
            p += n;
            left -= size_t(n);
        }
    }
    // mkstemp creates the file for its owner only; this opens it for reading by others.
    ok = ok && fchmod(fd, 0644) == 0;
    // close stands first so that it runs even after a failure, and its own error still blocks the
    // rename.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        unlink(temp.c_str());
    }
    return ok;
}
