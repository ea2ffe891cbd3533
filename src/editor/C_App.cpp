/*
 * Runs the scene editor: it reads the batch options, enters the project folder, and turns input
 * into camera motion, dialog commands and a drawn picture. The flags guiMode and g_Scene.playing
 * decide who gets the input: the GUI, the fly camera or the play test. HandleMouse and HandleKeys
 * set the camera's angles and velocity, Update makes the view and projection from them, and
 * RenderFrame draws. InitApp lends the member editing to g_Scene, which has to let go of it before
 * this object dies. A batch run exports from HandleKeys once and then destroys the window.
 */
#include "editor/C_App.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine/TCamera.h"
#include "engine/TInputDevices.h"
#include "engine/render/TPostProcess.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "gui/GUI_Manager.h"
#include "nodes/BuiltinTypes.h"
#include "platform/PathResolver.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"

namespace {
constexpr const char* kDialogFile = "Data/Editor/Scene_GUI.txt";
}  // namespace

// The camera is declared before editing in the class, so it is already built when editing receives
// it. The options dialog gets RestoreDevice as its callback for a changed display mode.
C_App::C_App() : editing(g_Scene, camera), options([this] { RestoreDevice(); }) {}

const char* C_App::AppOptionsHelp() const {
    // Static because the caller gets a bare pointer into the string, which has to outlive this
    // call.
    static const std::string help = std::string(TEditorShell::DataOptionHelp()) +
        "  /SCENE /SETTINGS   batch export: load Data/Scenes/SCENE of the project, export\n"
        "                     it as a saver with SaverData/SETTINGS and end (exit code 1\n"
        "                     with one line a missing file); '-' may stand for '/'\n"
        "  --recent           list the recent scenes, newest first, and end\n";
    return help.c_str();
}

// Returns 1 for a batch name, 2 once the recent list is printed, -1 with error set for a third
// name; the rest is the shell's answer. For "/INTRO /FULL" the first call stores INTRO as the
// scene, the second stores FULL as the settings and turns batch on.
int C_App::TakeAppOption(int argc, char** argv, int& i, std::string& error) {
    const char* a = argv[i];
    // A double dash is left for the long options, and a lone "/" or "-" has no name after it, so
    // both fall through to the checks below.
    if ((a[0] == '/' || (a[0] == '-' && a[1] != '-')) && a[1]) {
        // The first names the scene, the second the settings file.
        if (batchScene.empty()) {
            batchScene = a + 1;
        } else if (!batch) {
            batchIni = a + 1;
            batch = true;
        } else {
            error = std::string("one scene and one settings file only: '") + a + "'";
            return -1;
        }
        return 1;
    }
    if (std::strcmp(a, "--recent") == 0) {
        TRecentFiles recent("scenes");
        recent.Load();
        for (const std::string& e : recent.Entries()) std::printf("%s\n", e.c_str());
        if (recent.Entries().empty()) std::printf("no recent scenes\n");
        return 2;
    }
    return shell.TakeDataOption(argc, argv, i, error);
}

bool C_App::CreateAppWindow() {
    std::string why;
    if (!shell.EnterProjectFolder(why)) {
        Fail(1, "%s", why.c_str());
        return false;
    }
    if (!shell.ProgramFolder().empty()) editing.SetOwnDataRoot(shell.ProgramFolder());
    // A scene without settings leaves batch false and would open the normal editor, so it is
    // refused before a window exists.
    if (!batchScene.empty() && !batch) {
        Fail(2, "a batch export needs a settings file after the scene: /SCENE /SETTINGS");
        return false;
    }
    return ICore::CreateAppWindow();
}

C_App::~C_App() {
    // Only this object's own editing is withdrawn; g_Scene would otherwise keep a pointer into a
    // destroyed member.
    if (g_Scene.Editing() == &editing) g_Scene.SetEditing(nullptr);
}

Matrix C_App::Projection() {
    Matrix p;
    // Maps view depth kNear to 0 and kFar to 1 after the divide by w, which is the view depth
    // itself. At z = 300 the result is q * (300 - 0.05) = 300, and 300 / 300 = 1; at z = 0.05 it
    // is 0.
    const float q = kFar / (kFar - kNear);
    p.m[0][0] = 1.0f / std::tan(kFovX / 2);
    p.m[1][1] = 1.0f / std::tan(kFovY / 2);
    p.m[2][2] = q;
    p.m[2][3] = 1;
    p.m[3][2] = -q * kNear;
    p.m[3][3] = 0;
    return p;
}

// Sets the states that the drawing code takes as given. RenderFrame changes some of them for the
// GUI and puts them back to the values here, so a change to the blend or fill mode has to be made
// in both places.
void C_App::SetupRenderStates() {
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_FOGENABLE, 1);
    g_Device.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    const float fogStart = 0, fogEnd = 2200;
    uint32_t bits = 0;
    // Render states take 32-bit integers, so the float's bit pattern is copied over; a plain
    // conversion would pass a different number.
    std::memcpy(&bits, &fogStart, 4);
    g_Device.SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &fogEnd, 4);
    g_Device.SetRenderState(D3DRS_FOGEND, bits);
    g_Device.SetRenderState(D3DRS_FOGCOLOR, 0xFFA0A0A0);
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
    // The second texture uses the first set of texture coordinates, so both textures share one
    // mapping.
    g_Device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    g_Device.SetRenderState(D3DRS_ALPHAREF, 48);
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    for (uint32_t s = 0; s < 3; ++s) {
        // Samplers 0 and 1 repeat their texture, sampler 2 holds the edge texels.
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
    g_Device.SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    // Taken from the switch, so setting up the states again keeps wireframe on.
    g_Device.SetRenderState(D3DRS_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    g_Device.SetWorld(Matrix());
    g_Device.SetProjection(Projection());
}

void C_App::InitApp() {
    RegisterBuiltinTypes();
    g_PostProcess.AddBlurChain("Data/Shaders");
    shell.StartGui(kDialogFile);
    guiMode = true;
    pointerFrozen = false;
    std::srand(unsigned(std::time(nullptr)));
    editing.SetWindow(Window());
    // The scene's reset, which the core runs next, builds the editor's panels.
    g_Scene.SetEditing(&editing);
}

// The scene lets go of the editing first, so it is no longer installed while the widgets are
// destroyed.
void C_App::Shutdown() {
    g_Scene.SetEditing(nullptr);
    g_GUI.DestroyChildren();
}

void C_App::GuiMouse() { g_GUI.ProcessMouse(mouseNX, mouseNY, guiMode && !g_Scene.playing); }

void C_App::GuiKeys() {
    if (guiMode) g_GUI.ProcessKeys();
}

void C_App::HandleMouse() {
    // Passed on before the early return, so the editing learns of GUI mode as well as fly mode.
    editing.SetGuiMode(guiMode);
    if (guiMode || g_Scene.playing) return;
    camera.Wheel(g_Input.MouseWheel());
    camera.Look(g_Input.MouseDeltaX(), g_Input.MouseDeltaY());
}

// Loads the scene, exports it and destroys the window whatever the outcome. A missing file does
// not undo the export: the program is still reported as written, followed by one failure line for
// each missing file.
void C_App::RunBatch() {
    // Set before the work, so that a failed export is not tried again on a later frame.
    batchDone = true;
    const std::string scene = "Data/Scenes/" + batchScene, settings = "SaverData/" + batchIni;
    if (!editing.LoadSceneFile(ResolvePath(scene.c_str()))) {
        Fail(1, "%s: not a readable scene file", scene.c_str());
    } else {
        const TExportReport r = editing.ExportSaver(ResolvePath(settings.c_str()));
        if (!r.ok) {
            Fail(1, "%s", r.error.c_str());
        } else {
            std::printf("wrote %s\n", r.program.c_str());
            std::fflush(stdout);
            for (const std::string& m : r.missing) Fail(1, "missing: %s", m.c_str());
        }
    }
    if (Window()) Window()->Destroy();
}

// Left Alt switches between GUI and fly mode except during a play test. guiMode and pointerFrozen
// start out opposite in InitApp and flip together here, so the pointer is frozen exactly while
// flying.
void C_App::HandleKeys() {
    if (batch && !batchDone) {
        RunBatch();
        return;
    }
    if (g_Input.WasKeyPressed(DIK_LMENU) && !g_Scene.playing) {
        guiMode = !guiMode;
        pointerFrozen = !pointerFrozen;
    }
    if (g_Input.WasKeyPressed(DIK_F9)) {
        wireframe = !wireframe;
        g_Device.SetRenderState(D3DRS_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    }
    // Cleared ahead of the return below because Update still advances the camera in GUI mode.
    // Without this, switching modes with W held would leave the camera drifting.
    camera.velocity = {0, 0, 0};
    if (guiMode || g_Scene.playing) return;
    camera.Keys(g_Input.IsKeyDown(DIK_W), g_Input.IsKeyDown(DIK_S), g_Input.IsKeyDown(DIK_A), g_Input.IsKeyDown(DIK_D),
                g_Input.IsKeyDown(DIK_LSHIFT));
}

// An open options dialog takes the whole frame: the scene's dialogs and Quit are not looked at
// until it closes.
void C_App::HandleDialogs() {
    if (options.IsOpen()) {
        options.Poll();
        // Asked again after Poll, which may just have closed the dialog.
        editing.SetAppDialogOpen(options.IsOpen());
        return;
    }
    if (g_GUI.IsCommand("IDCP_Options", 2) || g_GUI.IsCommand("IDCP_Options", 5)) {
        options.Open();
        // Open does nothing when the dialog's widget is not found, so the real state is passed on,
        // not a plain true.
        editing.SetAppDialogOpen(options.IsOpen());
        return;
    }
    g_Scene.EditorDialogs();
    if (g_GUI.IsCommand("IDCP_Quit", 2) || g_GUI.IsCommand("IDCP_Quit", 5)) {
        if (editing.Work().MayQuit() && Window()) Window()->Destroy();
    }
}

// Unsaved changes ask first; a batch run never does.
bool C_App::MayClose() { return batch || editing.Work().MayQuit(); }

// Writes the recovery data without asking, where MayClose may put a question first.
void C_App::OnTerminate() { editing.Work().WriteRecovery(); }

void C_App::RefreshDialogs() { options.Refresh(); }

// Picks the view in order of priority: play test, preview through a scene camera, then the fly
// camera. The fly camera does not advance in the first two cases, so editing goes on from where it
// stood.
void C_App::Update(float dtMs) {
    if (g_Scene.playing) {
        // The scene's camera (its camera tracks) flies the play test.
        g_Device.SetView(g_Camera.ViewMatrix());
        return;
    }
    if (const Matrix* preview = editing.CameraPreview()) {
        // Looking through a camera of the scene, as the saver will.
        g_Device.SetView(g_Camera.ViewMatrix());
        g_Device.SetProjection(*preview);
        return;
    }
    camera.Advance(dtMs);
    // While editing, the scene's camera is the editor's: what is made or
    // placed "at the camera" lands where the editor looks from.
    g_Camera.xc = camera.position.x, g_Camera.yc = camera.position.y, g_Camera.zc = camera.position.z;
    // Both cameras hold these angles in degrees here, so they are copied without conversion.
    g_Camera.alpha = camera.yaw, g_Camera.betta = camera.pitch;
    g_Device.SetView(camera.View());
    // Set on each editing frame, which also undoes the projection a camera preview left behind.
    g_Device.SetProjection(Projection());
}

void C_App::RenderFrame() {
    // Capture starts before the clear and the scene pass, so both go into the picture that the
    // filters work on.
    if (postProcess) g_PostProcess.BeginCapture();
    g_Device.BeginScene();
    g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kBackground, 1.0f, 0);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Scene.RenderPass(true);
    if (postProcess) {
        g_PostProcess.ApplyFilters();
        g_PostProcess.Composite();
    }
    if (guiMode && !g_Scene.playing) {
        // The GUI comes after the composite and is therefore not blurred. It is drawn solid even
        // in wireframe mode, and with the depth test off it covers the scene in drawing order.
        g_Device.SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
        g_Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        g_GUI.RenderGUI();
        shell.DrawPointer(mouseNX, mouseNY);
        // The frame's start does not set the blend factors, so the additive pair from
        // SetupRenderStates has to be restored here for the next scene pass.
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        g_Device.SetRenderState(D3DRS_FILLMODE, wireframe ? D3DFILL_WIREFRAME : D3DFILL_SOLID);
    }
    g_Device.EndScene();
    PresentFrame();
}
