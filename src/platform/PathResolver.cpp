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

struct Fallback {
    std::string root;
    std::vector<std::string> prefixes;
};

Fallback& TheFallback() {
    static Fallback f;
    return f;
}

std::string ResolveHere(std::string p);

// The fallback tree's file for a path missing here; empty when none.
std::string FromFallback(const std::string& p) {
    const Fallback& f = TheFallback();
    if (f.root.empty() || p.empty() || p[0] == '/') return {};
    std::string rel;
    for (char c : p)
        if (c != '/' || rel.empty() || rel.back() != '/') rel += c;  // "Data//GUI" is "Data/GUI"
    while (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
    if (rel.find("../") != std::string::npos) return {};
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    for (std::string prefix : f.prefixes) {
        while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
        // The folder itself, or a path inside it.
        if (rel.size() < prefix.size() || strncasecmp(rel.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
        if (rel.size() > prefix.size() && rel[prefix.size()] != '/') continue;
        const std::string there = ResolveHere(f.root + "/" + rel);
        return Exists(there) ? there : std::string();
    }
    return {};
}
}  // namespace

void SetFallbackDataRoot(const std::string& root, const std::vector<std::string>& prefixes) {
    TheFallback() = {root, prefixes};
}

std::string ResolvePath(const char* path) {
    if (!path) return {};
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    std::string here = ResolveHere(p);
    if (!here.empty() && !Exists(here)) {
        std::string there = FromFallback(p);
        if (!there.empty()) return there;
    }
    return here;
}

namespace {
std::string ResolveHere(std::string p) {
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
}  // namespace

FILE* OpenDataFile(const char* path, const char* mode) {
    std::string resolved = ResolvePath(path);
    if (resolved.empty()) return nullptr;
    return std::fopen(resolved.c_str(), mode);
}
