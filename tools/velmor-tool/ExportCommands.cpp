// velmor-tool export: a scene of a project turned into a screensaver
// program without a window: the scene is loaded offscreen as the editor
// loads it, then exported with the project's export settings file.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "ToolCommands.h"
#include "log/TLogFile.h"
#include "audio/TSoundManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "export/SceneFileList.h"
#include "export/TSaverExport.h"
#include "nodes/BuiltinTypes.h"
#include "platform/MessageBox.h"
#include "platform/PathResolver.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"

namespace {
// Loads a scene with the engine's global device, textures, shaders and buffers in an offscreen
// window, collects the files it uses, and passes that list to a TSaverExport. ExportCommand reads
// the options into a TExportOptions, and Export does the rest in a fixed order: paths made
// absolute, the project folder entered, the scene loaded and listed, the engine taken down, the
// old folder restored, and only then the export. The engine is needed just for the list; the
// export runs without it.
const char kUsage[] =
    "usage: velmor-tool export SCENE --settings FILE [--out DIR] [--saver PROGRAM] [--stored]\n"
    "       velmor-tool export SCENE --unpacked\n"
    "  SCENE lies in a project's Data folder (Data/Scenes/name.xml); the project is the\n"
    "  folder holding that Data folder. The scene is loaded offscreen and every file it\n"
    "  uses, with the saver's pictures, settings and texts the settings FILE names, is\n"
    "  packed into one archive inside a copy of the saver program, written to the\n"
    "  settings file's OutDirectory (or DIR), which is emptied first. PROGRAM is the\n"
    "  saver to copy (by default the project's Data/Bin/Saver.scr or velmor-saver\n"
    "  beside this tool); --stored packs without compression.\n"
    "  --unpacked copies the scene's files into the project's Out folder instead.\n"
    "  Exit code 1 when a file is missing (each named on standard error) or the\n"
    "  export is refused.\n";

// The folder holding the nearest "Data" folder above the scene; empty when none.
std::string ProjectOf(const std::filesystem::path& scene) {
    // Climbs from the scene's folder and stops at the nearest match, in any letter case:
    // /work/demo/Data/Scenes/a.xml gives /work/demo. The path must be absolute, or the climb would
    // end where the relative part does.
    for (std::filesystem::path p = scene.parent_path(); !p.empty() && p != p.root_path(); p = p.parent_path()) {
        std::string name = p.filename().string();
        // tolower is undefined for negative values, which a plain char can hold in names beyond
        // ASCII, hence the cast.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        if (name == "data") return p.parent_path().string();
    }
    return "";
}

// Empty strings mean that the option was not given.
struct TExportOptions {
    std::string scene, settings, out, saver;
    bool stored = false, unpacked = false;
};

int Export(const TExportOptions& o) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Every path from the command line is made absolute before the change of folder below;
    // afterwards a relative one would be looked up in the project instead of where the user
    // stands.
    const fs::path scene = fs::absolute(o.scene, ec);
    if (ec || !fs::is_regular_file(scene, ec)) return ToolError("%s: no such scene file", o.scene.c_str());
    const std::string project = ProjectOf(scene);
    if (project.empty()) return ToolError("%s: not inside a project's Data folder", o.scene.c_str());
    TSaverExport exporter(project);
    exporter.sceneFile = scene.string();
    exporter.compress = !o.stored;
    // The editor's own files (icon meshes, shaders) come from beside the
    // programs where the project lacks them, as in the editor.
    exporter.fallbackRoot = InstalledDataRoot("Data/Editor");
    if (!exporter.fallbackRoot.empty())
        SetFallbackDataRoot(exporter.fallbackRoot, {"Data/Editor/", "Data/GUI/", "Data/Shaders/"});
    if (!o.saver.empty()) exporter.saverProgram = fs::absolute(o.saver, ec).string();
    // An empty path stays empty, so that the exporter can still tell "not given" from a folder.
    const std::string settings = o.settings.empty() ? "" : fs::absolute(o.settings, ec).string();
    const std::string out = o.out.empty() ? "" : fs::absolute(o.out, ec).string();

    // The engine reads its files from the project folder.
    const fs::path previous = fs::current_path(ec);
    if (chdir(project.c_str()) != 0) return ToolError("%s: cannot enter %s", o.scene.c_str(), project.c_str());
    // The last argument 0 keeps a driver the user has already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    g_Log.SetEnabled(false);
    std::set<std::string> said;
    // Message boxes become lines on standard error, as nobody is there to close one. The set lets
    // each different line through once, so a complaint repeated for many nodes is not printed
    // again.
    MessageBoxHandler previousBoxes = SetMessageBoxHandler([&said](const char* text, const char* caption, MessageBoxIcon) {
        const std::string line = std::string(caption ? caption : "") + " " + (text ? text : "");
        if (said.insert(line).second) std::fprintf(stderr, "velmor-tool: %s\n", line.c_str());
    });
    auto window = PlatformWindow::Create("velmor-tool", 0, 0, 64, 64, PlatformWindow::kCaption, nullptr);
    if (!window || g_Device.CreateDirect3D() != D3D_OK) return ToolError("no graphics device to load the scene with");
    g_Device.Windowed = 1;
    g_Device.KeepWindowGeometry = true;
    // The device must stand before the textures, shaders and buffers are set up, and all of them
    // before the scene loads.
    if (g_Device.CreateDevice(window.get()) != 0) return ToolError("no graphics device to load the scene with");
    g_Textures.Init(D3DFMT_X8R8G8B8, window.get());
    g_Shaders.LoadAll(window.get());
    g_Buffers.Init(window.get());
    // No sound output: the sound manager lists the files it is asked for
    // all the same.
    RegisterBuiltinTypes();
    g_Scene.Reset();
    const bool loaded = g_Scene.LoadScene(scene.c_str()) == 0;
    // Must come before ClearScene and ReleaseAll, while the loaded scene is still there to be
    // listed. A failed load is only remembered here, so that it goes through the same clean-up.
    exporter.sceneFiles = CollectSceneFiles();
    // Taken down from the users to what they use: scene, textures, device, then the window the
    // device was made for.
    g_Scene.ClearScene();
    g_Textures.ReleaseAll();
    g_Device.Release();
    window.reset();
    SetMessageBoxHandler(previousBoxes);
    fs::current_path(previous, ec);
    if (!loaded) return ToolError("%s: not a readable scene file", o.scene.c_str());

    // ExportData takes neither settings nor output folder; the check in ExportCommand has already
    // refused --settings together with --unpacked.
    const TExportReport r = o.unpacked ? exporter.ExportData() : exporter.ExportSaver(settings, out);
    if (!r.ok) return ToolError("%s", r.error.c_str());
    if (!r.program.empty())
        std::printf("wrote %s (archive of %zu files, %llu bytes)\n", r.program.c_str(), r.archiveEntries,
                    (unsigned long long)r.archiveSize);
    // The program has had its own line with the archive's size, so it is passed over here.
    for (const std::string& f : r.written)
        if (f != r.program) std::printf("wrote %s\n", f.c_str());
    // Standard output may be buffered; flushing keeps these lines ahead of the errors when both go
    // to one place.
    std::fflush(stdout);
    // Only the printing is wanted here; the exit code comes from the summary below. Missing files
    // do not undo what was written.
    for (const std::string& m : r.missing) ToolError("missing: %s", m.c_str());
    if (!r.missing.empty())
        return ToolError("%zu file%s could not be shipped", r.missing.size(), r.missing.size() == 1 ? "" : "s");
    return 0;
}
}  // namespace

int ExportCommand(int argc, char** argv) {
    TExportOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next word and moves i past it, so that the loop does not read the value as the
        // scene. Returns false, leaving the option as it was, when no word is left.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (IsHelpFlag(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--settings" || a == "--out" || a == "--saver") {
            if (!value(a == "--settings" ? o.settings : a == "--out" ? o.out : o.saver))
                return ToolError("export: %s needs a value", a.c_str());
        } else if (a == "--stored") {
            o.stored = true;
        } else if (a == "--unpacked") {
            o.unpacked = true;
        } else if (!o.scene.empty()) {
            return ToolError("export: one SCENE only (try velmor-tool export --help)");
        } else {
            o.scene = a;
        }
    }
    // Exactly one of --settings and --unpacked must be given: with both, false != true, and with
    // neither, true != false, so each ends in the usage text and code 2.
    if (o.scene.empty() || (o.settings.empty() != o.unpacked)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Export(o);
}
