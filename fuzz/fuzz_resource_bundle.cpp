// The resource bundle at the end of a program under hostile input: the
// bytes as a whole file opened the way every packed saver opens itself.
// Every entry must lie inside the file, and a bundle written onto the file
// must keep its program part and read back as written.
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "platform/TResourceBundle.h"

namespace {
bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzScratchFolder folder("velmor-fuzz-bundle");
    const std::string in = folder.path + "/in";
    const std::string out = folder.path + "/out";
    if (!WriteFile(in, data, size)) return 0;

    TResourceBundle bundle;
    if (!bundle.Open(in)) {
        if (bundle.Error().empty() || !bundle.Entries().empty()) __builtin_trap();
        return 0;
    }
    if (bundle.ProgramSize() > size || bundle.Entries().size() > TResourceBundle::kMaxResources) __builtin_trap();
    for (const TResourceBundle::Entry& e : bundle.Entries()) {
        if (e.size > size - bundle.ProgramSize() || e.type.size() > TResourceBundle::kTypeLength) __builtin_trap();
        // The bytes are those of the file after its program part: reading
        // them all stays inside the mapping.
        if (e.size && !memmem(data + bundle.ProgramSize(), size - bundle.ProgramSize(), e.data, e.size))
            __builtin_trap();
        const TResourceBundle::Entry* found = bundle.Find(e.type.c_str(), e.id);
        if (!found || found->id != e.id) __builtin_trap();
    }

    // A new bundle replaces the old one and keeps the program part.
    const std::vector<uint8_t> resource(data, data + std::min<size_t>(size, 100));
    std::string error;
    if (!WriteBundledExecutable(in, out, {{"MEDIADATA", 455, resource}, {"ICON", 224, {}}}, error)) return 0;
    TResourceBundle written;
    if (!written.Open(out)) __builtin_trap();
    if (written.ProgramSize() != bundle.ProgramSize() || written.Entries().size() != 2) __builtin_trap();
    const TResourceBundle::Entry* media = written.Find("mediadata", 455);
    if (!media || std::vector<uint8_t>(media->data, media->data + media->size) != resource) __builtin_trap();
    const TResourceBundle::Entry* icon = written.Find("ICON", 224);
    if (!icon || icon->size != 0) __builtin_trap();
    FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) __builtin_trap();
    std::vector<uint8_t> program(size_t(written.ProgramSize()));
    const bool same = program.empty() || (std::fread(program.data(), 1, program.size(), f) == program.size() &&
                                          std::memcmp(program.data(), data, program.size()) == 0);
    std::fclose(f);
    if (!same) __builtin_trap();
    return 0;
}
