// Feeds arbitrary bytes to the scene reader as a scene file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "nodes/BuiltinTypes.h"
#include "scene/TScene.h"

namespace {
// The reader takes a path: one scratch file for the whole run, removed at exit.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        std::string templ = FuzzScratchTemplate("velmor-fuzz-scene");
        int fd = mkstemp(templ.data());
        if (fd < 0) std::abort();
        close(fd);
        path = templ;
    }
    ~ScratchFile() { unlink(path.c_str()); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScratchFile scratch;
    static const bool registered = (RegisterBuiltinTypes(), true);
    (void)registered;
    const std::string& path = scratch.path;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    TScene scene;
    scene.Reset();
    scene.LoadScene(path.c_str());
    scene.ClearScene();
    return 0;
}
