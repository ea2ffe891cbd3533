/*
 * Keeps a list of paths in memory and mirrors it in a text file. Load passes the file's bounded
 * text through Parse and drops what is not a regular file; Add changes the list and rewrites the
 * whole file. Add starts from the entries in memory, so without a Load before it the stored list
 * is replaced by the new path alone.
 */
#include "app/authoring/TRecentFiles.h"

#include <algorithm>
#include <filesystem>

#include "app/authoring/TStateFolder.h"
#include "log/TLogFile.h"

std::vector<std::string> TRecentFiles::Parse(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    // Only accepted lines count towards the limit; skipped ones do not use up a place.
    while (pos < text.size() && out.size() < kMaxEntries) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line.size() > kMaxLine || line[0] != '/') continue;
        if (line.find('\0') != std::string::npos || line.find('\r') != std::string::npos) continue;
        // The first of two equal lines stays, which keeps the newer position.
        if (std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
    }
    return out;
}

void TRecentFiles::Load() {
    entries.clear();
    const std::string folder = TStateFolder::Path();
    if (folder.empty()) return;
    const std::string path = folder + "/recent-" + kind;
    std::string text, why;
    if (!TStateFolder::ReadBounded(path, kMaxFileBytes, text, why)) {
        if (!why.empty()) g_Log.WriteLine("Recent files: %s; the list starts empty", why.c_str());
        return;
    }
    for (const std::string& e : Parse(text)) {
        // With the error code, a path that cannot be examined counts as gone instead of throwing.
        std::error_code ec;
        if (std::filesystem::is_regular_file(e, ec))
            entries.push_back(e);
        else
            g_Log.WriteLine("Recent files: %s is gone, dropped from the list", e.c_str());
    }
}

bool TRecentFiles::Add(const std::string& path, std::string& why) {
    if (path.empty() || path[0] != '/' || path.size() > kMaxLine || path.find('\n') != std::string::npos) {
        why = "not a path the list can keep";
        return false;
    }
    // Erasing first makes a known path move instead of appearing twice: adding B to A, B, C gives
    // B, A, C.
    entries.erase(std::remove(entries.begin(), entries.end(), path), entries.end());
    entries.insert(entries.begin(), path);
    if (entries.size() > kMaxEntries) entries.resize(kMaxEntries);
    // The list in memory has already changed here, so a failed write returns false yet leaves the
    // path in Entries().
    const std::string file = TStateFolder::FileIn(("recent-" + kind).c_str(), why);
    if (file.empty()) return false;
    std::string text;
    for (const std::string& e : entries) text += e + "\n";
    return TStateFolder::WritePrivate(file, text, why);
}
