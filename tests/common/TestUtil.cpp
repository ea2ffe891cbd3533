#include "common/TestUtil.h"

#include <dlfcn.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "velmor-test-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path = templ;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
    std::error_code ec;
    std::filesystem::current_path(previous, ec);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteWholeFile(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::filesystem::path SharedTestData(const std::string& sub) {
    std::filesystem::path p = std::filesystem::path(VELMOR_SHARED_DIR) / "testdata" / sub;
    std::error_code ec;
    if (!std::filesystem::exists(p, ec)) return {};
    return p;
}

// Mesa unloads its software GL driver (and SDL its EGL library) when the
// last display goes away;
// allocations it leaves behind then lose their module name and no
// suppression can match them. Pinning the driver keeps their names, so
// tests/lsan.supp applies.
void PinSoftwareGlDriver() {
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
        if (std::filesystem::exists(path)) dlopen(path, RTLD_NOW | RTLD_NODELETE);
    for (const char* name : {"libEGL.so.1", "libEGL_mesa.so.0", "libgbm.so.1"}) dlopen(name, RTLD_NOW | RTLD_NODELETE);
}
