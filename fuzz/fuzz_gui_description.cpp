// Dialog and panel description reader under hostile input: the file
// reader with a small size limit (so oversized inputs are refused whole,
// with the reason), both file kinds, then the widget tree it built is laid
// out, routed a press and drawn (without a device nothing reaches the GPU)
// and destroyed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FuzzScratch.h"
#include "gui/GUI_Manager.h"
#include "gui/GuiDescription.h"
#include "gui/GuiTextFile.h"

namespace {
constexpr size_t kFileLimit = 8192;

void ReadAsFile(const uint8_t* data, size_t size) {
    static struct Scratch {
        std::string path = FuzzScratchTemplate("velmor-fuzz-guidesc");
        Scratch() {
            const int fd = mkstemp(path.data());
            if (fd >= 0) close(fd);
        }
        ~Scratch() { unlink(path.c_str()); }
    } scratch;
    FILE* f = std::fopen(scratch.path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    std::string out, why;
    const bool read = ReadGuiTextFile(scratch.path.c_str(), out, &why, kFileLimit);
    if (read != (size <= kFileLimit)) __builtin_trap();
    if (read && (out.size() != size || std::memcmp(out.data(), data, size) != 0)) __builtin_trap();
    if (!read && (!out.empty() || why.find("larger than") == std::string::npos)) __builtin_trap();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    ReadAsFile(data, size);
    for (bool panels : {false, true}) {
        GuiDescription reader(g_GUI);
        reader.loadPictures = false;
        reader.Read(text, size, panels, &g_GUI);
        if (reader.widgets > GuiDescription::kMaxWidgets + 1) __builtin_trap();
        if (reader.problems.size() > GuiDescription::kMaxProblems || reader.problems.size() > reader.problemCount)
            __builtin_trap();
        for (const TGuiIdUse& id : reader.ids)
            if (id.id.size() > GuiDescription::kIdLimit) __builtin_trap();
        for (int i = 0; i < g_GUI.Base_Widget::GetChildCount(); ++i) g_GUI.GetChild(i)->Show();
        g_GUI.OnMouseMove(0.5f, 0.5f);
        g_GUI.OnLButtonDown(0.5f, 0.5f);
        g_GUI.OnLButtonUp(0.5f, 0.5f);
        g_GUI.Render(g_GUI.Skin());
        g_GUI.DestroyChildren();
        g_GUI.SetModalChild(nullptr);
    }
    return 0;
}
