/*
 * Runs an editor for animation graphs: nodes and links live in `project`, positions are graph
 * coordinates, and adding `viewX`, `viewY` gives screen ones. Edits take a text snapshot from
 * `work.Now()`, change `project`, then hand the snapshot to `work.Record()`; drags and dialogs
 * park theirs in `dragBefore` and `dialogBefore` until they end. Mouse, keys and dialogs share
 * `selectedNode` and `selectedLink`, where a selected link also has its source node selected.
 * Loading, undo and recovery all go through `ReadText()`. The project folder must be entered
 * before any clip or graph is read, because clip paths are built from the current folder.
 */
#include "animeditor/CAnimGraphEditor.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/authoring/TRecentFiles.h"
#include "engine/TInputDevices.h"
#include "engine/files/DataPaths.h"
#include "engine/font/TBitmapFont.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"
#include "platform/GfxDevice.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformWindow.h"
#include "platform/TextUtil.h"
#include "platform/gtk/FileChooser.h"

namespace {
constexpr const char* kDialogFile = "Data/Editor/AnimGraph_GUI.txt";
constexpr const char* kEditorFolder = "Data/Editor/";
constexpr float kDepth = 0.75f;
// Width over height is 0.75 for both the arrow and the diamond (0.02625/0.035 and 0.1125/0.15), so
// changing one number of a pair means scaling the other to keep the shape. `LinkAt()` repeats the
// arrow height as a literal 0.035.
constexpr float kArrowW = 0.02625f, kArrowH = 0.035f;
constexpr float kDiamondW = 0.1125f, kDiamondH = 0.15f;
constexpr float kTextX = 0.0705f;
// Graph files are authored by hand; anything larger is not one.
constexpr std::uintmax_t kMaxGraphBytes = std::uintmax_t{4} << 20;

// Shown and modal are switched together here and in `CloseDialog()`. The shown flag doubles as
// editor state: `ChangeGoingOn()`, `HandleMouse()` and `HandleKeys()` ask it whether an edit is
// open.
void OpenDialog(const char* id) {
    g_GUI.ShowWidget(id, true);
    g_GUI.SetModal(id, true);
}
void CloseDialog(const char* id) {
    g_GUI.ShowWidget(id, false);
    g_GUI.SetModal(id, false);
}
// A text read with "%f"; 0 when it does not parse.
float ReadSeconds(const char* text) {
    // "%f" reads a leading number and ignores the rest, so "1.5s" gives 1.5 and "abc" gives 0. It
    // also accepts "inf" and "nan", which the finite test turns into 0 before they reach a blend
    // time. Negative numbers pass through unchanged.
    float v = 0;
    if (!text || std::sscanf(text, "%f", &v) != 1 || !std::isfinite(v)) return 0;
    return v;
}
// Three decimals, so 0.25 becomes "0.250" and anything finer is lost once the dialog's text is
// read back. The largest float has 39 digits before the point, which still fits the 64 characters.
std::string FormatSeconds(float v) {
    char text[64];
    std::snprintf(text, sizeof text, "%4.3f", double(v));
    return text;
}
}  // namespace

CAnimGraphEditor::CAnimGraphEditor() = default;
CAnimGraphEditor::~CAnimGraphEditor() = default;

const char* CAnimGraphEditor::AppOptionsHelp() const {
    // Static, because the caller gets a bare pointer into the string; a local would be gone on
    // return.
    static const std::string help = std::string(TEditorShell::DataOptionHelp()) +
                                    "  GRAPH.eap          open this animation graph\n"
                                    "  --recent           list the recent graphs, newest first, and end\n";
    return help.c_str();
}

// The shell's data option is tried first, and any non-zero answer from it is passed on. Of the
// results made here, 0 means the argument is not ours, 1 that it was used, 2 that the program
// should end after its listing, and -1 that `error` holds the reason.
int CAnimGraphEditor::TakeAppOption(int argc, char** argv, int& i, std::string& error) {
    const int taken = shell.TakeDataOption(argc, argv, i, error);
    if (taken != 0) return taken;
    const char* a = argv[i];
    if (std::strcmp(a, "--recent") == 0) {
        TRecentFiles recent("graphs");
        recent.Load();
        for (const std::string& e : recent.Entries()) std::printf("%s\n", e.c_str());
        if (recent.Entries().empty()) std::printf("no recent graphs\n");
        return 2;
    }
    // Unknown options and empty arguments are left to the caller; whatever remains is taken as a
    // graph path.
    if (a[0] == '-' || !a[0]) return 0;
    if (!startGraph.empty()) {
        error = std::string("one graph only: '") + a + "'";
        return -1;
    }
    // Named from where the program was started, before it enters the project.
    std::error_code ec;
    startGraph = std::filesystem::absolute(a, ec).string();
    // When no absolute path can be made, the text is kept as typed, and a relative path will then
    // be resolved against the project folder.
    if (ec) startGraph = a;
    return 1;
}

// The project folder becomes the current folder before the base class makes the window, so the
// later loads of "Data/..." files resolve from there. A failure stops start-up with the shell's
// reason and no window.
bool CAnimGraphEditor::CreateAppWindow() {
    std::string why;
    if (!shell.EnterProjectFolder(why)) {
        Fail(1, "%s", why.c_str());
        return false;
    }
    return ICore::CreateAppWindow();
}

// After `CreateAppWindow()` this is the project folder, without a trailing slash. Callers append a
// clip folder that brings its own leading separator, or add "/" themselves. If the folder cannot
// be read, "." keeps such paths relative.
std::string CAnimGraphEditor::CurrentFolder() const {
    std::error_code ec;
    std::string folder = std::filesystem::current_path(ec).string();
    return ec ? std::string(".") : folder;
}

// Sets the baseline for drawing the canvas and panels. `RenderFrame()` calls it again after the
// preview has drawn, so states that the preview may change and the canvas relies on belong here.
void CAnimGraphEditor::SetupRenderStates() {
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_FOGENABLE, 0);
    g_Device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    g_Device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    g_Device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    g_Device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    // While the alpha test is enabled, pixels with alpha below 48 of 255 are dropped.
    // `DrawCanvas()` switches the test on for texts and off for the node pictures.
    g_Device.SetRenderState(D3DRS_ALPHAREF, 48);
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    // Samplers 0 and 1 repeat their texture and sampler 2 clamps. Sampler 3 gets the filters below
    // but keeps whatever address mode it had.
    for (uint32_t s = 0; s < 3; ++s) {
        const uint32_t mode = s < 2 ? D3DTADDRESS_WRAP : D3DTADDRESS_CLAMP;
        g_Device.SetSamplerState(s, D3DSAMP_ADDRESSU, mode);
        g_Device.SetSamplerState(s, D3DSAMP_ADDRESSV, mode);
    }
    for (uint32_t s = 0; s < 4; ++s) {
        g_Device.SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    }
    g_Device.SetRenderState(D3DRS_DITHERENABLE, 1);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    g_Device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    g_Device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    g_Device.SetWorld(Matrix());
}

// The GUI starts first because loading a graph reports through `Say()`, which writes to a widget
// of the panel.
void CAnimGraphEditor::InitApp() {
    project.startNodeName[0] = '\0';
    shell.StartGui(kDialogFile);
    lastMouseX = -1;
    std::srand(unsigned(std::time(nullptr)));
    // One vertex buffer serves every arrow and node: `DrawCanvas()` writes a quad into it, draws
    // it, and overwrites it for the next.
    g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices);
    nodePicture = g_Textures.Load("Node.jpg", kEditorFolder, true);
    arrowPicture = g_Textures.Load("arrow.jpg", kEditorFolder, true);
    lastTime = TimeGetTime();
    if (!startGraph.empty()) {
        ClearProject();
        // `LoadProject()` leaves its reason in `status` through `Say()`, so a graph named at
        // start-up that does not load ends the program with that text.
        if (!LoadProject(startGraph.c_str())) Fail(1, "%s", status.c_str());
    }
    // Recovery comes after the graph named at start-up, so a restored copy replaces that graph
    // instead of being overwritten by it. The title is updated last, when the graph and its path
    // are settled.
    work.OfferRecovery();
    work.UpdateTitle();
}

void CAnimGraphEditor::Shutdown() {
    preview.Stop();
    g_GUI.DestroyChildren();
}

void CAnimGraphEditor::GuiMouse() { g_GUI.ProcessMouse(mouseNX, mouseNY, true); }
void CAnimGraphEditor::GuiKeys() { g_GUI.ProcessKeys(); }

// The text is kept in `status` as well as shown, because `InitApp()` reads it back after a failed
// load. It goes to the log as an argument of "%s", so a percent sign in a file name is not taken
// as a format.
void CAnimGraphEditor::Say(const std::string& text) {
    status = text;
    g_Log.WriteLine("%s", text.c_str());
    g_GUI.SetText("IDCP_Status", text.c_str());
}

// ---- node operations ----

void CAnimGraphEditor::AddNode() {
    // The snapshot has to be taken before the change, since it is the state an undo returns to.
    // Subtracting the view puts the node in the middle of the screen: with `viewX` at 0.2 it is
    // stored at 0.3 and drawn at 0.3 + 0.2 = 0.5.
    std::string before = work.Now();
    project.AddNode(0.5f - viewX, 0.5f - viewY, false);
    ClearSelection();
    work.Record(std::move(before));
}

void CAnimGraphEditor::AddLogicNode() {
    std::string before = work.Now();
    // A negative result means no logic node was added, and the selection then stays as it was.
    if (project.AddNode(0.5f - viewX, 0.5f - viewY, true) >= 0) ClearSelection();
    work.Record(std::move(before));
}

void CAnimGraphEditor::CopyNode() {
    // A selected link also sets `selectedNode`, to the link's source. Without the second test,
    // copying with a link selected would copy that source node; `DeleteNode()` has the same guard.
    if (selectedNode < 0 || selectedLink != -1) return;
    std::string before = work.Now();
    project.CopyNode(selectedNode);
    ClearSelection();
    work.Record(std::move(before));
}

void CAnimGraphEditor::DeleteNode() {
    if (selectedNode < 0 || selectedLink != -1) return;
    std::string before = work.Now();
    project.DeleteNode(selectedNode);
    ClearSelection();
    work.Record(std::move(before));
}

void CAnimGraphEditor::DeleteLink() {
    // The reverse of the guard in `DeleteNode()`: this needs a link, and `selectedNode` names the
    // node whose list holds it.
    if (selectedNode < 0 || selectedLink == -1) return;
    std::string before = work.Now();
    project.DeleteLink(selectedNode, selectedLink);
    ClearSelection();
    selectedLink = -1;
    work.Record(std::move(before));
}

// True while an edit has begun but is not yet recorded: a drag, a link being drawn, or an open
// node or link dialog. Undo and redo are refused then, because they would replace the graph under
// indices and a snapshot still in use.
bool CAnimGraphEditor::ChangeGoingOn() const {
    return !dragBefore.empty() || linkSource >= 0 || g_GUI.IsWidgetShown("IDD_Link") ||
           g_GUI.IsWidgetShown("IDD_AnimNode") || g_GUI.IsWidgetShown("IDD_LogicNode");
}

bool CAnimGraphEditor::Undo() {
    if (ChangeGoingOn() || work.IsAsking()) return false;
    const bool done = work.Undo();
    if (done) Say("Undone.");
    return done;
}

bool CAnimGraphEditor::Redo() {
    if (ChangeGoingOn() || work.IsAsking()) return false;
    const bool done = work.Redo();
    if (done) Say("Redone.");
    return done;
}

// Called after the whole graph was replaced, when old indices may point past the new lists.
// Half-drawn links and the logic dialog's current link are dropped outright; the selection
// survives if it still fits.
void CAnimGraphEditor::KeepSelectionValid() {
    linkSource = linkTarget = -1;
    logicLink = -1;
    // Node 3 with only three nodes left clears the selection, and so does link 2 on a node that
    // now has two links. The node is checked first, so its link list is read only for a valid
    // index. A `selectedLink` of -1 passes, meaning the node itself is selected.
    if (selectedNode >= int(project.nodes.size()) ||
        (selectedNode >= 0 && selectedLink >= int(project.nodes[size_t(selectedNode)].links.size())))
        selectedNode = selectedLink = -1;
    if (selectedNode < 0) selectedLink = -1;
}

// The selection is checked even when reading fails, since `project` may have changed before the
// error was met.
void CAnimGraphEditor::PutGraph(const std::string& text) {
    std::string why;
    if (!ReadText(text, why)) Say("The graph could not be put back: " + why + ".");
    KeepSelectionValid();
}

void CAnimGraphEditor::RestoreGraph(const std::string& text, const std::string& path) {
    std::string why;
    // On failure the path is left alone, so the restored file's name is not attached to a graph
    // that did not read.
    if (!ReadText(text, why)) {
        Say("The recovery copy does not read: " + why + ".");
        return;
    }
    selectedNode = selectedLink = -1;
    KeepSelectionValid();
    graphPath = path;
    Say("Restored the unsaved changes" + (path.empty() ? std::string(".") : " to " + std::filesystem::path(path).filename().string() + "."));
}

void CAnimGraphEditor::NewProject() {
    ClearProject();
    graphPath.clear();
    Say("New graph.");
}

// Cancelling the chooser returns before `ClearProject()`, which leaves the present graph
// untouched. Clearing must come before loading, because `LoadProject()` does not reset the view,
// selection or open snapshots.
bool CAnimGraphEditor::LoadWithDialog() {
    std::string path;
    if (!ChooseFile(false, "Select AnimProject to Load", "*.eap", path)) return false;
    ClearProject();
    return LoadProject(path.c_str());
}

bool CAnimGraphEditor::SaveWithDialog() {
    std::string path;
    if (!ChooseFile(true, "Select AnimProject to Save", "*.eap", path)) return false;
    return SaveProject(path.c_str());
}

bool CAnimGraphEditor::MayClose() { return work.MayQuit(); }
void CAnimGraphEditor::OnTerminate() { work.WriteRecovery(); }

// Reads the clip's header and appends the clip, so on success it is the last entry and callers may
// take `size() - 1` as its number. On failure nothing is appended. The path should lie below the
// current folder, because the stored folder is what follows that prefix.
bool CAnimGraphEditor::AddClip(const char* path) {
    TAnimSequence clip;
    std::string why;
    if (!ReadClipHeader(path, clip, why)) {
        Say("Clip not added: " + why + ".");
        return false;
    }
    char rel[512];
    PathAfterPrefix(CurrentFolder().c_str(), path, rel);
    FolderPart(rel, clip.folder);
    project.clips.push_back(clip);
    return true;
}

// ---- project files ----

void CAnimGraphEditor::ClearProject() {
    // Indices, view and snapshots are reset along with the project. A `dragBefore` or
    // `dialogBefore` left over would later be recorded as a step of the next graph, though it
    // holds the text of this one.
    project.Clear();
    selectedNode = -1, selectedLink = -1;
    viewX = viewY = 0;
    linkSource = linkTarget = -1;
    clipName[0] = clipFolder[0] = '\0';
    logicLink = -1;
    dragBefore.clear();
    dialogBefore.clear();
    work.Cleared();
}

// `graphPath` and the saved state in `work` change only after the text has been read, so a failed
// load does not claim the new file's name. Each failure leaves its reason in `status`.
bool CAnimGraphEditor::LoadProject(const char* path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        Say(std::string("Cannot open ") + path + ".");
        return false;
    }
    // Checked from the file size before reading, so a huge file is refused without being pulled
    // into memory. Exactly 4 MiB is still accepted.
    if (size > kMaxGraphBytes) {
        Say(std::string(path) + " is too large for an animation graph.");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) {
        Say(std::string("Cannot read ") + path + ".");
        return false;
    }
    std::string why;
    if (!ReadText(text.str(), why)) {
        Say(std::string(path) + ": " + why + ".");
        return false;
    }
    graphPath = path;
    work.Loaded(graphPath);
    Say("Loaded " + std::filesystem::path(path).filename().string() + ".");
    // The preview follows the graph to its own model.
    if (preview.IsOn()) {
        // The graph is already loaded here, so a preview that cannot start only reports and clears
        // its check box; the load still counts as successful.
        std::string why;
        if (!preview.Start(project, graphPath, why)) {
            Say("No preview: " + why + ".");
            g_GUI.SetCheck("IDCP_Preview", 0);
        }
    }
    return true;
}

// The text goes to a temporary file, is read back and compared, and only then takes the target's
// name. Until that rename, any failure leaves the previous graph file as it was.
bool CAnimGraphEditor::SaveProject(const char* path) {
    const std::string text = project.Write();
    const std::filesystem::path target(path);
    // The temporary file sits beside the target, as in "walk.eap.saving", so the rename stays
    // within one folder and need not copy between file systems.
    const std::string temp = target.string() + ".saving";
    bool ok = false;
    {
        // The inner block closes the stream before the file is read back. The flush comes before
        // the state is tested, so a full disk shows up in `ok` and not after it.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out << text;
            out.flush();
            ok = bool(out);
        }
    }
    std::string why = "cannot write " + temp;
    if (ok) {
        std::ifstream in(temp, std::ios::binary);
        std::stringstream back;
        back << in.rdbuf();
        // Read as a later load reads it, it must give the same project.
        TAnimGraphProject check;
        std::string readWhy;
        // Two checks: the bytes on disk must equal the text, and a fresh project that reads them
        // must write the same text again. The callback only notes each clip's name and folder and
        // opens no clip file, so a graph with missing clips can still be saved.
        ok = back.str() == text && check.Read(back.str(), 0, 0,
                                              [&](const char* folder, const char* name) {
                                                  TAnimSequence c;
                                                  CopyText(c.name, name);
                                                  CopyText(c.folder, folder);
                                                  check.clips.push_back(c);
                                              },
                                              readWhy) &&
             check.Write() == text;
        if (!ok) why = "the file written does not read back";
    }
    if (ok && std::rename(temp.c_str(), path) != 0) {
        ok = false;
        why = std::string("cannot replace ") + path + ": " + std::strerror(errno);
    }
    if (!ok) {
        // The temporary file is removed on every failure, with its own error ignored so that the
        // message keeps the first reason. `graphPath` and `work` stay as they were.
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        Say(std::string("The graph was NOT saved to ") + path + ": " + why + ".");
        return false;
    }
    graphPath = path;
    work.Saved(graphPath);
    Say("Saved " + target.filename().string() + ".");
    return true;
}

// The shared reader behind `LoadProject()`, `PutGraph()` and `RestoreGraph()`. It passes the graph
// position of the screen's middle, which depends on the current view; after `ClearProject()` that
// is 0.5, 0.5.
bool CAnimGraphEditor::ReadText(const std::string& text, std::string& why) {
    const std::string folder = CurrentFolder();
    // Clips are named by their folder below the project ("\Data\Anims\").
    return project.Read(text, 0.5f - viewX, 0.5f - viewY,
                        [&](const char* clipPath, const char* name) {
                            // With the folder "/work/proj", the clip folder "\Data\Anims\" and the
                            // name "run.esa", this gives "/work/proj/Data/Anims/run.esa" once the
                            // backslashes are turned.
                            std::string full = folder + clipPath + name;
                            for (char& c : full)
                                if (c == '\\') c = '/';
                            if (!AddClip(full.c_str())) {
                                // The nodes keep their clip numbers: a clip that is
                                // missing still holds its place in the list.
                                TAnimSequence missing;
                                CopyText(missing.name, name);
                                CopyText(missing.folder, clipPath);
                                project.clips.push_back(missing);
                            }
                        },
                        why);
}

// ---- hit tests ----

float CAnimGraphEditor::ArrowAngle(float nodeX, float nodeY, float targetX, float targetY) {
    // Gives the direction from the link's midpoint back to its source node, in degrees from 0 up
    // to 360. `DrawCanvas()` and `LinkAt()` both use it, so the drawn arrow and its hit area turn
    // together.
    const float mx = (nodeX + targetX) / 2, my = (nodeY + targetY) / 2;
    const float dx = nodeX - mx, dy = nodeY - my;
    // A vertical link would divide by zero. Two nodes at the same place have no direction and get
    // 0.
    if (dx == 0) return dy > 0 ? 90.0f : dy < 0 ? 270.0f : 0.0f;
    float a = std::atan(dy / dx) * 57.29578f;
    // The arctangent covers only half the circle, so the signs choose the rest. For a node at (0,
    // 0) and a target at (1, 1), `dx` and `dy` are both -0.5, the arctangent gives 45, and adding
    // 180 makes 225.
    if (dx < 0) a += 180;
    else if (dy < 0) a += 360;
    return a;
}

int CAnimGraphEditor::NodeAt(float cx, float cy) const {
    // Searched from the end because `DrawCanvas()` draws nodes in list order, so the last one that
    // contains the cursor is the one seen on top. The cursor is taken back to graph coordinates by
    // subtracting the view.
    for (int i = int(project.nodes.size()) - 1; i >= 0; --i) {
        const TAnimEditNode& n = project.nodes[size_t(i)];
        if (std::fabs(cx - viewX - n.x) < kHalfW && std::fabs(cy - viewY - n.y) < kHalfH) return i;
    }
    return -1;
}

bool CAnimGraphEditor::LinkAt(float cx, float cy, int& node, int& link) const {
    for (int i = int(project.nodes.size()) - 1; i >= 0; --i) {
        const TAnimEditNode& n = project.nodes[size_t(i)];
        for (size_t j = 0; j < n.links.size(); ++j) {
            // Links name their target by text, so a target that is empty or no longer exists finds
            // no node and the link cannot be hit.
            const int t = project.FindNode(n.links[j].target);
            if (t < 0) continue;
            const TAnimEditNode& target = project.nodes[size_t(t)];
            const float mx = (n.x + target.x) / 2 + viewX, my = (n.y + target.y) / 2 + viewY;
            const float a = ArrowAngle(n.x, n.y, target.x, target.y) * 0.017453292f;
            const float dx = mx - cx, dy = my - cy;
            // The offset from cursor to midpoint is turned into the link's own axes. With a source
            // at (0.2, 0.5) and a target at (0.6, 0.5) the midpoint is 0.4 and the angle 180; a
            // cursor at (0.42, 0.5) gives `along` 0.02 and hits, while one at 0.38 gives -0.02 and
            // misses. The hit area therefore reaches from the midpoint toward the target.
            const float along = dx * std::cos(a) + dy * std::sin(a);
            const float across = dy * std::cos(a) - dx * std::sin(a);
            if (across > -0.025f && across < 0.025f && along > 0 && along < 0.035f) {
                node = i, link = int(j);
                return true;
            }
        }
    }
    return false;
}

// ---- mouse and keys ----

void CAnimGraphEditor::HandleMouse() {
    if (g_GUI.IsMouseOverGUI(mouseNX, mouseNY) || g_GUI.IsWidgetShown("IDD_Link") ||
        g_GUI.IsWidgetShown("IDD_AnimNode") || work.IsAsking() || work.Shortcuts().IsShown()) {
        // A drag let go over the panels still ends as one step.
        if (!g_Input.IsMouseButtonDown(0)) EndDrag();
        return;
    }
    // Both buttons together pan the view. A `lastMouseX` of -1 means there is no earlier position,
    // so the first frame only notes the cursor and the view does not jump.
    if (g_Input.IsMouseButtonDown(0) && g_Input.IsMouseButtonDown(1)) {
        if (lastMouseX != -1) {
            viewX += mouseNX - lastMouseX;
            viewY += mouseNY - lastMouseY;
        }
        lastMouseX = mouseNX, lastMouseY = mouseNY;
        return;
    }
    // Several mouse steps can arrive in one frame and are played in order, so a quick press and
    // release is not lost. With none queued, the current state is handled once, which keeps a held
    // drag moving.
    const int steps = g_GUI.MouseStepCount();
    if (steps == 0) MouseStep(g_GUI.MouseState());
    for (int s = 0; s < steps; ++s) MouseStep(g_GUI.MouseStepState(s));
}

// State 1 selects and starts a move, 2 moves the selected node, 4 to 6 start, aim and finish a
// link, and 7 opens the dialog for the selection. Other states end the drag and forget the last
// position.
void CAnimGraphEditor::MouseStep(int state) {
    const float cx = mouseNX, cy = mouseNY;
    switch (state) {
        case 1: {
            // A move is one step: the graph as the button went down.
            EndDrag();
            dragBefore = work.Now();
            selectedNode = -1, selectedLink = -1;
            selectedNode = NodeAt(cx, cy);
            lastMouseX = cx, lastMouseY = cy;
            int node = -1, link = -1;
            // Nodes win over links: the arrows are tested only when no node lies under the cursor,
            // matching the drawing order, where nodes cover arrows.
            if (selectedNode < 0 && LinkAt(cx, cy, node, link)) selectedNode = node, selectedLink = link;
            break;
        }
        case 2:
            if (selectedNode >= 0 && selectedLink == -1 && lastMouseX != -1) {
                project.nodes[size_t(selectedNode)].x += cx - lastMouseX;
                project.nodes[size_t(selectedNode)].y += cy - lastMouseY;
                lastMouseX = cx, lastMouseY = cy;
            }
            break;
        case 4: {
            const int n = NodeAt(cx, cy);
            // Links drawn on the canvas start at ordinary nodes only. A logic node gets its links
            // in its own dialog.
            linkSource = n >= 0 && !project.nodes[size_t(n)].logicNode ? n : -1;
            break;
        }
        case 5:
            if (linkSource >= 0) {
                // The topmost node under the cursor that is not the source.
                linkTarget = -1;
                for (int i = int(project.nodes.size()) - 1; i >= 0; --i) {
                    const TAnimEditNode& n = project.nodes[size_t(i)];
                    if (i != linkSource && std::fabs(cx - viewX - n.x) < kHalfW &&
                        std::fabs(cy - viewY - n.y) < kHalfH) {
                        linkTarget = i;
                        break;
                    }
                }
            }
            break;
        case 6:
            // Ending over empty canvas, or over the source itself, leaves `linkTarget` at -1, so
            // no link is added and no step is recorded.
            if (linkSource >= 0 && linkTarget >= 0) {
                std::string before = work.Now();
                project.AddLink(linkSource, linkTarget);
                work.Record(std::move(before));
            }
            linkSource = linkTarget = -1;
            break;
        case 7:
            EndDrag();
            if (selectedNode >= 0)
                OpenNodeDialog();
            else
                lastMouseX = -1;
            break;
        default:
            EndDrag();
            lastMouseX = -1;
    }
}

void CAnimGraphEditor::EndDrag() {
    if (dragBefore.empty()) return;
    // An empty `dragBefore` is the sign that no drag is open. A moved-from string has no promised
    // content, so it is cleared explicitly; a second call then does nothing.
    std::string before = std::move(dragBefore);
    dragBefore.clear();
    work.Record(std::move(before));
}

// Needs a valid `selectedNode`. The snapshot is taken even if no dialog opens, as for a link to a
// logic node; `HandleDialogs()` then sees that none is shown and closes the step.
void CAnimGraphEditor::OpenNodeDialog() {
    // The dialog's changes are one step, made when it closes.
    dialogBefore = work.Now();
    TAnimEditNode& n = project.nodes[size_t(selectedNode)];
    if (selectedLink == -1 && n.logicNode) {
        OpenDialog("IDD_LogicNode");
        logicLink = n.links.empty() ? -1 : 0;
        RefreshLogicDialog();
        return;
    }
    if (selectedLink == -1) {
        OpenDialog("IDD_AnimNode");
        g_GUI.SetText("IDAND_Name", n.name);
        if (n.clip >= 0 && size_t(n.clip) < project.clips.size()) {
            const TAnimSequence& c = project.clips[size_t(n.clip)];
            g_GUI.SetText("IDAND_Clip", c.name);
            // The clip choice is held in `clipName` and `clipFolder` while the dialog is open. The
            // node itself changes only in `ApplyAnimNodeDialog()`, so Cancel just drops the
            // choice.
            CopyText(clipName, c.name);
            CopyText(clipFolder, c.folder);
        } else {
            g_GUI.SetText("IDAND_Clip", "");
            clipName[0] = clipFolder[0] = '\0';
        }
        g_GUI.SetCheck("IDAND_Looped", n.looped ? 1 : 0);
        g_GUI.SetCheck("IDAND_DefNode", std::strcmp(n.name, project.startNodeName) == 0 ? 1 : 0);
        return;
    }
    if (size_t(selectedLink) >= n.links.size() || project.LinksToLogic(selectedNode, selectedLink)) return;
    const TAnimEditLink& l = n.links[size_t(selectedLink)];
    OpenDialog("IDD_Link");
    g_GUI.SetText("IDLnk_Command", l.command);
    g_GUI.SetText("IDLnk_BlendTime", FormatSeconds(l.blendTime).c_str());
    g_GUI.SetStyle("IDLnk_BlendTime", 4);
    g_GUI.SetCheck("IDLnk_DefLink", n.defaultLink == selectedLink ? 1 : 0);
}

void CAnimGraphEditor::HandleKeys() {
    // Not while a node dialog is open either: deleting or copying would
    // change the node the dialog is editing under it.
    if (g_GUI.IsWidgetShown("IDD_Link") || g_GUI.IsWidgetShown("IDD_AnimNode") ||
        g_GUI.IsWidgetShown("IDD_LogicNode") || work.IsAsking())
        return;
    // The shortcuts need the left Ctrl key; either Shift turns Ctrl+Z from undo into redo.
    if (work.PollOverlay(false) || work.Shortcuts().IsShown() || !g_Input.IsKeyDown(DIK_LCONTROL)) return;
    const bool shift = g_Input.IsKeyDown(DIK_LSHIFT) || g_Input.IsKeyDown(DIK_RSHIFT);
    if (g_Input.WasKeyPressed(DIK_Z)) shift ? Redo() : Undo();
    if (g_Input.WasKeyPressed(DIK_P)) AddNode();
    if (g_Input.WasKeyPressed(DIK_O)) AddLogicNode();
    if (g_Input.WasKeyPressed(DIK_U)) DeleteNode();
    if (g_Input.WasKeyPressed(DIK_Y)) DeleteLink();
    if (g_Input.WasKeyPressed(DIK_I)) CopyNode();
}

// ---- dialogs ----

bool CAnimGraphEditor::Pressed(const char* id) const { return g_GUI.IsCommand(id, 2) || g_GUI.IsCommand(id, 5); }

bool CAnimGraphEditor::ChooseFile(bool save, const char* title, const char* preset, std::string& path) const {
    FileChooserRequest r;
    r.save = save;
    r.title = title;
    r.folder = CurrentFolder() + "/Data/Meshes/";
    r.pattern = "*.*";
    // The preset only chooses between the two kinds of file: "*.eap" gives the graph filter,
    // anything else the clip filter.
    if (std::strcmp(preset, "*.eap") == 0) {
        r.filterLabel = "Scene file (*.eap)";
        r.defaultExtension = ".eap";
    } else {
        r.filterLabel = "Animation clip (*.esa)";
        r.defaultExtension = ".esa";
    }
    r.mustExist = !save;
    // The leading `::` calls the platform's chooser; without it the name would mean this method.
    return ::ChooseFile(r, path);
}

void CAnimGraphEditor::ApplyAnimNodeDialog() {
    if (selectedNode < 0 || size_t(selectedNode) >= project.nodes.size()) return;
    project.RenameNode(selectedNode, g_GUI.GetText("IDAND_Name"));
    TAnimEditNode& n = project.nodes[size_t(selectedNode)];
    // A clip already in the list is reused by name and folder, so choosing it for a second node
    // adds no duplicate. A negative result means it is not listed yet and has to be read below; if
    // that fails, the node is left without a clip.
    n.clip = project.FindClip(clipName, clipFolder);
    if (n.clip < 0 && clipName[0] && clipFolder[0]) {
        std::string full = CurrentFolder() + clipFolder + clipName;
        for (char& c : full)
            if (c == '\\') c = '/';
        if (AddClip(full.c_str())) {
            // The clip is named as the dialog chose it, whatever the path.
            CopyText(project.clips.back().folder, clipFolder);
            CopyText(project.clips.back().name, clipName);
            project.nodes[size_t(selectedNode)].clip = int(project.clips.size()) - 1;
        }
    }
    TAnimEditNode& edited = project.nodes[size_t(selectedNode)];
    edited.looped = g_GUI.GetCheck("IDAND_Looped") != 0;
    // The name is copied after the rename above, so the start node is stored under its new name.
    // An unticked box leaves the present start node alone.
    if (g_GUI.GetCheck("IDAND_DefNode")) CopyText(project.startNodeName, edited.name);
    ClearSelection();
}

// Handles the panel buttons and open dialogs for one frame. While `work` is asking a question
// nothing else is looked at, so no button can change the graph that the question is about.
void CAnimGraphEditor::HandleDialogs() {
    work.Poll(ChangeGoingOn());
    if (work.IsAsking()) return;
    if (Pressed("IDCP_Quit")) {
        // Quit, New and Load are handed to `work` as actions instead of being done here. Quit also
        // returns at once, so no other button is handled after it.
        work.Then(TGraphEditorWork::Action::Quit);
        return;
    }
    if (Pressed("IDCP_New")) work.Then(TGraphEditorWork::Action::New);
    if (Pressed("IDCP_Undo")) Undo();
    if (Pressed("IDCP_Redo")) Redo();
    if (Pressed("IDCP_AddNode")) AddNode();
    if (Pressed("IDCP_AddLogicNode")) AddLogicNode();
    if (Pressed("IDCP_DelNode")) {
        if (selectedNode >= 0 && selectedLink == -1)
            DeleteNode();
        else
            DeleteLink();
    }
    if (Pressed("IDCP_CopyNode")) CopyNode();
    if (Pressed("IDCP_Preview")) {
        if (preview.IsOn()) {
            preview.Stop();
        } else {
            std::string why;
            if (preview.Start(project, graphPath, why))
                Say("Preview: " + std::filesystem::path(preview.ModelPath()).filename().string() + ".");
            else
                Say("No preview: " + why + ".");
        }
        // The check box is set from the preview's real state, because a click that failed to start
        // it would otherwise leave the box ticked.
        g_GUI.SetCheck("IDCP_Preview", preview.IsOn() ? 1 : 0);
    }
    if (Pressed("IDCP_Load")) work.Then(TGraphEditorWork::Action::Load);
    if (Pressed("IDCP_Save")) SaveWithDialog();
    if (Pressed("IDLnk_Ok")) {
        CloseDialog("IDD_Link");
        // The indices are checked again on OK, since the selection is shared with other code and
        // is not owned by the dialog. The default link changes only when the box is ticked.
        if (selectedNode >= 0 && size_t(selectedNode) < project.nodes.size()) {
            TAnimEditNode& n = project.nodes[size_t(selectedNode)];
            if (selectedLink >= 0 && size_t(selectedLink) < n.links.size()) {
                TAnimEditLink& l = n.links[size_t(selectedLink)];
                CopyText(l.command, g_GUI.GetText("IDLnk_Command"));
                l.blendTime = ReadSeconds(g_GUI.GetText("IDLnk_BlendTime"));
                if (g_GUI.GetCheck("IDLnk_DefLink")) n.defaultLink = selectedLink;
            }
        }
        ClearSelection();
        DialogClosed();
    }
    if (Pressed("IDLnk_Cancel")) {
        CloseDialog("IDD_Link");
        ClearSelection();
        DialogClosed();
    }
    std::string clipPath;
    if (Pressed("IDAND_LoadClip") && ChooseFile(false, "Select ESA", "*.esa", clipPath)) {
        // Clips are named by their folder below the project, where the
        // engine finds them again.
        const std::string folder = CurrentFolder() + "/";
        // Made absolute and normal first, so "/work/proj/../other/a.esa" is seen as
        // "/work/other/a.esa" and refused. The slash at the end of `folder` matters too: without
        // it "/work/proj2/a.esa" would pass as being inside "/work/proj".
        std::error_code ec;
        clipPath = std::filesystem::absolute(clipPath, ec).lexically_normal().string();
        if (clipPath.compare(0, folder.size(), folder) != 0) {
            Say("Clips come from the project's folder (" + folder + "): " + clipPath + " is outside it.");
        } else {
            char rel[512];
            PathAfterPrefix(CurrentFolder().c_str(), clipPath.c_str(), rel);
            FolderPart(rel, clipFolder);
            FileNamePart(clipPath.c_str(), clipName);
            g_GUI.SetText("IDAND_Clip", clipName);
        }
    }
    if (Pressed("IDAND_Ok")) {
        CloseDialog("IDD_AnimNode");
        ApplyAnimNodeDialog();
        DialogClosed();
    }
    if (Pressed("IDAND_Cancel")) {
        CloseDialog("IDD_AnimNode");
        ClearSelection();
        DialogClosed();
    }
    PollLogicDialog();
    // Catches dialogs that closed without recording: the logic dialog, whose buttons only hide it,
    // and the case where no dialog opened. A leftover snapshot would otherwise stay pending and
    // take in later edits.
    if (!dialogBefore.empty() && !g_GUI.IsWidgetShown("IDD_LogicNode") && !g_GUI.IsWidgetShown("IDD_Link") &&
        !g_GUI.IsWidgetShown("IDD_AnimNode"))
        DialogClosed();
}

void CAnimGraphEditor::DialogClosed() {
    // Several paths may report the same closing in one frame; the first empties `dialogBefore`,
    // and the later calls return here.
    if (dialogBefore.empty()) return;
    std::string before = std::move(dialogBefore);
    dialogBefore.clear();
    work.Record(std::move(before));
}

void CAnimGraphEditor::PollLogicDialog() {
    const bool has = selectedNode >= 0 && size_t(selectedNode) < project.nodes.size();
    // With no valid node there is nothing to edit, but the buttons must still be able to close the
    // dialog, or a modal window would stay up.
    if (!has) {
        if (g_GUI.IsWidgetShown("IDD_LogicNode") &&
            (Pressed("IDLND_Ok") || Pressed("IDLND_Cancel")))
            CloseDialog("IDD_LogicNode");
        return;
    }
    TAnimEditNode* n = &project.nodes[size_t(selectedNode)];
    if (Pressed("IDLND_Add")) {
        // The command and blend time live in the text fields until they are stored. They are saved
        // before `logicLink` moves to another link, or the typed values would be lost at the
        // refresh.
        StoreLogicLink();
        n->links.push_back(TAnimEditLink());
        logicLink = int(n->links.size()) - 1;
        RefreshLogicDialog();
    }
    if (Pressed("IDLND_Del") && logicLink != -1) {
        StoreLogicLink();
        if (size_t(logicLink) < n->links.size()) n->links.erase(n->links.begin() + logicLink);
        // The next remaining link, or the last one, or none.
        if (size_t(logicLink) >= n->links.size()) logicLink = int(n->links.size()) - 1;
        RefreshLogicDialog();
    }
    if (Pressed("IDLND_RND")) n->randomLinkMove = !n->randomLinkMove;
    if (g_GUI.IsCommand("IDLND_Node", 9) || g_GUI.IsCommand("IDLND_Node", 10)) {
        const int sel = g_GUI.GetCurSel("IDLND_Node");
        if (logicLink >= 0 && size_t(logicLink) < n->links.size() && sel >= 0)
            CopyText(n->links[size_t(logicLink)].target, g_GUI.GetString("IDLND_Node", sel));
        RefreshLogicDialog();
    }
    if (g_GUI.IsCommand("IDLND_LinkList", 9)) {
        StoreLogicLink();
        logicLink = g_GUI.GetCurSel("IDLND_LinkList");
        if (logicLink >= int(n->links.size())) logicLink = -1;
        RefreshLogicDialog();
    }
    if (Pressed("IDLND_Ok")) {
        StoreLogicLink();
        CloseDialog("IDD_LogicNode");
    }
    if (Pressed("IDLND_Cancel")) CloseDialog("IDD_LogicNode");
}

void CAnimGraphEditor::StoreLogicLink() {
    // Does nothing without a valid current link, so callers may store first without checking. Text
    // that is not a number stores a blend time of 0.
    if (selectedNode < 0 || size_t(selectedNode) >= project.nodes.size() || logicLink < 0) return;
    TAnimEditNode& n = project.nodes[size_t(selectedNode)];
    if (size_t(logicLink) >= n.links.size()) return;
    CopyText(n.links[size_t(logicLink)].command, g_GUI.GetText("IDLND_Command"));
    n.links[size_t(logicLink)].blendTime = ReadSeconds(g_GUI.GetText("IDLND_BlendTime"));
}

// Rebuilds the whole dialog from the node, so unsaved text in its fields is replaced; call
// `StoreLogicLink()` first where that text must survive.
void CAnimGraphEditor::RefreshLogicDialog() {
    if (selectedNode < 0 || size_t(selectedNode) >= project.nodes.size()) return;
    const TAnimEditNode& n = project.nodes[size_t(selectedNode)];
    g_GUI.SetCheck("IDLND_RND", n.randomLinkMove ? 1 : 0);
    g_GUI.ResetContent("IDLND_LinkList");
    for (const TAnimEditLink& l : n.links) {
        const int t = project.FindNode(l.target);
        // Every link gets a row, even one whose target is not found, because the row number is
        // used directly as the index into `links`.
        g_GUI.AddString("IDLND_LinkList", t >= 0 ? project.nodes[size_t(t)].name : "Node not set");
    }
    if (logicLink >= int(n.links.size())) logicLink = -1;
    g_GUI.SetCurSel("IDLND_LinkList", logicLink);
    g_GUI.ResetContent("IDLND_Node");
    for (const TAnimEditNode& other : project.nodes)
        if (!other.logicNode) g_GUI.AddString("IDLND_Node", other.name);
    if (logicLink == -1) {
        g_GUI.SetText("IDLND_Command", "");
        g_GUI.SetStyle("IDLND_Command", 0);
        g_GUI.SetText("IDLND_BlendTime", "0.0");
        g_GUI.SetStyle("IDLND_BlendTime", 1);
        g_GUI.SetCheck("IDLND_DefLink", 0);
        g_GUI.SetCurSel("IDLND_Node", -1);
        return;
    }
    const TAnimEditLink& l = n.links[size_t(logicLink)];
    g_GUI.SetText("IDLND_Command", l.command);
    g_GUI.SetStyle("IDLND_Command", 0);
    g_GUI.SetText("IDLND_BlendTime", FormatSeconds(l.blendTime).c_str());
    g_GUI.SetStyle("IDLND_BlendTime", 4);
    g_GUI.SetCheck("IDLND_DefLink", n.defaultLink == logicLink ? 1 : 0);
    int sel = -1;
    for (int i = 0; i < g_GUI.GetCount("IDLND_Node"); ++i)
        if (std::strcmp(g_GUI.GetString("IDLND_Node", i), l.target) == 0) sel = i;
    g_GUI.SetCurSel("IDLND_Node", sel);
}

// ---- the frame ----

void CAnimGraphEditor::Update(float dtMs) {
    if (!preview.IsOn()) return;
    // The preview is given the current project and selection each frame before it advances, so
    // edits reach it without a restart.
    preview.Show(project, selectedNode, selectedLink);
    preview.Update(dtMs);
}

void CAnimGraphEditor::DrawNodeTexts(int i, float x, float y) {
    const TAnimEditNode& n = project.nodes[size_t(i)];
    g_Font.DrawText(n.name, x - kTextX, n.logicNode ? y - 0.02f : y, 0.04f, 1, 1, 1, 1, kDepth);
    // A node may have no clip or a number outside the list; it then shows only its name. In the
    // clip line the name is cut to 60 characters, and the length is truncated to whole
    // milliseconds.
    if (!n.logicNode && n.clip >= 0 && size_t(n.clip) < project.clips.size()) {
        const TAnimSequence& c = project.clips[size_t(n.clip)];
        char line[160];
        std::snprintf(line, sizeof line, "%.60s %d ms", c.name, int(c.length));
        g_Font.DrawText(line, x - kTextX, y + 0.027f, 0.018f, 0.85f, 0.95f, 1, 1, kDepth);
    }
    if (std::strcmp(n.name, project.startNodeName) == 0)
        g_Font.DrawText("Start", x - kTextX, y - 0.045f, 0.03f, 1, 1, 0, 1, kDepth);
}

void CAnimGraphEditor::DrawCanvas() {
    GfxDevice* d = g_Device.GetDevice();
    if (!d) return;
    if (linkSource >= 0 && size_t(linkSource) < project.nodes.size()) {
        const TAnimEditNode& s = project.nodes[size_t(linkSource)];
        g_Device.DrawScreenLine(s.x + viewX, s.y + viewY, mouseNX, mouseNY, 0xFFFFFFFF);
    }
    // The depth test is off, so what is drawn later covers what came before: lines first, then
    // arrows, then nodes. `NodeAt()` depends on this order.
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    for (const TAnimEditNode& n : project.nodes) {
        if (n.logicNode) continue;
        for (const TAnimEditLink& l : n.links) {
            const int t = project.FindNode(l.target);
            if (t < 0) continue;
            const TAnimEditNode& target = project.nodes[size_t(t)];
            g_Device.DrawScreenLine(n.x + viewX, n.y + viewY, target.x + viewX, target.y + viewY, 0xFFFFFFFF);
        }
    }
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    for (size_t i = 0; i < project.nodes.size(); ++i) {
        const TAnimEditNode& n = project.nodes[i];
        if (n.logicNode) continue;
        for (size_t j = 0; j < n.links.size(); ++j) {
            const int t = project.FindNode(n.links[j].target);
            if (t < 0) continue;
            const TAnimEditNode& target = project.nodes[size_t(t)];
            const bool toLogic = target.logicNode;
            uint32_t colour = 0xFFAAFFFF;
            // The selected link's colour wins over the default link's, and that over the one for
            // links to logic nodes. A selected link to a logic node has its own colour.
            if (int(i) == selectedNode && int(j) == selectedLink)
                colour = toLogic ? 0xFFFFFF00 : 0xFFFFAAFF;
            else if (n.defaultLink == int(j))
                colour = 0xFFFFFF99;
            else if (toLogic)
                colour = 0xFFFFFF77;
            const float a = ArrowAngle(n.x, n.y, target.x, target.y);
            g_Buffers.WriteRotatedQuad(quad, a + 45, (n.x + target.x) / 2 + viewX, (n.y + target.y) / 2 + viewY,
                                       kArrowW, kArrowH, colour, 0, 0, 1, 1, kDepth);
            g_Shaders.SetShaders(nullptr, nullptr);
            g_Buffers.Bind(0, quad);
            g_Textures.Bind(0, arrowPicture);
            // One primitive draws only the first triangle of the strip, half of the quad. Turned
            // by the extra 45 degrees, that half serves as the arrow head; the node pictures below
            // draw both triangles.
            d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 1);
        }
    }
    for (size_t i = 0; i < project.nodes.size(); ++i) {
        const TAnimEditNode& n = project.nodes[i];
        const float x = n.x + viewX, y = n.y + viewY;
        uint32_t colour = 0xFFFFFFFF;
        if (int(i) == selectedNode && selectedLink == -1)
            colour = 0xFFFFAAFF;
        else if (int(i) == linkSource || int(i) == linkTarget)
            colour = 0xFFFFFFAA;
        if (n.logicNode)
            g_Buffers.WriteRotatedQuad(quad, 45, x, y, kDiamondW, kDiamondH, colour, 0, 0, 1, 1, kDepth);
        else
            g_Buffers.WriteScreenQuad(quad, x - kHalfW, y - kHalfH, 2 * kHalfW, 2 * kHalfH, colour, 0, 0, 1, 1, kDepth);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        g_Shaders.SetShaders(nullptr, nullptr);
        g_Buffers.Bind(0, quad);
        g_Textures.Bind(0, nodePicture);
        d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        // Texts need blending and the alpha test, while the node picture is drawn without them, so
        // both are switched on here and off again for the next node. Drawing each text right after
        // its node lets an overlapping later node cover it.
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        DrawNodeTexts(int(i), x, y);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    }
}

void CAnimGraphEditor::RenderFrame() {
    g_Device.BeginScene();
    g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    // The preview is drawn first so that canvas and panels lie over it. In a 1000 by 800 window
    // the four numbers are about 700, 480, 290 and 304, and the name of the playing node is
    // written just inside that corner.
    if (preview.IsOn()) {
        const float w = viewportWidth, h = viewportHeight;
        preview.Draw(uint32_t(w * 0.7f), uint32_t(h * 0.6f), uint32_t(w * 0.29f), uint32_t(h * 0.38f));
        SetupRenderStates();
        // `SetupRenderStates()` sets this index to 0, while the rest of the frame uses 1 as set
        // above, so it is put back.
        g_Device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        const std::string playing = preview.CurrentNodeName();
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        g_Font.DrawText(playing.c_str(), 0.71f, 0.6f, 0.03f, 1, 1, 0.6f, 1, kDepth);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    DrawCanvas();
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // The panels come after the canvas and the pointer after the panels, so the pointer stays
    // visible over everything. Both use additive blending, which has to be set again because
    // `DrawCanvas()` leaves another blend mode behind.
    g_GUI.RenderGUI();
    shell.DrawPointer(mouseNX, mouseNY);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.EndScene();
    PresentFrame();
}
