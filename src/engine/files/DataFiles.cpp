/*
 * Carries out the data tree's operations on disk. DeleteTree resolves and checks the root, then
 * leaves the recursion to DeleteEntries. CopyIntoTree has StaysInsideTree check both joined paths
 * before it creates folders, then passes the resolved paths to CopyFileBytes. ExtractToTempFile
 * takes an archive entry through memory into a file that lasts as long as the consumer's call. The
 * setting buffer is the only state kept between calls.
 */
#include "engine/files/DataFiles.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "log/TLogFile.h"
#include "engine/files/DataPaths.h"
#include "engine/archive/TMediaArchive.h"
#include "platform/PathResolver.h"
#include "platform/ProfileFile.h"
#include "platform/TempFile.h"

namespace {

char g_SettingBuffer[kSettingBufferSize];

// Empties the folder but leaves it in place for the caller's rmdir, which needs it empty. A
// failure is remembered and the remaining entries are still tried.
bool DeleteEntries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool ok = true;
    while (dirent* e = readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        std::string path = folder + "/" + e->d_name;
        struct stat st;
        // lstat describes a link itself, so a link to a folder is unlinked below instead of being
        // entered.
        if (lstat(path.c_str(), &st) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // The call stands left of && so that it runs even when an earlier entry has failed.
            ok = DeleteEntries(path) && ok;
            ok = rmdir(path.c_str()) == 0 && ok;
        } else {
            ok = unlink(path.c_str()) == 0 && ok;
        }
    }
    closedir(dir);
    return ok;
}

bool CopyFileBytes(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    if (!out) {
        std::fclose(in);
        return false;
    }
    char chunk[1 << 16];
    size_t n;
    bool ok = true;
    while (ok && (n = std::fread(chunk, 1, sizeof chunk, in)) > 0) ok = std::fwrite(chunk, 1, n, out) == n;
    // fread returns 0 both at the end and on an error; ferror tells them apart.
    ok = !std::ferror(in) && ok;
    std::fclose(in);
    // fclose writes out what is still buffered, so a full disk may show only here.
    ok = std::fclose(out) == 0 && ok;
    return ok;
}

}  // namespace

const char* ReadSetting(const char* file, const char* defaultValue, const char* section, const char* key) {
    GetPrivateProfileStringA(section, key, defaultValue, g_SettingBuffer, sizeof g_SettingBuffer, file);
    return g_SettingBuffer;
}

bool DeleteTree(const char* folder) {
    std::string root = ResolvePath(folder);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // Compared after the trailing slashes are gone, so "../" is caught as "..".
    if (root.empty() || root == "/" || root == "." || root == "..") {
        g_Log.WriteLine("DeleteTree: refusing to delete '%s'", folder ? folder : "");
        return false;
    }
    struct stat st;
    if (lstat(root.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode)) return unlink(root.c_str()) == 0;  // a link to a folder goes, its target stays
    bool ok = DeleteEntries(root);
    return rmdir(root.c_str()) == 0 && ok;
}

// Walks the path component by component and refuses one that is exactly two dots: "a\..\b" fails,
// "a/..b" passes. An empty path passes too.
bool StaysInsideTree(const char* path) {
    if (!path || IsPathSeparator(path[0])) return false;
    const char* p = path;
    while (*p) {
        size_t n = 0;
        while (p[n] && !IsPathSeparator(p[n])) ++n;
        if (n == 2 && p[0] == '.' && p[1] == '.') return false;
        p += n;
        if (*p) ++p;
    }
    return true;
}

bool CopyIntoTree(const char* name, const char* fromFolder, const char* toName, const char* toFolder) {
    std::string from = std::string(fromFolder) + name;
    std::string to = std::string(toFolder) + toName;
    // The joined paths are tested, since a folder and a name can form a ".." or a leading
    // separator only together.
    if (!StaysInsideTree(from.c_str()) || !StaysInsideTree(to.c_str())) {
        g_Log.WriteLine("CopyIntoTree: refused a path outside the tree: %s -> %s", from.c_str(), to.c_str());
        return false;
    }
    char base[kTreePathSize];
    if (!getcwd(base, sizeof base)) return false;

    // The target through the resolver, so folders (and a file) that exist in
    // another letter case are reused instead of growing a second tree beside
    // them; then every folder level still missing, one at a time.
    const std::string prefix = std::string(base) + "/";
    const std::string target = ResolvePath((prefix + to).c_str());
    // Starts past the current folder, which already exists. With base "/home/u" and target
    // "/home/u/Data/Meshes/a.x", the loop makes "/home/u/Data" and then "/home/u/Data/Meshes". The
    // mkdir results are ignored because existing levels fail harmlessly, and a level that is
    // really missing makes the copy fail.
    const size_t first = target.compare(0, prefix.size(), prefix) == 0 ? prefix.size() : 1;
    for (size_t at = first; (at = target.find('/', at)) != std::string::npos; ++at)
        mkdir(target.substr(0, at).c_str(), 0755);

    std::string source = ResolvePath((std::string(base) + "/" + from).c_str());
    return CopyFileBytes(source, target);
}

bool ExtractToTempFile(const TMediaArchive& archive, const char* pathInArchive, const char* prefix,
                       const std::function<bool(const char* tempPath)>& consumer) {
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!ExtractArchiveFile(&data, &size, pathInArchive, archive, "")) return false;
    TTempFile temp;
    // Closed before the consumer opens it by path, so nothing is left in a write buffer.
    bool written = temp.Create(prefix) && temp.Write(data, size) && temp.Close();
    std::free(data);
    if (!written) {
        g_Log.WriteLine("Cannot write a temporary file for %s in %s", pathInArchive, TempFolder().c_str());
        return false;
    }
    return consumer(temp.Path().c_str());  // the file goes with temp
}
