#include "saver/CSSWrapper_BRIX.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "log/TLogFile.h"
#include "app/Version.h"
#include "audio/TSoundManager.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/TCamera.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/BuiltinTypes.h"
#include "platform/ImageCodec.h"
#include "platform/MessageBox.h"
#include "platform/PlatformDisplays.h"
#include "platform/PlatformEvents.h"
#include "platform/SingleInstanceLock.h"
#include "platform/gtk/NativeDialog.h"
#include "platform/TRegistryStore.h"
#include "saver/ConfigDialogWindow.h"
#include "saver/SaverData.h"
#include "scene/TScene.h"

namespace {
constexpr const char* kWindowTitle = "Velmor 3D Saver";
constexpr unsigned kCaptureSeed = 1;
constexpr int kPreviewIdleMs = 20;
// The longest nap while a paced frame waits for its turn.
constexpr std::chrono::milliseconds kPacingNap{5};
constexpr int kTestWindowX = 50, kTestWindowY = 50, kTestWindowWidth = 600, kTestWindowHeight = 400;

// The one running saver: a second start finds the lock held.
std::unique_ptr<SingleInstanceLock>& InstanceLock() {
    static std::unique_ptr<SingleInstanceLock> lock;
    return lock;
}

TDialogPicture PictureFromData(const char* path) {
    TDialogPicture picture;
    std::vector<uint8_t> bytes;
    if (!ReadSaverFile(path, bytes)) return picture;
    TImageData image;
    if (DecodeImage(bytes.data(), bytes.size(), image) && !image.surfaces.empty() && !image.surfaces[0].empty()) {
        picture.width = int(image.info.width);
        picture.height = int(image.info.height);
        picture.rgba = image.surfaces[0][0];
        for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) std::swap(picture.rgba[i], picture.rgba[i + 2]);
    }
    return picture;
}
}  // namespace

CSSWrapper_BRIX::CSSWrapper_BRIX() = default;

CSSWrapper_BRIX::~CSSWrapper_BRIX() = default;

const char* CSSWrapper_BRIX::BuiltInRegistryKey() const { return "Software\\Velmor\\Saver"; }

void CSSWrapper_BRIX::Init(int argc, char** argv) {
    if (argc > 0 && argv[0] && *argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        programName = slash ? slash + 1 : argv[0];
    }
    RegisterBuiltinTypes();
    command = ParseSaverArguments(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    switch (command.action) {
        case TSaverCommand::kHelp: std::fputs(SaverUsage(programName.c_str()).c_str(), stdout); return;
        case TSaverCommand::kVersion: std::printf("%s %s\n", programName.c_str(), kVelmorVersion); return;
        case TSaverCommand::kError:
            std::fprintf(stderr, "%s: %s (try --help)\n", programName.c_str(), command.error.c_str());
            exitCode = 2;
            return;
        case TSaverCommand::kRun: break;
    }
    mode = command.mode;
    // A film is made of scene time, not wall time; with a fixed seed the
    // random choices (camera tracks, animation links) are the same too, so
    // two captures of one scene show the same frames.
    if (!command.captureFolder.empty()) std::srand(kCaptureSeed);
    if (!command.dataFolder.empty()) {
        std::string root, why;
        if (!FindDataRoot(command.dataFolder, root, why)) return Fail(1, "--data: %s", why.c_str());
        SetSaverDataRoot(root);
    }
    files = ReadConfigFiles(BuiltInRegistryKey());
    settings = files.config.defaults;
    if (command.log) files.hostLog = true;

    logEnabled = files.hostLog;
    g_Log.SetEnabled(logEnabled);
    g_Log.OpenLog(mode == Configure ? "Config_Log.txt" : "Saver_Log.txt");
    // Full screen, inside another program's window and unattended, nobody
    // may be there to close a dialog, and a modal one would stop the loop
    // (or hide behind the topmost window): messages go to standard error
    // and the log, and the run goes on as the failure allows.
    if (mode == FullScreen || mode == Preview || Unattended()) {
        SetMessageBoxHandler([name = programName](const char* text, const char* caption, MessageBoxIcon) {
            std::fprintf(stderr, "%s: %s%s%s\n", name.c_str(), caption && *caption ? caption : "",
                         caption && *caption ? " " : "", text ? text : "");
            g_Log.WriteLine("%s %s", caption ? caption : "", text ? text : "");
        });
    }
    if (Unattended() && !CheckUnattendedRun()) return;

    // The graphics system opens the display on the screen of the window we
    // are given (XScreenSaver runs one saver per screen).
    if (command.foreignWindow) UseScreenOfForeignWindow(command.foreignWindow);
    canRun = g_Device.CreateDirect3D() == D3D_OK;
    if (!canRun) return Fail(1, "cannot start the graphics system (no display with OpenGL 3.3 could be opened)");
    // XScreenSaver owns its savers' instances: it starts one per screen and
    // the next one while the last is still ending, so a lock held by either
    // would leave a screen black.
    if (!Unattended() && mode != ChangePassword && !command.underXScreenSaver) {
        TakeInstanceLock();
        if (!canRun) return;
    }
    EnumerateMonitors();
    if (mode == Preview || mode == FullScreen || mode == TestWindow) {
        PrepareRunSettings();
        if (!CreateSaverWindows()) g_Log.WriteLine("Cannot create Saver Window!");
        g_Log.WriteLine("Create Saver Window complete");
    }
}

void CSSWrapper_BRIX::Fail(int code, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", programName.c_str(), text);
    g_Log.WriteLine("%s", text);
    exitCode = code;
    canRun = false;
    quit = true;
}

// A timed run is a tool for authors and tests: what it needs is checked
// before anything starts, and anything missing ends it with a reason.
bool CSSWrapper_BRIX::CheckUnattendedRun() {
    if (!SaverHasFile("Data\\Scene.xml")) {
        if (!SaverDataPacked())
            Fail(1, "no scene: %s/Data has no Scene.xml", SaverDataRoot().c_str());
        else if (!SaverHasData())
            Fail(1,
                 "no scene: this program carries no Data archive (play an unpacked tree with --data DIR, or run a "
                 "saver exported with its data)");
        else
            Fail(1, "no scene: the program's Data archive holds no Data\\Scene.xml");
        return false;
    }
    std::error_code ec;
    std::string why;
    if (!command.captureFolder.empty() && !capture.Open(command.captureFolder, why)) {
        Fail(1, "%s", why.c_str());
        return false;
    }
    // An unpacked tree is played from its own folder: paths given here stay
    // where they were meant.
    for (std::string* path : {&command.captureFolder, &command.frameTimesFile})
        if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
    return true;
}

void CSSWrapper_BRIX::TakeInstanceLock() {
    InstanceLock() = std::make_unique<SingleInstanceLock>("velmor-saver");
    const SingleInstanceLock& lock = *InstanceLock();
    if (lock.GetState() == SingleInstanceLock::kHeldByOther) {
        // Not a failure: the system may start the saver while one runs.
        std::fprintf(stderr, "%s: another saver is running (it holds %s)\n", programName.c_str(),
                     lock.Path().c_str());
        g_Log.WriteLine("Another saver is already running.");
        canRun = false;
    } else if (lock.GetState() == SingleInstanceLock::kUnavailable) {
        // A saver that cannot lock still runs: a second copy is unlikely,
        // a screensaver that never starts is worse.
        std::fprintf(stderr, "%s: cannot use the lock file %s (%s); running without it\n", programName.c_str(),
                     lock.Path().c_str(), lock.Error().c_str());
        g_Log.WriteLine("Cannot use the lock file %s: %s", lock.Path().c_str(), lock.Error().c_str());
    }
}

// The settings of a run: the file's, the registry's on top, a mode the
// adapter has, and the command line's over all of them (never stored).
void CSSWrapper_BRIX::PrepareRunSettings() {
    TRegistryKey key;
    if (key.Open(files.config.registryPath)) ReadRegistrySettings(key, settings);
    NormaliseVideoMode(settings);
    ApplyRunOptions(command, settings);
}

void CSSWrapper_BRIX::EnumerateMonitors() {
    monitors.clear();
    int count = PlatformDisplayCount();
    for (int i = 0; i < count && int(monitors.size()) < kMaxMonitors; ++i) {
        PlatformDisplay d;
        if (!GetPlatformDisplay(i, d)) continue;
        MonitorRecord m;
        std::snprintf(m.description, sizeof m.description, "%s", d.name);
        m.left = d.x;
        m.top = d.y;
        m.right = d.x + d.width;
        m.bottom = d.y + d.height;
        m.hasMonitor = d.width > 0 && d.height > 0;
        monitors.push_back(m);
    }
}

bool CSSWrapper_BRIX::CreateSaverWindows() {
    auto proc = [this](PlatformWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) { return WindowProc(w, msg, wp, lp); };
    if (command.foreignWindow) {
        // A window handed in by the screensaver daemon (or the preview's parent).
        windows.push_back(PlatformWindow::CreateFromForeign(command.foreignWindow, proc));
    } else if (mode == Preview) {
        // The pane was painted before we joined it, so no expose will come:
        // paint once at the start, as a newly made window would be.
        if (command.parentWindow > 0) {
            windows.push_back(PlatformWindow::CreateFromForeign(uint64_t(command.parentWindow), proc));
            if (windows.back()) PostPlatformMessage(windows.back().get(), WM_PAINT);
        }
    } else if (mode == FullScreen) {
        for (MonitorRecord& m : monitors) {
            if (!m.hasMonitor) continue;
            auto w = PlatformWindow::Create(kWindowTitle, m.left, m.top, m.right - m.left, m.bottom - m.top,
                                            PlatformWindow::kPopup | PlatformWindow::kTopmost |
                                                PlatformWindow::kVisible,
                                            proc);
            m.window = w.get();
            if (w) windows.push_back(std::move(w));
        }
    } else if (mode == TestWindow) {
        // Client 600 x 400 at (50, 50); a timed run (a capture above all)
        // films at the settings' mode.
        int width = kTestWindowWidth, height = kTestWindowHeight;
        if (Unattended()) {
            width = settings.width;
            height = settings.height;
        }
        windows.push_back(PlatformWindow::Create(kWindowTitle, kTestWindowX, kTestWindowY, width, height,
                                                 PlatformWindow::kCaption | PlatformWindow::kVisible, proc));
    }
    if (!windows.empty() && !windows[0]) windows.clear();
    mainWindow = windows.empty() ? nullptr : windows[0].get();
    ShowSystemCursor(false);
    return mainWindow != nullptr;
}

void CSSWrapper_BRIX::Main() {
    if (!canRun) return;
    if (mode == Configure) {
        ShowConfigDialog();
    } else if (mode == ChangePassword) {
        // Passwords belong to the desktop's screen locker here.
        g_Log.WriteLine("Passwords are managed by the system's screen locker; nothing to change.");
        std::fprintf(stderr, "%s: passwords are managed by the system's screen locker\n", programName.c_str());
        g_Log.CloseLog();
    } else {
        Run();
        WriteFrameTimes();
        for (auto& w : windows)
            if (w && !w->IsDestroyed() && !w->IsForeign()) w->Destroy();
    }
    // The graphics system made in Init is let go here in every mode, while
    // the platform's own static state still exists.
    g_Device.Release();
}

void CSSWrapper_BRIX::ShowConfigDialog() {
    TConfigDevice device;
    device.normaliseVideoMode = NormaliseVideoMode;
    if (g_Device.GetAdapterCount() > 0) {
        const TAdapterInfo& a = g_Device.GetAdapter(0);
        for (int i = 0; i < a.modeCount; ++i) device.modes.push_back({a.modes[i].width, a.modes[i].height, a.modes[i].Bits() == 32});
        for (int t = 2; t <= 16; ++t)
            if (a.multiSample[t - 1]) device.multisampleLevels.push_back(t);
    }
    TConfigDialog dialog(files.config, files.texts, device, DialogWithGraphics());
    TRegistryKey key;
    TSaverSettings starting = files.config.defaults;
    if (key.Open(files.config.registryPath)) ReadRegistrySettings(key, starting);
    dialog.Init(starting);
    TDialogPicture picture = PictureFromData("Data/Bitmap/screen_settings.bmp");
    TDialogPicture logo = PictureFromData("Data/Bitmap/Logo.bmp");
    // SIGTERM and SIGINT close the dialog as its close box does.
    SetNativeDialogStopFlag(&g_TerminateRequested);
    int result = ShowConfigDialogWindow(dialog, files.texts, picture, logo);
    if (result < 0) {
        Fail(1, "the settings dialog needs a display");
    } else if (result == IDOK && !WriteRegistrySettings(key, dialog.Working())) {
        // The user pressed OK and expects the settings kept: say they were not.
        const std::string where = key.IsOpen() ? key.Path() : TRegistryKey::DefaultRoot();
        const std::string text = "The settings could not be saved to " + where + ".";
        g_Log.WriteLine("%s", text.c_str());
        ShowMessageBox(text.c_str(), "Settings not saved", MB_ICON_ERROR);
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), text.c_str());
        exitCode = 1;
    }
    g_Log.CloseLog();
}

void CSSWrapper_BRIX::Run() {
    if (!mainWindow) return Fail(1, "cannot create the saver's window");
    if (mode != Preview) {
        // The engine reads an unpacked tree from the folder that holds it.
        if (!SaverDataPacked() && chdir(SaverDataRoot().c_str()) != 0)
            return Fail(1, "cannot enter %s: %s", SaverDataRoot().c_str(), std::strerror(errno));
        if (!CreateRenderDevice(mainWindow)) {
            // Without a device every frame would stop at once, spinning.
            return Fail(1, "cannot create the render device at %d x %d (see the log with --log)", settings.width,
                        settings.height);
        }
        if (quit) return;  // a capture that could not write the loading picture
        LoadDigits();
        LoadScene();
    }
    SetPlatformTimer(mainWindow, kFpsTimerId, 1000);
    pacer.SetLimit(command.captureFolder.empty() ? command.maxFps : 0);
    // A lost display ends the process from inside the window system's
    // library: the log says why before it goes.
    SetDisplayLostHook([] {
        g_Log.WriteLine("The connection to the display was lost.");
        g_Log.CloseLog();
    });
    quit = false;
    lastTime = runStart = TimeGetTime();
    while (!quit) {
        if (g_TerminateRequested) {
            SaverShutdown();
            break;
        }
        if (HostWindowGone()) {
            // The preview pane was closed, or XScreenSaver took its window
            // away: nothing is left to draw into, which ends a run as
            // deactivation does.
            g_Log.WriteLine("The window we draw into is gone.");
            SaverShutdown();
            break;
        }
        PlatformMessage msg;
        if (PeekPlatformMessage(msg, true)) {
            if (msg.message == WM_QUIT) break;
            DispatchPlatformMessage(msg);
        } else if (mode != Preview) {
            const SaverFramePacer::Clock::time_point now = SaverFramePacer::Clock::now();
            const SaverFramePacer::Clock::duration wait = pacer.Wait(now);
            if (wait > SaverFramePacer::Clock::duration{}) {
                // Short naps keep messages and SIGTERM answered.
                std::this_thread::sleep_for(std::min<SaverFramePacer::Clock::duration>(wait, kPacingNap));
                continue;
            }
            pacer.FrameStarted(now);
            Frame();
        } else {
            // The preview only repaints; a short nap instead of a blocking
            // wait, which a window handed in by its parent may never end,
            // keeps SIGTERM answered.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPreviewIdleMs));
            if (Unattended() && float(TimeGetTime() - runStart) >= command.seconds * 1000.0f) SaverShutdown();
        }
    }
}

bool CSSWrapper_BRIX::CreateRenderDevice(PlatformWindow* window) {
    int width = settings.width, height = settings.height;
    if ((settings.useDesktopSettings && !(mode == TestWindow && Unattended())) || command.foreignWindow)
        window->GetClientSize(width, height);
    g_Device.SetVideoMode(width, height, settings.bits, settings.multisample);
    // The test window and windows handed in keep their size and place (the
    // back buffer takes their client size); full screen takes the display's
    // mode.
    g_Device.Windowed = mode == FullScreen && !command.foreignWindow ? 0 : 1;
    g_Device.KeepWindowGeometry = true;
    // --scale wins over the stored quality choice.
    g_Device.BackBufferScale = command.renderScale > 0 ? command.renderScale : float(settings.renderScale) / 100.0f;
    // Unpaced (--max-fps 0) means unpaced by the display too.
    g_Device.WaitForVerticalBlank = command.maxFps != 0;
    if (g_Device.CreateDevice(window) != 0) {
        g_Log.WriteLine("Cannot create D3D_Device");
        return false;
    }
    deviceCreated = true;
    // Packed mode reads the archive; an unpacked tree (--data) is read from
    // disk as the editors read theirs.
    const bool packed = SaverDataPacked();
    g_Textures.IsPacked = packed;
    g_Shaders.IsPacked = packed;
    g_Meshes.IsPacked = packed;
    g_AnimGraphs.IsPacked = packed;
    g_Sound.IsPacked = packed;
    g_Textures.Init(g_Device.BackBufferFormat, window);
    g_Shaders.LoadAll(window);
    g_Buffers.Init(window);
    overlay.Init();
    g_Sound.InitAudio(window);
    const TSaverVolumes volumes = SoundVolumes(settings);
    g_Sound.SetMasterVolume(volumes.master);
    g_Sound.SetMusicVolume(volumes.music);
    g_Sound.SetEffectsVolume(volumes.effects);
    g_Device.Brightness = settings.gamma;
    g_Device.ApplyBrightness();
    g_Log.WriteLine("Create D3D_Device Complete");
    SetupRenderStates();
    g_Log.WriteLine("Init D3D_Device Complete");
    ShowLoadingScreen();
    return true;
}

void CSSWrapper_BRIX::LoadScene() {
    g_Scene.Reset();
    UseSaverFile("Data\\Scene.xml", "scene", [](const char* path) { return g_Scene.LoadScene(path) == 0; });
    g_Scene.Play();
    g_Log.WriteLine("All Data Was Loaded.");
}

void CSSWrapper_BRIX::SetupRenderStates() {
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    float fogStart = 0.0f, fogEnd = 2200.0f;
    uint32_t bits;
    std::memcpy(&bits, &fogStart, 4);
    g_Device.SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &fogEnd, 4);
    g_Device.SetRenderState(D3DRS_FOGEND, bits);
    g_Device.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
    g_Device.SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    g_Device.SetRenderState(D3DRS_FOGCOLOR, 0xFFA0A0A0);
    g_Device.SetTextureTimesDiffuse(0);
    g_Device.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    g_Device.SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    g_Device.SetRenderState(D3DRS_ALPHAREF, 48);
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    for (uint32_t s = 0; s < 2; ++s) {
        g_Device.SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        g_Device.SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    }
    g_Device.SetSamplerState(2, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_Device.SetSamplerState(2, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_Device.SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_Device.SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    g_Device.SetRenderState(D3DRS_DITHERENABLE, 1);
    g_Device.SetRenderState(D3DRS_SPECULARENABLE, 0);
    g_Device.SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    g_Device.SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    g_Device.SetWorld(Matrix());
    Matrix projection;
    projection.m[0][0] = 1.0f / std::tan(0.35342917f);
    projection.m[1][1] = 1.0f / std::tan(0.28797933f);
    projection.m[2][2] = 1.0001667f;
    projection.m[2][3] = 1.0f;
    projection.m[3][2] = -0.0500083f;
    projection.m[3][3] = 1.0f;
    g_Device.SetProjection(projection);
    for (uint32_t s = 0; s < 4; ++s) {
        g_Device.SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
        g_Device.SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    }
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
}

void CSSWrapper_BRIX::ShowLoadingScreen() {
    g_Log.WriteLine("Load Not_table_alpha texture complete");
    overlay.LoadLoadingPictures();
    g_Log.WriteLine("Load Loading Texture complete.");
    // Once for each buffer of the swap chain, so the picture stays while loading.
    for (int i = 0; i < 2; ++i) {
        g_Device.Clear(D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        g_Device.BeginScene();
        overlay.DrawLoadingScreen();
        g_Device.EndScene();
        presentParity = !presentParity;
        CaptureFrame();
        if (quit) return;
        g_Device.Present();
    }
    g_Log.WriteLine("Draw Loading Screen complete.");
    g_Log.WriteLine("Unload Loading Data complete.");
    g_Log.WriteLine("");
}

void CSSWrapper_BRIX::LoadDigits() {
    overlay.LoadDigits();
    g_Log.WriteLine("Load Digit textures complete");
}

void CSSWrapper_BRIX::Frame() {
    if (!deviceCreated) return;
    uint32_t now = TimeGetTime();
    float dtMs = static_cast<float>(static_cast<int32_t>(now - lastTime));
    if (dtMs < 0) dtMs = 0;
    lastTime = TimeGetTime();
    GfxResult r = g_Device.TestCooperativeLevel();
    if (r == D3DERR_DEVICENOTRESET) {
        g_Log.WriteLine("Device was lost.");
        g_Log.WriteLine("Try to restore.");
        g_Log.WriteLine("Restore state to complete.");
        g_Log.WriteLine("");
        presentParity = true;
        lastTime = TimeGetTime();
        return;
    }
    if (GfxFailed(r)) return;
    const bool capturing = !command.captureFolder.empty();
    float dt = dtMs * 0.001f;
    if (capturing) dt = 1.0f / kCaptureFps;
    g_Textures.Update(dt);
    g_Scene.Update(dt);
    UpdateView();
    RenderFrame();
    if (!command.frameTimesFile.empty())
        frameTimes.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count());
    presentParity = !presentParity;
    ++frameCounter;
    if (quit) return;  // the frame could not be written
    ++sceneFrames;
    // A film of N seconds holds N x 25 scene frames after the loading
    // picture, and at least one.
    if (capturing ? float(sceneFrames) >= std::max(1.0f, command.seconds * kCaptureFps)
                  : Unattended() && float(TimeGetTime() - runStart) >= command.seconds * 1000.0f)
        SaverShutdown();
}

bool CSSWrapper_BRIX::HostWindowGone() {
    if (!mainWindow || !mainWindow->IsForeign()) return false;
    // An X error tells us to look at once; otherwise the once-a-second
    // timer looks.
    if (!TakeWindowSystemError() && !checkHostWindow) return false;
    checkHostWindow = false;
    return mainWindow->ForeignWindowGone();
}

void CSSWrapper_BRIX::WriteFrameTimes() {
    if (command.frameTimesFile.empty() || exitCode != 0) return;
    FILE* f = std::fopen(command.frameTimesFile.c_str(), "w");
    bool ok = f != nullptr;
    for (size_t i = 0; ok && i < frameTimes.size(); ++i) ok = std::fprintf(f, "%lld\n", frameTimes[i]) > 0;
    if (f) ok = std::fclose(f) == 0 && ok;
    if (!ok) Fail(1, "cannot write %s", command.frameTimesFile.c_str());
}

void CSSWrapper_BRIX::UpdateView() { g_Device.SetView(g_Camera.ViewMatrix()); }

void CSSWrapper_BRIX::RenderFrame() {
    g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    g_Device.BeginScene();
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ALPHAREF, 5);
    g_Scene.RenderPass(true);
    DrawOverlay();
    g_Device.EndScene();
    CaptureFrame();
    if (!quit) g_Device.Present();
}

void CSSWrapper_BRIX::DrawOverlay() {
    time_t t = time(nullptr);
    struct tm local {};
    localtime_r(&t, &local);
    overlay.DrawOverlay(settings.showTime, settings.clock24h, local.tm_hour, local.tm_min, local.tm_sec,
                        settings.showFPS, framesPerSecond);
}

void CSSWrapper_BRIX::CaptureFrame() {
    if (!capture.IsOpen() || !g_Device.GetDevice() || quit) return;
    // A film with a hole is no film: the first frame that cannot be written
    // ends the run.
    std::string failed;
    if (!capture.WriteFrame(failed)) {
        Fail(1, "cannot write the frame %s", failed.c_str());
        SaverShutdown();
    }
}

intptr_t CSSWrapper_BRIX::WindowProc(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_PAINT:
            if (mode == Preview) {
                overlay.DrawPreview(window);
                return 0;
            }
            break;
        case WM_DESTROY: quit = true; return 1;
        case WM_CLOSE:
            // The close box ends the run like a closing input, with the
            // device, the sound and the log closed properly.
            SaverShutdown();
            return 1;
        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            if (Unattended() || InsideOtherWindow()) break;
            Close(wParam);
            return 1;
        case WM_ACTIVATEAPP:
            if (wParam == 0 && !Unattended() && !InsideOtherWindow()) {
                Close(wParam);
                return 1;
            }
            break;
        case WM_MOUSEMOVE:
            if (!InsideOtherWindow() && settings.exitOnMouseMove && !Unattended() && --mouseMovesLeft < 0) {
                Close(wParam);
                return 1;
            }
            break;
        case WM_SETCURSOR:
            if (mode == FullScreen) return 1;
            break;
        case WM_SYSCOMMAND:
            if (mode == FullScreen &&
                (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW || wParam == SC_CLOSE || wParam == SC_SCREENSAVE)) {
                Close(wParam);
                return 1;
            }
            break;
        case WM_TIMER:
            if (wParam == kFpsTimerId) {
                framesPerSecond = frameCounter;
                frameCounter = 0;
                // The other program may have resized its window, or taken it away.
                if (window && window->IsForeign()) {
                    window->FitToParent();
                    checkHostWindow = true;
                }
            }
            break;
        case WM_POWERBROADCAST:
            if (wParam == PBT_APMSUSPEND) Close(wParam);
            break;
        default: break;
    }
    return DefaultWindowProc(window, msg, wParam, lParam);
}

void CSSWrapper_BRIX::Close(uintptr_t wParam) {
    // In the test window only the space bar (and the close box) end the run.
    if (mode == TestWindow && wParam != VK_SPACE) return;
    SaverShutdown();
}

void CSSWrapper_BRIX::SaverShutdown() {
    if (deviceCreated) {
        g_Device.Brightness = 100;
        g_Device.ApplyBrightness();
        g_Scene.ClearScene();
        g_Textures.ReleaseAll();
        g_Device.Release();
        g_Sound.CloseAudio();
        deviceCreated = false;
    }
    if (mainWindow) KillPlatformTimer(mainWindow, kFpsTimerId);
    quit = true;
    g_Log.CloseLog();
}
