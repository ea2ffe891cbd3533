/*
 * Handles the "--data" option and the folder change first, then starts the GUI and draws its
 * pointer. TakeDataOption checks the folder and remembers it; the working folder changes in
 * EnterProjectFolder, which also registers the program's folder as the fallback for the editor's
 * own data. StartGui names its pictures by relative path, so both steps belong before it.
 * DrawPointer uses the quad and textures that StartGui made.
 */
#include "app/TEditorShell.h"

#include <cstring>
#include <filesystem>

#include "engine/font/TBitmapFont.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "gui/GUI_Manager.h"
#include "platform/GfxDevice.h"
#include "platform/PathResolver.h"

namespace {
constexpr const char* kGuiFolder = "Data/GUI/";
}

const char* TEditorShell::DataOptionHelp() {
    return "  --data DIR         edit the project in DIR (the folder holding Data, or Data\n"
           "                     itself); the current folder when not given\n";
}

int TEditorShell::TakeDataOption(int argc, char** argv, int& i, std::string& error) {
    if (std::strcmp(argv[i], "--data") != 0) return 0;
    if (i + 1 >= argc || !*argv[i + 1]) {
        error = "--data needs a folder";
        return -1;
    }
    const std::filesystem::path dir = argv[++i];
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "--data: " + dir.string() + " is not a folder";
        return -1;
    }
    // A Data folder inside dir is looked for first, so "/p" stays "/p". Naming Data itself gives
    // its parent: "Data" in the working folder "/w" becomes "/w/Data", then "/w". Without the
    // absolute path that parent would be empty, which EnterProjectFolder reads as no folder given.
    if (std::filesystem::is_directory(dir / "Data", ec))
        projectFolder = dir.string();
    else if (dir.filename() == "Data" || (dir.filename().empty() && dir.parent_path().filename() == "Data"))
        projectFolder = std::filesystem::absolute(dir, ec).parent_path().string();
    else {
        error = "--data: " + dir.string() + " holds no Data folder (velmor-tool new-project DIR makes a project)";
        return -1;
    }
    return 1;
}

bool TEditorShell::EnterProjectFolder(std::string& error) {
    std::error_code ec;
    if (!projectFolder.empty()) {
        std::filesystem::current_path(projectFolder, ec);
        if (ec) {
            error = "cannot open the project folder " + projectFolder + ": " + ec.message();
            return false;
        }
    }
    // The build (and an installation) puts the editor's own Data tree beside the program.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // A failed lookup is no error: programFolder stays empty and no fallback is set.
    if (!ec) {
        programFolder = program.parent_path().string();
        SetFallbackDataRoot(programFolder, {"Data/Editor/", "Data/GUI/", "Data/Shaders/"});
    }
    return true;
}

void TEditorShell::StartGui(const char* dialogFile) {
    g_GUI.InitGUI();
    g_GUI.LoadDialogs(dialogFile);
    g_GUI.ShowWidget("IDD_ControlPanel", true);
    g_GUI.ShowWidget("IDD_NODEED", true);
    g_Buffers.CreateVertexBuffer(cursorQuad, VF_Screen, TBufferPool::kQuadVertices);
    TFontParams font;
    g_Font.Init(font);
    g_Font.LoadTexture();
    cursorPicture = g_Textures.Load("Cur.BMP", kGuiFolder, true);
    cursorMask = g_Textures.Load("Cur_alpha.BMP", kGuiFolder, true);
}

void TEditorShell::DrawPointer(float nx, float ny) {
    GfxDevice* d = g_Device.GetDevice();
    // The quad is -1 until StartGui has run.
    if (!d || cursorQuad < 0) return;
    g_Buffers.WriteScreenQuad(cursorQuad, nx - 0.005f, ny, 0.03f, 0.04f, 0xFFFFFFFF, 0, 0, 1, 1, 0.0f);
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Buffers.Bind(0, cursorQuad);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    // Clamped: a wrapping lookup would bleed the arrow's left edge into the right one.
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    // The mask pass multiplies the picture on screen by one minus the mask: white cuts to black,
    // black leaves it alone. The second pass adds the cursor's colours into that hole, so the
    // order matters.
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    g_Textures.Bind(0, cursorMask);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Textures.Bind(0, cursorPicture);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // Back to wrapping, or later draws on this sampler would inherit the clamp.
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}
