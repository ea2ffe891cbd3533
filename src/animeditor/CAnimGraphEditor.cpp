#include "animeditor/CAnimGraphEditor.h"

#include <cstdio>
#include <cstring>

#include "app/authoring/TRecentFiles.h"
#include "engine/render/TRenderDevice.h"

namespace {
constexpr uint32_t kCanvas = 0xFF303848;
}

void CAnimGraphEditor::SetupRenderStates() {
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
}

void CAnimGraphEditor::RenderFrame() {
    g_Device.Clear(D3DCLEAR_TARGET, kCanvas, 1.0f, 0);
    g_Device.BeginScene();
    // The canvas, its nodes and links, and the GUI are drawn here once they join.
    g_Device.EndScene();
    PresentFrame();
}

const char* CAnimGraphEditor::AppOptionsHelp() const {
    return "  --recent           list the recent graphs, newest first, and end\n";
}

int CAnimGraphEditor::TakeAppOption(int, char** argv, int& i, std::string&) {
    if (std::strcmp(argv[i], "--recent") != 0) return 0;
    TRecentFiles recent("graphs");
    recent.Load();
    for (const std::string& e : recent.Entries()) std::printf("%s\n", e.c_str());
    if (recent.Entries().empty()) std::printf("no recent graphs\n");
    return 2;
}
