// Case-insensitive lookup, one folder listing per component that is not
// found as written. Where several entries differ only in case, the first in
// byte order wins, so the choice does not depend on the folder's order.
#include "platform/PathResolver.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// An entry of folder equal to name without regard to case, or empty.
std::string FindNoCase(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return {};
    std::string best;
    while (dirent* e = readdir(dir)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string ResolvePath(const char* path) {
    if (!path) return {};
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    if (p.empty() || Exists(p)) return p;

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find('/', start);
        if (end == std::string::npos) end = p.size();
        parts.push_back(p.substr(start, end - start));
        start = end + 1;
    }
    // parts[0] is empty for an absolute path; empty parts elsewhere are doubled separators.
    std::string result = p[0] == '/' ? "/" : "";
    bool searching = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        if (part.empty()) continue;
        std::string folder = result;
        std::string candidate = result + part;
        if (searching && part != "." && part != ".." && !Exists(candidate)) {
            std::string found = FindNoCase(folder, part);
            if (found.empty())
                searching = false;  // the rest cannot exist; keep it as written
            else
                candidate = result + found;
        }
        result = candidate;
        if (i + 1 < parts.size()) result += '/';
    }
    return result;
}

FILE* OpenDataFile(const char* path, const char* mode) {
    std::string resolved = ResolvePath(path);
    if (resolved.empty()) return nullptr;
    return std::fopen(resolved.c_str(), mode);
}
