#include "saver/CSSWrapper_BRIX.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "app/TLogFile.h"
#include "audio/TSoundManager.h"
#include "engine/files/DataFiles.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/TCamera.h"
#include "engine/archive/TMediaArchive.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/BuiltinTypes.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformDisplays.h"
#include "platform/PlatformEvents.h"
#include "platform/SingleInstanceLock.h"
#include "platform/TRegistryStore.h"
#include "saver/ConfigDialogWindow.h"
#include "scene/TScene.h"

volatile std::sig_atomic_t g_SaverTerminate = 0;

namespace {
constexpr const char* kWindowTitle = "Velmor 3D Saver";
// The capture run's frame rate: fixed, so captures do not depend on speed.
constexpr float kCaptureFps = 25.0f;
constexpr int kPreviewIdleMs = 20;

void OnTerminate(int) { g_SaverTerminate = 1; }

// The one running saver: a second start finds the lock held.
std::unique_ptr<SingleInstanceLock>& InstanceLock() {
    static std::unique_ptr<SingleInstanceLock> lock;
    return lock;
}

TDialogPicture PictureFromArchive(const TMediaArchive& archive, const char* path) {
    TDialogPicture picture;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!ExtractArchiveFile(&data, &size, path, archive, "")) return picture;
    TImageData image;
    if (DecodeImage(data, size, image) && !image.surfaces.empty() && !image.surfaces[0].empty()) {
        picture.width = int(image.info.width);
        picture.height = int(image.info.height);
        picture.rgba = image.surfaces[0][0];
        for (size_t i = 0; i + 3 < picture.rgba.size(); i += 4) std::swap(picture.rgba[i], picture.rgba[i + 2]);
    }
    std::free(data);
    return picture;
}
}  // namespace

void InstallSaverSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnTerminate;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

CSSWrapper_BRIX::CSSWrapper_BRIX() = default;

CSSWrapper_BRIX::~CSSWrapper_BRIX() = default;

const char* CSSWrapper_BRIX::BuiltInRegistryKey() const { return "Software\\Velmor\\Saver"; }

void CSSWrapper_BRIX::Init(int argc, char** argv) {
    RegisterBuiltinTypes();
    files = ReadConfigFiles(SaverArchive(), BuiltInRegistryKey());
    settings = files.config.defaults;

    command = ParseSaverArguments(argc, argv, std::getenv("XSCREENSAVER_WINDOW"));
    if (command.log) files.hostLog = true;
    mode = command.mode;

    logEnabled = files.hostLog;
    g_Log.SetEnabled(logEnabled);
    g_Log.OpenLog(mode == Configure ? "Config_Log.txt" : "Saver_Log.txt");

    canRun = g_Device.CreateDirect3D() == D3D_OK;
    if (canRun && mode != Configure && mode != ChangePassword) {
        InstanceLock() = std::make_unique<SingleInstanceLock>("velmor-saver");
        if (!InstanceLock()->Held()) {
            g_Log.WriteLine("Another saver is already running.");
            canRun = false;
        }
    }
    if (!canRun) return;
    EnumerateMonitors();
    if (mode == Preview || mode == FullScreen || mode == TestWindow) {
        if (!CreateSaverWindows()) g_Log.WriteLine("Cannot create Saver Window!");
        g_Log.WriteLine("Create Saver Window complete");
    }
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
        int width = 600, height = 400;
        if (Unattended()) {
            width = settings.width;
            height = settings.height;
        }
        windows.push_back(PlatformWindow::Create(kWindowTitle, 50, 50, width, height,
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
        std::fputs("velmor-saver: passwords are managed by the system's screen locker\n", stderr);
        g_Log.CloseLog();
    } else {
        TRegistryKey key;
        if (key.Open(files.config.registryPath)) ReadRegistrySettings(key, settings);
        NormaliseVideoMode(settings);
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
    TDialogPicture picture = PictureFromArchive(SaverArchive(), "Data/Bitmap/screen_settings.bmp");
    TDialogPicture logo = PictureFromArchive(SaverArchive(), "Data/Bitmap/Logo.bmp");
    int result = ShowConfigDialogWindow(dialog, files.texts, picture, logo);
    if (result < 0) std::fputs("velmor-saver: the settings dialog needs a display\n", stderr);
    if (result == IDOK && key.IsOpen()) WriteRegistrySettings(key, dialog.Working());
    g_Log.CloseLog();
}

void CSSWrapper_BRIX::Run() {
    if (mode != Preview && mainWindow) {
        if (CreateRenderDevice(mainWindow)) {
            LoadDigits();
            LoadScene();
        }
    }
    if (mainWindow) SetPlatformTimer(mainWindow, kFpsTimerId, 1000);
    quit = false;
    lastTime = runStart = TimeGetTime();
    while (!quit) {
        if (g_SaverTerminate) {
            SaverShutdown();
            break;
        }
        PlatformMessage msg;
        if (PeekPlatformMessage(msg, true)) {
            if (msg.message == WM_QUIT) break;
            DispatchPlatformMessage(msg);
        } else if (!mainWindow) {
            break;  // nothing to show: no reason to spin
        } else if (mode != Preview) {
            Frame();
        } else {
            // The preview only repaints; a short nap instead of a blocking
            // wait, which a window handed in by its parent may never end,
            // keeps SIGTERM answered.
            std::this_thread::sleep_for(std::chrono::milliseconds(kPreviewIdleMs));
        }
    }
}

bool CSSWrapper_BRIX::CreateRenderDevice(PlatformWindow* window) {
    int width = settings.width, height = settings.height;
    if (settings.useDesktopSettings || command.foreignWindow) window->GetClientSize(width, height);
    if (mode == TestWindow && Unattended()) {
        width = settings.width;
        height = settings.height;
    }
    g_Device.SetVideoMode(width, height, settings.bits, settings.multisample);
    // The test window and windows handed in keep their size; full screen
    // takes the display's mode.
    g_Device.Windowed = mode == FullScreen && !command.foreignWindow ? 0 : 1;
    if (g_Device.CreateDevice(window) != 0) {
        g_Log.WriteLine("Cannot create D3D_Device");
        return false;
    }
    deviceCreated = true;
    g_Textures.IsPacked = true;
    g_Shaders.IsPacked = true;
    g_Meshes.IsPacked = true;
    g_AnimGraphs.IsPacked = true;
    g_Sound.IsPacked = true;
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
    ExtractToTempFile(SaverArchive(), "Data\\Scene.xml", "scene", [](const char* path) {
        return g_Scene.LoadScene(path) == 0;
    });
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
    if (capturing ? capturedFrames >= command.seconds * kCaptureFps
                  : Unattended() && float(TimeGetTime() - runStart) >= command.seconds * 1000.0f)
        SaverShutdown();
}

void CSSWrapper_BRIX::WriteFrameTimes() const {
    if (command.frameTimesFile.empty()) return;
    FILE* f = std::fopen(command.frameTimesFile.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "velmor-saver: cannot write %s\n", command.frameTimesFile.c_str());
        return;
    }
    for (long long t : frameTimes) std::fprintf(f, "%lld\n", t);
    std::fclose(f);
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
    g_Device.Present();
}

void CSSWrapper_BRIX::DrawOverlay() {
    time_t t = time(nullptr);
    struct tm local {};
    localtime_r(&t, &local);
    overlay.DrawOverlay(settings.showTime, settings.clock24h, local.tm_hour, local.tm_min, local.tm_sec,
                        settings.showFPS, framesPerSecond);
}

void CSSWrapper_BRIX::CaptureFrame() {
    if (command.captureFolder.empty() || !g_Device.GetDevice()) return;
    std::vector<uint32_t> argb;
    uint32_t w = 0, h = 0;
    if (!g_Device.GetDevice()->ReadRenderTarget(argb, w, h)) return;
    char name[64];
    std::snprintf(name, sizeof name, "/frame%05d.png", capturedFrames++);
    if (!WritePngFile(command.captureFolder + name, argb, w, h))
        g_Log.WriteLine("Cannot write %s%s", command.captureFolder.c_str(), name);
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
            if (Unattended()) break;
            Close(wParam);
            return 1;
        case WM_ACTIVATEAPP:
            if (wParam == 0 && !Unattended() && !command.foreignWindow) {
                Close(wParam);
                return 1;
            }
            break;
        case WM_MOUSEMOVE:
            if (mode != Preview && settings.exitOnMouseMove && !Unattended() && --mouseMovesLeft < 0) {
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
