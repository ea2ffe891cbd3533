// Where the fuzz targets that need a real file keep it: in memory where the
// system offers a writable tmpfs, since rewriting a file on disk every run
// (each truncation frees its blocks) makes such a target many times slower.
#pragma once

#include <unistd.h>

#include <string>

inline std::string FuzzScratchTemplate(const char* stem) {
    const char* dir = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/" + stem + "-XXXXXX";
}
