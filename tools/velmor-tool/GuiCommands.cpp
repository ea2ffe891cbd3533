// velmor-tool gui: render one dialog of a description file to a PNG
// offscreen, and check a description file's grammar and IDs.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "log/TLogFile.h"
#include "engine/TInputDevices.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "gui/GUI_Manager.h"
#include "gui/GuiDescription.h"
#include "gui/GuiTextFile.h"
#include "gui/widgets/GUI_ListBox.h"
#include "gui/widgets/GUI_TabControl.h"
#include "gui/widgets/GUI_TreeList.h"
#include "platform/GfxDevice.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformWindow.h"

namespace {
// Serves two commands over description files, both building widgets under the global g_GUI.
// GuiCommand sorts the arguments and picks one. GuiCheck only reads the file and counts faults,
// with no window or device; GuiRender sets up an offscreen device, loads the file, shows one
// dialog and writes the picture as a PNG. Both destroy the widgets they made before returning from
// a completed run, and the render does so before it releases textures and device.
const char* const kUsage =
    "usage: velmor-tool gui render FILE --dialog ID --out PNG [--size WxH] [--data DIR] [--sample]\n"
    "       velmor-tool gui check FILE\n"
    "  render  draws one dialog (or panel) of a description file offscreen with the skin and\n"
    "          font of the Data tree (DIR holds Data; by default the folder above FILE's Data)\n"
    "          into a PNG file, at 1024 x 768 unless --size says otherwise; --sample fills empty\n"
    "          lists, combo boxes, trees and tab controls with sample entries\n"
    "  check   lists every grammar fault with its line, every ID used twice and what is not\n"
    "          created; exit code 1 when there is any\n";

// The folder holding FILE's "Data" folder, or "" when FILE is not below one.
std::string DataRootOf(const std::string& file) {
    // Made absolute first, so that a bare file name also has folders to climb. The nearest Data
    // wins, matched in this exact spelling: /p/Data/GUI/a.txt gives /p.
    std::filesystem::path p = std::filesystem::absolute(file).parent_path();
    for (; !p.empty() && p != p.root_path(); p = p.parent_path())
        if (p.filename() == "Data") return p.parent_path().string();
    return "";
}

// The first token alone decides between panels and dialogs; a file without tokens counts as
// dialogs.
bool IsPanelFile(const std::string& text) {
    TGuiTokens t(text.data(), text.size());
    std::string first;
    return t.Next(first) && first == "RolloutCollector";
}

int GuiCheck(const char* file) {
    std::string text, why;
    g_Log.SetEnabled(false);
    if (!ReadGuiTextFile(file, text, &why)) return ToolError("%s: %s", file, why.c_str());
    GuiDescription reader(g_GUI);
    // No graphics device exists in this command, so pictures must not be loaded.
    reader.loadPictures = false;
    const int blocks = reader.Read(text.data(), text.size(), IsPanelFile(text), &g_GUI);
    // Every fault counts, also those past the listed ones.
    size_t faults = reader.problemCount;
    for (const TGuiProblem& p : reader.problems) std::printf("%s:%d: %s\n", file, p.line, p.message.c_str());
    // The reader counts all faults but may keep fewer messages: with a count of 120 and 100 kept,
    // this line says 20 more.
    if (reader.problemCount > reader.problems.size())
        std::printf("%s: %zu more faults not listed\n", file, reader.problemCount - reader.problems.size());
    std::map<std::string, int> seen;
    for (const TGuiIdUse& use : reader.ids) {
        // Widgets without an ID cannot clash.
        if (use.id.empty()) continue;
        // emplace leaves an existing entry alone, so each repeat is reported against the first
        // use. An ID used three times adds two faults.
        auto [at, fresh] = seen.emplace(use.id, use.line);
        if (!fresh) {
            std::printf("%s:%d: ID \"%s\" used twice (first on line %d)\n", file, use.line, use.id.c_str(), at->second);
            ++faults;
        }
    }
    const std::string lost = reader.notCreated ? ", " + std::to_string(reader.notCreated) + " not created" : "";
    std::printf("%s: %d %s, %d widgets%s, %zu fault%s\n", file, blocks, IsPanelFile(text) ? "panels" : "dialogs",
                reader.widgets, lost.c_str(), faults, faults == 1 ? "" : "s");
    std::fflush(stdout);
    g_GUI.DestroyChildren();
    return faults ? ToolError("%s: %zu fault%s", file, faults, faults == 1 ? "" : "s") : 0;
}

// Sample rows and pages for the widgets that files leave empty.
void FillSamples(Base_Widget* w) {
    if (dynamic_cast<GUI_TreeList*>(w)) {
        const char* items[][2] = {{"Lights", "Sun"}, {"Lights", "Lamp"}, {"Models", "Figure"}, {"Models/Props", "Crate"}};
        for (auto& it : items) w->AddItem(it[0], it[1], 0);
        w->SetFolderOpen("Lights", 1);
        w->SetFolderOpen("Models", 1);
    } else if (dynamic_cast<GUI_ListBox*>(w) && w->GetCount() == 0) {
        for (int i = 1; i <= 12; ++i) w->AddString(("Entry " + std::to_string(i)).c_str());
        w->SetCurSel(1);
    } else if (dynamic_cast<GUI_TabControl*>(w) && w->GetChildCount() == 0) {
        for (int i = 1; i <= 3; ++i) {
            // Built from the control's own ID, as in TABS_SAMPLE1 to TABS_SAMPLE3, so that tab
            // controls with different IDs get different pages. The label below uses it to name its
            // parent.
            const std::string id = std::string(w->GetID()) + "_SAMPLE" + std::to_string(i);
            Base_Widget* page = g_GUI.AddTabSheet(w->GetID(), id.c_str(), 0, 0, 0, 0);
            if (page) page->SetText(("Page " + std::to_string(i)).c_str());
            if (i == 1 && page) {
                // Measures are given as fractions of a 1024 x 768 screen, so 10 pixels across is
                // 10 / 1024.
                Base_Widget* label = g_GUI.AddWidget(GUI_Manager::K_Static, id.c_str(), "", 10.0f / 1024, 10.0f / 768,
                                                     300.0f / 1024, 26.0f / 768);
                if (label) label->SetText("The first page of a tab control");
            }
        }
        // Leaves before the walk over the children, which by now are the sample pages just added.
        return;
    }
    for (int i = 0; i < w->GetChildCount(); ++i) FillSamples(w->GetChild(i));
}

int GuiRender(const char* file, const char* dialog, const char* out, int width, int height, std::string root,
              bool sample) {
    // Both paths are fixed before the current folder changes to root; a relative --out would
    // otherwise end up in the data tree.
    const std::string path = std::filesystem::absolute(file).string();
    const std::string outPath = std::filesystem::absolute(out).string();
    std::string text, why;
    // Read here to report an unreadable file before any device is made, and to tell panels from
    // dialogs later.
    if (!ReadGuiTextFile(path.c_str(), text, &why)) return ToolError("%s: %s", file, why.c_str());
    if (root.empty()) root = DataRootOf(path);
    if (root.empty()) root.push_back('.');  // not = ".": GCC 12 at -O3 warns falsely (-Wrestrict) there
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::path(root) / "Data", ec))
        return ToolError("%s: no Data folder (give --data DIR)", root.c_str());
    // From here on the skin, font and pictures are found relative to the folder that holds Data.
    std::filesystem::current_path(root, ec);
    if (ec) return ToolError("%s: %s", root.c_str(), ec.message().c_str());

    // Only a default: a driver already set in the environment stays.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    g_Log.SetEnabled(false);
    auto window = PlatformWindow::Create("velmor-tool", 0, 0, width, height, PlatformWindow::kCaption, nullptr);
    if (!window || g_Device.CreateDirect3D() != D3D_OK) return ToolError("no graphics device to draw with");
    g_Device.Windowed = 1;
    g_Device.KeepWindowGeometry = true;  // the picture is the window's size
    if (g_Device.CreateDevice(window.get()) != 0) return ToolError("no graphics device to draw with");
    // Past this point failures are stored instead of returned, so that the widgets, textures and
    // device are released on every path.
    int result = 0;
    {
        g_Textures.Init(D3DFMT_X8R8G8B8, window.get());
        g_Buffers.Init(window.get());
        g_GUI.InitGUI();
        // Only a warning: the dialog is drawn with whatever the skin has.
        if (g_GUI.Skin().ElementCount() < 49) std::fprintf(stderr, "velmor-tool: warning: the skin has %d elements\n", g_GUI.Skin().ElementCount());
        // Panel files need the reader's panel flag, so they go through it directly; dialog files
        // are left to the manager's own loader, which reads the path again.
        if (IsPanelFile(text)) {
            GuiDescription reader(g_GUI);
            reader.Read(text.data(), text.size(), true, &g_GUI);
        } else {
            g_GUI.LoadDialogs(path.c_str());
        }
        Base_Widget* w = g_GUI.FindByID(dialog);
        if (!w) {
            result = ToolError("%s: no dialog \"%s\"", file, dialog);
        } else {
            // Filled before the dialog is shown and drawn, so the samples are in the picture.
            if (sample) FillSamples(w);
            g_GUI.ShowWidget(dialog, true);
            // A panel may lie inside parents that are still hidden, so the whole chain up to the
            // top is shown.
            for (Base_Widget* p = w->GetParent(); p; p = p->GetParent()) p->Show();
            g_GUI.SetActive(dialog, true);
            g_Device.SetViewport(0, 0, uint32_t(width), uint32_t(height));
            g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF30343C, 1.0f, 0);
            g_GUI.RenderGUI();
            std::vector<uint32_t> px, image;
            uint32_t bw = 0, bh = 0;
            g_Device.GetDevice()->ReadRenderTarget(px, bw, bh);
            // A larger target is cropped below, but a smaller one would make the copy read past
            // the end of px.
            if (bw < uint32_t(width) || bh < uint32_t(height)) {
                result = ToolError("the device gave a %u x %u picture, not %d x %d", bw, bh, width, height);
            } else {
                // Rows in px are bw apart, not width: with bw = 1100, pixel (5, 2) is at 2 * 1100
                // + 5 = 2205. The alpha byte is set to full, so the PNG is opaque whatever
                // blending left in the target.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x) image.push_back(px[size_t(y) * bw + size_t(x)] | 0xFF000000u);
                if (!WritePngFile(outPath, image, uint32_t(width), uint32_t(height)))
                    result = ToolError("%s: cannot write", out);
                else
                    std::printf("%s: \"%s\" drawn at %d x %d\n", out, dialog, width, height);
            }
        }
        // The widgets go first, then the textures, and the device last, as both were made with it.
        g_GUI.DestroyChildren();
        g_Textures.ReleaseAll();
    }
    g_Device.Release();
    std::fflush(stdout);
    return result;
}
}  // namespace

int GuiCommand(int argc, char** argv) {
    // Asked-for help goes to standard output with code 0; a missing command prints the same text
    // to standard error with code 2.
    if (argc < 2 || IsHelpFlag(argv[1])) {
        std::fputs(kUsage, argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const std::string command = argv[1];
    std::vector<const char*> files;
    const char* dialog = nullptr;
    const char* out = nullptr;
    std::string root;
    int width = 1024, height = 768;
    bool sample = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        // Returns null when no word is left. For --dialog and --out that null fails the test at
        // the end and brings up the usage text.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (IsHelpFlag(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--sample") {
            sample = true;
        } else if (a == "--dialog") {
            dialog = value();
        } else if (a == "--out") {
            out = value();
        } else if (a == "--data") {
            const char* v = value();
            root = v ? v : "";
        } else if (a == "--size") {
            const char* v = value();
            char extra = 0;
            // The extra character catches trailing text: "800x600" fills two fields and passes,
            // "800x600px" fills three and is refused.
            if (!v || std::sscanf(v, "%dx%d%c", &width, &height, &extra) != 2 || width < 16 || height < 16 ||
                width > 8192 || height > 8192) {
                std::fprintf(stderr, "velmor-tool: --size wants WxH between 16 and 8192\n");
                return 2;
            }
        } else {
            // Every other word counts as a file, a misspelt option too, so the demand for exactly
            // one file below turns such a line down.
            files.push_back(argv[i]);
        }
    }
    // The drawing options are accepted with check but have no effect on it.
    if (command == "check" && files.size() == 1) return GuiCheck(files[0]);
    if (command == "render" && files.size() == 1 && dialog && out)
        return GuiRender(files[0], dialog, out, width, height, root, sample);
    std::fputs(kUsage, stderr);
    return 2;
}
