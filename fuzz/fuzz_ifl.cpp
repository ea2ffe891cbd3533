// Feeds arbitrary bytes to the animated texture list reader: every record
// must have a terminated name within its field and a usable duration.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/render/IflList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto records = ParseIflList(reinterpret_cast<const char*>(data), size);
    if (records.size() > kMaxIflFrames) std::abort();
    for (const TIflRecord& r : records) {
        if (std::memchr(r.name, 0, sizeof(r.name)) == nullptr || r.name[0] == '\0') std::abort();
        if (!std::isfinite(r.duration) || r.duration < 0) std::abort();
    }
    return 0;
}
