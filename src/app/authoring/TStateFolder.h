// Where the editors keep what outlives a run but is no document: recovery
// copies and the recent-files lists, in a "velmor" folder under
// $XDG_STATE_HOME (an absolute path; else ~/.local/state). The folder is
// made private (0700) and every file written there is private (0600),
// written beside its place, read back and only then renamed into it.
// Depends on POSIX files only.
#pragma once

#include <cstddef>
#include <string>

class TStateFolder {
public:
    // The folder (not made); empty when neither $XDG_STATE_HOME nor $HOME
    // names an absolute folder.
    static std::string Path();
    // Path() + "/" + name, the folder made when missing; empty with a reason.
    static std::string FileIn(const char* name, std::string& why);
    // The bytes as the whole file, privately; false with a one-line reason.
    static bool WritePrivate(const std::string& path, const std::string& bytes, std::string& why);
    // The whole file when it is a regular file of at most maxBytes; false
    // with a reason (a missing file: false, why empty).
    static bool ReadBounded(const std::string& path, size_t maxBytes, std::string& bytes, std::string& why);
};
