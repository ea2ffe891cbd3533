/*
 * Gives the rest of the saver one way to its data files, whether they lie packed in the program's
 * own archive or in a folder on disk. SaverDataPacked chooses the branch in the functions that
 * look up, read or lend a file, and disk paths are joined to one shared root. SetSaverDataRoot
 * stores that root unchecked; FindDataRoot is what checks and normalises a folder.
 */
#include "saver/SaverData.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "engine/archive/TArchiveIndex.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/files/DataFiles.h"
#include "engine/files/ModelFileAccess.h"
#include "platform/PathResolver.h"
#include "platform/TextUtil.h"

namespace {
std::string& Root() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static std::string root;
    return root;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The file on disk for a data path, through the engine's resolver.
std::string OnDisk(const char* path) { return ResolvePath((Root() + "/" + path).c_str()); }

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

const TMediaArchive& SaverArchive() { return OwnMediaArchive(); }

bool FindDataRoot(const std::string& dir, std::string& root, std::string& error) {
    std::error_code ec;
    const std::filesystem::path given = std::filesystem::absolute(dir.empty() ? "." : dir, ec);
    if (ec || !IsFolder(given.string())) {
        error = "no such folder: " + dir;
        return false;
    }
    if (IsFolder(ResolvePath((given / "Data").string().c_str()))) {
        root = given.lexically_normal().string();
    } else {
        std::filesystem::path folder = given.lexically_normal();
        // With a folder /x holding Data, both "/x" and "/x/Data/" give the root "/x". The trailing
        // slash leaves an empty last name, which parent_path removes before the comparison.
        if (!folder.has_filename()) folder = folder.parent_path();
        if (!EqualsNoCase(folder.filename().string().c_str(), "Data")) {
            error = dir + " holds no Data folder and is none";
            return false;
        }
        root = folder.parent_path().string();
    }
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return true;
}

void SetSaverDataRoot(const std::string& root) { Root() = root; }
const std::string& SaverDataRoot() { return Root(); }

bool SaverHasData() { return !SaverDataPacked() || SaverArchive().data != nullptr; }

bool SaverHasFile(const char* path) {
    if (!SaverDataPacked()) return IsFile(OnDisk(path));
    // Found in the table of contents rather than by unpacking what may be a large file.
    const TMediaArchive& archive = SaverArchive();
    return archive.index && archive.index->Find(path);
}

bool ReadSaverFile(const char* path, std::vector<uint8_t>& out) {
    // Cleared first, so a missing file never leaves older bytes behind.
    out.clear();
    if (!SaverDataPacked()) {
        const std::string file = OnDisk(path);
        return IsFile(file) && ReadModelFile(file.c_str(), out);
    }
    uint8_t* data = nullptr;
    size_t size = 0;
    const bool ok = ExtractArchiveFile(&data, &size, path, SaverArchive(), "");
    if (ok) out.assign(data, data + size);
    // The buffer is freed on failure too; free accepts the null it starts with.
    std::free(data);
    return ok;
}

bool UseSaverFile(const char* path, const char* tempPrefix, const std::function<bool(const char* diskPath)>& use) {
    // The callback gets a temporary copy here but the real file below, so it should only read it.
    if (SaverDataPacked()) return ExtractToTempFile(SaverArchive(), path, tempPrefix, use);
    const std::string file = OnDisk(path);
    return IsFile(file) && use(file.c_str());
}
