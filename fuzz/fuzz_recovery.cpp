// The editors' state files: any bytes as a recovery copy (the header read
// and checked; a copy that reads formats back to the same bytes) and as a
// recent-files list (at most ten absolute paths, none empty or overlong).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/authoring/TRecentFiles.h"
#include "app/authoring/TRecoveryFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TRecoveryCopy copy;
    std::string why;
    if (TRecoveryFile::Parse(bytes, copy, why)) {
        if (TRecoveryFile::Format(copy) != bytes) std::abort();
        if (copy.documentPath.size() > TRecoveryFile::kMaxPath) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    const std::vector<std::string> recent = TRecentFiles::Parse(bytes);
    if (recent.size() > TRecentFiles::kMaxEntries) std::abort();
    for (const std::string& e : recent)
        if (e.empty() || e[0] != '/' || e.size() > TRecentFiles::kMaxLine || e.find('\n') != std::string::npos)
            std::abort();
    return 0;
}
