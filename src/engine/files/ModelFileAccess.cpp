/*
 * Brings model files into memory from disk or from the program's own media archive. ImageOrFile
 * prefers bytes the caller already holds and falls back to ReadModelFile; the two archive
 * functions serve readers that take a buffer or a path.
 */
#include "engine/files/ModelFileAccess.h"

#include <cstdio>
#include <cstdlib>

#include "log/TLogFile.h"
#include "engine/files/DataFiles.h"
#include "engine/archive/TMediaArchive.h"
#include "platform/PathResolver.h"

bool ReadModelFile(const char* path, std::vector<uint8_t>& out) {
    out.clear();
    FILE* f = path ? OpenDataFile(path, "rb") : nullptr;
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // The size is checked before the buffer grows, so an oversized file costs no allocation; a
    // failed ftell gives -1 and stops here too.
    ok = size >= 0 && static_cast<size_t>(size) <= kMaxDataFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = std::fread(out.data(), 1, out.size(), f) == out.size();
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

// The result points at data or at own, so whichever it is must outlive its use.
const std::vector<uint8_t>* ImageOrFile(const char* module, const char* path, const std::vector<uint8_t>* data,
                                        std::vector<uint8_t>& own) {
    if (data) return data;
    if (ReadModelFile(path, own)) return &own;
    g_Log.WriteLine("%s: cannot read %s", module, path ? path : "");
    return nullptr;
}

bool ExtractModelFile(const char* pathInArchive, std::vector<uint8_t>& out) {
    out.clear();
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!ExtractArchiveFile(&data, &size, pathInArchive, OwnMediaArchive(), "")) {
        g_Log.WriteLine("Archive: %s is not in the media archive", pathInArchive ? pathInArchive : "");
        return false;
    }
    out.assign(data, data + size);
    std::free(data);
    return true;
}

bool UseExtractedTempFile(const char* pathInArchive, const char* prefix,
                          const std::function<bool(const char* tempPath)>& use) {
    // Set only once the consumer runs, so a false result from use itself is not logged as a
    // missing entry.
    bool reached = false;
    const bool ok = ExtractToTempFile(OwnMediaArchive(), pathInArchive, prefix, [&](const char* tempPath) {
        reached = true;
        return use(tempPath);
    });
    if (!reached) g_Log.WriteLine("Archive: %s is not in the media archive", pathInArchive ? pathInArchive : "");
    return ok;
}
