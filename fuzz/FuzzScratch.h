// Where the fuzz targets that need a real file keep it: in memory where the
// system offers a writable tmpfs, since rewriting a file on disk every run
// (each truncation frees its blocks) makes such a target many times slower.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string FuzzScratchTemplate(const char* stem) {
    const char* dir = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/" + stem + "-XXXXXX";
}

// A folder of a target's own under the scratch place, made at first use and
// removed with what the target left in it when the process ends.
struct TFuzzScratchFolder {
    std::string path;
    explicit TFuzzScratchFolder(const char* stem) {
        std::string templ = FuzzScratchTemplate(stem);
        if (!mkdtemp(templ.data())) std::abort();
        path = templ;
    }
    ~TFuzzScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};
