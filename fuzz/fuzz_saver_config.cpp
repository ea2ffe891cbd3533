// Feeds arbitrary bytes to the screensaver's outside inputs: as a command
// line, as the program's arguments, and as a per-user settings store file read into the settings.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzScratch.h"
#include "platform/TRegistryStore.h"
#include "saver/SaverCommandLine.h"
#include "saver/TSaverSettings.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzScratchFolder folder("velmor-fuzz-saver");
    std::string text(reinterpret_cast<const char*>(data), size);
    TSaverCommand cmd = ParseSaverCommandLine(text.c_str());
    if (cmd.mode < Configure || cmd.mode > ChangePassword) std::abort();

    // The same bytes as a program's arguments, split at blanks.
    std::vector<std::string> words = {"saver"};
    for (char c : text) {
        if (c == ' ' || c == '\0') {
            if (!words.back().empty()) words.emplace_back();
        } else {
            words.back() += c;
        }
    }
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    TSaverCommand own = ParseSaverArguments(int(words.size()), argv.data(), nullptr);
    if (own.action == TSaverCommand::kRun) {
        if (own.seconds < 0 || own.seconds > 3600 || (!own.captureFolder.empty() && !own.unattended)) std::abort();
        if (own.width != 0 && (own.width < kMinVideoSize || own.width > kMaxVideoSize)) std::abort();
        if (own.mode < Configure || own.mode > ChangePassword) std::abort();
    } else if (own.action == TSaverCommand::kError && own.error.empty()) {
        std::abort();
    }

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
