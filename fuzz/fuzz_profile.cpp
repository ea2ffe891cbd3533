// Profile reader under hostile input: lookups, section and key lists, and
// small output buffers.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/ProfileFile.h"

// Pairs each section with each key, null and empty ones included, at five buffer limits, and traps
// when a nonzero limit is not above the returned length.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    char out[64];
    const char* sections[] = {"Video", "saver", "", nullptr};
    const char* keys[] = {"Width", "title", "", nullptr};
    for (const char* section : sections)
        for (const char* key : keys)
            for (uint32_t limit : {0u, 1u, 2u, 7u, uint32_t(sizeof out)}) {
                std::memset(out, 0x55, sizeof out);
                uint32_t n = ReadProfileString(text, size, section, key, "default", out, limit);
                // A limit of 0 leaves no room even for a terminator, so the length is not checked
                // there.
                if (limit && n >= limit) __builtin_trap();
            }
    return 0;
}
