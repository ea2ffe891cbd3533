// Feeds arbitrary text to the graph editor's project reader; what it reads
// is written and, when that reads again (a text ending in a lone UTF-8 lead
// byte does not, and saving refuses it), must give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "animeditor/TAnimGraphProject.h"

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
    if (!again.Read(written, 0.5f, 0.5f, nullptr, why)) return 0;
    again.clips = project.clips;
    if (again.Write() != written) std::abort();
    // The editing operations on whatever was read.
    if (!project.nodes.empty()) {
        project.AddLink(0, int(project.nodes.size()) - 1);
        project.RenameNode(0, "renamed");
        project.CopyNode(0);
        project.DeleteNode(0);
    }
    return 0;
}
