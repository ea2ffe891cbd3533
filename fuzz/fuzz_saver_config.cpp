// Feeds arbitrary bytes to the screensaver's outside inputs: as a command
// line, and as a per-user settings store file read into the settings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/TRegistryStore.h"
#include "saver/SaverCommandLine.h"
#include "saver/TSaverSettings.h"

namespace {
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char templ[] = "/tmp/velmor-fuzz-saver-XXXXXX";
        if (!mkdtemp(templ)) std::abort();
        path = templ;
    }
    ~ScratchFolder() {
        unlink((path + "/" + TRegistryKey::KeyFileName("K")).c_str());
        rmdir(path.c_str());
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFolder folder;
    std::string text(reinterpret_cast<const char*>(data), size);
    TSaverCommand cmd = ParseSaverCommandLine(text.c_str());
    if (cmd.mode < Configure || cmd.mode > ChangePassword) std::abort();

    FILE* f = std::fopen((folder.path + "/" + TRegistryKey::KeyFileName("K")).c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    TRegistryKey key;
    if (key.Open("K", folder.path)) {
        TSaverSettings s;
        ReadRegistrySettings(key, s);
        if (s.gamma < 0 || s.gamma > 255) std::abort();
    }
    return 0;
}
