// Bundle layout, all numbers little-endian:
//   program bytes | resource bytes ... | directory | trailer
//   directory record (40 bytes): type[16], id u32, reserved u32, offset u64, size u64
//   trailer (32 bytes): magic[8], version u32, count u32, bundle start u64, directory offset u64
// Offsets are absolute in the file.
#include "platform/TResourceBundle.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ByteOrder.h"

namespace {

// Opens the trailer, so Open can tell a bundled file from a plain one by comparing the 8 bytes
// that stand 32 before the end.
constexpr uint8_t kMagic[8] = {'V', 'E', 'L', 'M', 'R', 'S', 'R', 'C'};
constexpr uint32_t kVersion = 1;
constexpr size_t kTrailerSize = 32;
constexpr size_t kRecordSize = 40;

// Shifts out the lowest byte first, so 0x01020304 becomes 04 03 02 01 whatever the byte order of
// the machine.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// write may take only part of a buffer, so the loop goes on from where it stopped. A call
// interrupted by a signal is repeated, and zero bytes to write count as success, which lets an
// empty resource through.
bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

}  // namespace

TResourceBundle::~TResourceBundle() { Close(); }

// Unmapping leaves every Entry::data handed out earlier dangling, so the entries go with it.
// Calling it twice is harmless, because the mapping pointer is reset.
void TResourceBundle::Close() {
    if (mapping) munmap(mapping, mappedSize);
    mapping = nullptr;
    mappedSize = 0;
    programSize = 0;
    entries.clear();
}

// Also drops records accepted before a bad one, so a damaged bundle never shows part of its
// entries. The mapping itself stays until the next Close.
bool TResourceBundle::Fail(const std::string& text) {
    error = text;
    entries.clear();
    return false;
}

bool TResourceBundle::Open(const std::string& path) {
    Close();
    error.clear();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("cannot open " + path + ": " + std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail(path + " is not a regular file");
    }
    size_t fileSize = size_t(st.st_size);
    // Until a bundle has been fully checked, the whole file counts as program.
    programSize = fileSize;
    // mmap refuses a length of zero, so an empty file stays unmapped and leaves through the size
    // test below.
    if (fileSize > 0) {
        void* m = mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) {
            close(fd);
            return Fail("cannot map " + path + ": " + std::strerror(errno));
        }
        mapping = m;
        mappedSize = fileSize;
    }
    // The mapping outlives the descriptor, so it can be closed here.
    close(fd);
    if (fileSize < kTrailerSize) return true;

    const uint8_t* bytes = static_cast<const uint8_t*>(mapping);
    const uint8_t* trailer = bytes + fileSize - kTrailerSize;
    if (std::memcmp(trailer, kMagic, sizeof kMagic) != 0) return true;  // no bundle

    uint32_t version = LoadLE32(trailer + 8);
    uint32_t count = LoadLE32(trailer + 12);
    uint64_t start = LoadLE64(trailer + 16);
    uint64_t dirOffset = LoadLE64(trailer + 24);
    uint64_t dirEnd = fileSize - kTrailerSize;
    // The order matters: dirOffset is known not to exceed dirEnd before the two are subtracted, so
    // the difference cannot wrap. The directory must fill the space up to the trailer exactly:
    // with two records, a directory at 1030 and a trailer at 1110, 80 == 2 * 40.
    if (version != kVersion || count > kMaxResources || start > dirOffset || dirOffset > dirEnd ||
        dirEnd - dirOffset != uint64_t(count) * kRecordSize)
        return Fail("damaged resource bundle in " + path);

    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* rec = bytes + dirOffset + size_t(i) * kRecordSize;
        Entry e;
        // The length is bounded, so a type that fills all 16 bytes without a zero does not read on
        // into the id.
        e.type.assign(reinterpret_cast<const char*>(rec), strnlen(reinterpret_cast<const char*>(rec), kTypeLength));
        e.id = LoadLE32(rec + 16);
        uint64_t offset = LoadLE64(rec + 24);
        uint64_t size = LoadLE64(rec + 32);
        // Resource bytes must lie between the bundle's start and its directory. Comparing size
        // with the room left avoids computing offset + size, which could wrap past 64 bits.
        if (offset < start || offset > dirOffset || size > dirOffset - offset)
            return Fail("damaged resource bundle in " + path);
        e.data = bytes + offset;
        e.size = size_t(size);
        entries.push_back(std::move(e));
    }
    programSize = start;
    return true;
}

const TResourceBundle::Entry* TResourceBundle::Find(const char* type, uint32_t id) const {
    // With duplicate records the first one wins. The pointer leads into the entries vector, so it
    // holds only until the next Open or Close.
    for (const Entry& e : entries)
        if (e.id == id && strcasecmp(e.type.c_str(), type) == 0) return &e;
    return nullptr;
}

bool WriteBundledExecutable(const std::string& programPath, const std::string& outPath,
                            const std::vector<TResourceData>& resources, std::string& error) {
    if (resources.size() > TResourceBundle::kMaxResources) {
        error = "too many resources";
        return false;
    }
    for (const TResourceData& r : resources) {
        // The limit is one below the field's 16 bytes, so at least one zero always ends the stored
        // name.
        if (r.type.empty() || r.type.size() >= TResourceBundle::kTypeLength) {
            error = "resource type name must have 1 to 15 characters: '" + r.type + "'";
            return false;
        }
    }
    // Opening the source as a bundle finds where its program part ends; a source with a damaged
    // bundle is refused here.
    TResourceBundle program;
    if (!program.Open(programPath)) {
        error = program.Error();
        return false;
    }
    struct stat st;
    if (stat(programPath.c_str(), &st) != 0) {
        error = "cannot read " + programPath;
        return false;
    }

    // Build beside the target and rename over it, so a failure never leaves half a program.
    std::string tempPath = outPath + ".XXXXXX";
    // mkstemp puts the real name into tempPath, which the rename and unlink below rely on. The
    // file lies in the target's folder because rename cannot cross file systems.
    int fd = mkstemp(tempPath.data());
    if (fd < 0) {
        error = "cannot create a file beside " + outPath + ": " + std::strerror(errno);
        return false;
    }
    // After the first failure the later writes are skipped, but control still reaches the close
    // and unlink at the end.
    bool ok = true;
    {
        int in = open(programPath.c_str(), O_RDONLY | O_CLOEXEC);
        ok = in >= 0;
        std::vector<uint8_t> chunk(1 << 16);
        // Copying only the program part is what drops an earlier bundle.
        uint64_t left = program.ProgramSize();
        while (ok && left > 0) {
            ssize_t n = read(in, chunk.data(), size_t(std::min<uint64_t>(left, chunk.size())));
            if (n < 0 && errno == EINTR) continue;
            // End of file before the expected length counts as a failure too, as when the source
            // shrinks during the copy.
            if (n <= 0) {
                ok = false;
                break;
            }
            ok = WriteAll(fd, chunk.data(), size_t(n));
            left -= uint64_t(n);
        }
        if (in >= 0) close(in);
    }

    uint64_t start = program.ProgramSize();
    // Runs along with the bytes written. For a 1000-byte program with resources of 10 and 20
    // bytes, the records get 1000 and 1010, and the final 1030 is the directory's offset.
    uint64_t offset = start;
    std::vector<uint8_t> directory;
    for (const TResourceData& r : resources) {
        if (ok) ok = WriteAll(fd, r.bytes.data(), r.bytes.size());
        // Zero filled, so the bytes after the name are the padding that Open's strnlen stops at.
        char type[TResourceBundle::kTypeLength] = {};
        std::memcpy(type, r.type.data(), r.type.size());
        directory.insert(directory.end(), type, type + sizeof type);
        Put32(directory, r.id);
        Put32(directory, 0);
        Put64(directory, offset);
        Put64(directory, r.bytes.size());
        offset += r.bytes.size();
    }
    std::vector<uint8_t> trailer(kMagic, kMagic + sizeof kMagic);
    Put32(trailer, kVersion);
    Put32(trailer, uint32_t(resources.size()));
    Put64(trailer, start);
    Put64(trailer, offset);
    if (ok) ok = WriteAll(fd, directory.data(), directory.size()) && WriteAll(fd, trailer.data(), trailer.size());
    // mkstemp creates the file readable and writable by its owner only; without this step the copy
    // could not be executed.
    if (ok) ok = fchmod(fd, st.st_mode & 07777) == 0;
    // Closed before the rename, since close can still report a failed write.
    if (close(fd) != 0) ok = false;
    if (ok && rename(tempPath.c_str(), outPath.c_str()) != 0) ok = false;
    if (!ok) {
        unlink(tempPath.c_str());
        error = "cannot write " + outPath + ": " + std::strerror(errno);
    }
    return ok;
}

const TResourceBundle& OwnResources() {
    static TResourceBundle own;
    // Runs once, after own is constructed. The result is dropped: if opening fails, callers get a
    // bundle with no entries, and Find returns null.
    static const bool opened = own.Open("/proc/self/exe");
    (void)opened;
    return own;
}
