/*
 * Loads whole model files into byte vectors, from a caller's image or from disk, and lends archive
 * contents to a callback as a temporary file. ImageOrFile falls back on ReadModelFile, and
 * UseExtractedTempFile goes on to create a file only when ExtractModelFile delivers bytes.
 * Failures come back as false or null.
 */
#include "engine/ModelFileAccess.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/TLogFile.h"

namespace {
std::string WithSlashes(const char* path) {
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
}
}  // namespace

bool ReadModelFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = std::fopen(WithSlashes(path).c_str(), "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // The size is checked before the resize, so a failed ftell (-1) or an oversized file allocates
    // nothing. An empty file succeeds with an empty vector.
    ok = size >= 0 && static_cast<size_t>(size) <= kMaxModelFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

const std::vector<uint8_t>* ImageOrFile(const char* module, const char* path, const std::vector<uint8_t>* data,
                                        std::vector<uint8_t>& own) {
    // A given image wins even when empty, and own stays untouched. Otherwise the result points at
    // own and is valid only as long as own is.
    if (data) return data;
    if (ReadModelFile(path, own)) return &own;
    g_Log.WriteLine("%s: cannot read %s", module, path ? path : "");
    return nullptr;
}

// The media archive reader is not part of this build yet: packed requests
// fail, and the callers report the file as not loaded.
bool ExtractModelFile(const char* pathInArchive, std::vector<uint8_t>& out) {
    out.clear();
    g_Log.WriteLine("Archive: %s: no media archive to read from", pathInArchive ? pathInArchive : "");
    return false;
}

bool UseExtractedTempFile(const char* pathInArchive, const char* prefix,
                          const std::function<bool(const char* tempPath)>& use) {
    std::vector<uint8_t> bytes;
    if (!ExtractModelFile(pathInArchive, bytes)) return false;
    const char* dir = std::getenv("TMPDIR");
    std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/" + (prefix ? prefix : "") + "XXXXXX";
    // mkstemp overwrites the six X characters in place, so templ holds the real name afterwards.
    int fd = mkstemp(templ.data());
    if (fd < 0) {
        g_Log.WriteLine("Archive: %s: no temporary file", pathInArchive);
        return false;
    }
    size_t written = 0;
    // write may accept only part of the data, so the loop resumes at the first unwritten byte.
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    close(fd);
    // The file is removed right after use returns, so the callback must finish with the path
    // before then.
    bool ok = written == bytes.size() && use(templ.c_str());
    unlink(templ.c_str());
    return ok;
}
