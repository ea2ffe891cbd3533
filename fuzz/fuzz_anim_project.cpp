// Feeds arbitrary text to the graph editor's project reader; what it reads
// is written, and for well-formed UTF-8 input that text must read back as
// the same project (bytes that are no UTF-8 may read back otherwise: a lone
// lead byte swallows the quote after it; saving checks and refuses that).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "animeditor/TAnimGraphProject.h"

namespace {
bool WellFormedUtf8(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n;) {
        const uint8_t c = p[i];
        size_t len = 0;
        if (c < 0x80) len = 1;
        else if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c >= 0xE0 && c <= 0xEF) len = 3;
        else if (c >= 0xF0 && c <= 0xF4) len = 4;
        if (len == 0 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TAnimGraphProject project;
    std::string why;
    if (!project.Read(text, 0.5f, 0.5f, [&](const char*, const char* name) {
            TAnimSequence clip;
            (void)name;
            project.clips.push_back(clip);
        }, why))
        return 0;
    const std::string written = project.Write();
    TAnimGraphProject again;
    if (project.Write() != written) std::abort();
    if (WellFormedUtf8(data, size)) {
        if (!again.Read(written, 0.5f, 0.5f, nullptr, why)) std::abort();
        again.clips = project.clips;
        if (again.Write() != written) std::abort();
    }
    // The editing operations on whatever was read.
    if (!project.nodes.empty()) {
        project.AddLink(0, int(project.nodes.size()) - 1);
        project.RenameNode(0, "renamed");
        project.CopyNode(0);
        project.DeleteNode(0);
    }
    return 0;
}
