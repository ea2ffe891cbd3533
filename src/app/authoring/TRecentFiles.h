// An editor's recent files: the last ten documents opened or saved, newest
// first, kept in the state folder (TStateFolder) as "recent-KIND", one
// absolute path a line. Reading is bounded (the file, each line, the count);
// a line that is no absolute path is passed over, and an entry naming a
// file that no longer exists is dropped with one log line.
// Depends on the state folder and the log.
#pragma once

#include <string>
#include <vector>

class TRecentFiles {
public:
    static constexpr size_t kMaxEntries = 10;
    static constexpr size_t kMaxFileBytes = 64 * 1024;
    static constexpr size_t kMaxLine = 4096;

    explicit TRecentFiles(const char* kind) : kind(kind) {}

    // The list from the state folder (an empty list when there is none).
    void Load();
    // The path to the front (written at once); false with a reason when the
    // list cannot be written.
    bool Add(const std::string& path, std::string& why);
    const std::vector<std::string>& Entries() const { return entries; }

    // The entries of a list file's text, checked (the missing files kept:
    // Load drops them).
    static std::vector<std::string> Parse(const std::string& text);

private:
    std::string kind;
    std::vector<std::string> entries;
};
