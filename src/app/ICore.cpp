/*
 * Carries an application from its command line to its exit code. ParseCommandLine, CreateAppWindow
 * and Run are called in that order; Run's loop empties the message queue, feeds the script and
 * then makes a frame, while window messages come back through g_Core to HandleMessage. Ending goes
 * one way: something destroys the window, WM_DESTROY tears everything down and posts the quit
 * message, and the loop leaves on it. The first failure's code is kept in exitCode and wins over
 * the quit code.
 */
#include "app/ICore.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <thread>

#include "log/TLogFile.h"
#include "app/Version.h"
#include "audio/TSoundManager.h"
#include "engine/TInputDevices.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TPostProcess.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformWindow.h"
#include "platform/ScriptedFileAnswers.h"
#include "scene/TScene.h"

// The window's callback captures nothing and finds the application through this pointer, so one
// application at a time receives messages.
ICore* g_Core = nullptr;

namespace {
constexpr const char* kCaption = "Velmor";
// While inactive the loop naps instead of blocking, so SIGTERM is answered.
constexpr int kIdleWaitMs = 10;
}  // namespace

ICore::ICore() {
    g_Core = this;
    script.SetTargets(&scriptTargets);
}

ICore::~ICore() {
    // Needs the window for its timer, so it comes before the window goes. The callback is then
    // taken off, so that destroying the window cannot call into an object half gone.
    TearDown();
    if (window) window->SetProc(nullptr);
    window.reset();
    if (g_Core == this) g_Core = nullptr;
}

// Returns -1 to go on, otherwise the exit code to end with: 0 after help or version, 2 for a bad
// option, 1 when the script or the capture folder cannot be opened.
int ICore::ParseCommandLine(int argc, char** argv) {
    const char* name = ProgramName();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        std::string error;
        if (std::strcmp(a, "--help") == 0) {
            std::printf(
                "usage: %s [OPTIONS]\n%s.\n\noptions:\n"
                "  --seconds N        run N seconds (0 to 3600; 0: one frame), then end\n"
                "  --capture DIR      film the run into DIR (created when missing) as PNG frames\n"
                "                     at 25 a second of frame time; 5 seconds unless --seconds\n"
                "  --size WxH         the window's size instead of 800x600\n"
                "  --script FILE      feed the timed input events of FILE, one a line:\n"
                "                     TIME COMMAND [ARGUMENTS], TIME in seconds from the start;\n"
                "                     move X Y | move ID | down/up/click [left|right|middle] |\n"
                "                     click ID [right|middle] | dclick [ID] | drag X Y X2 Y2 [right] |\n"
                "                     wheel N | select ID TEXT | file PATH | file cancel |\n"
                "                     key/keydown/keyup NAME (A, Space, Escape, F1, Left Shift) |\n"
                "                     text CHARACTERS | close; '#' after a blank starts a comment\n"
                "%s"
                "  --help, --version  this text, the version\n"
                "A timed run plays in a window of its own (offscreen with SDL_VIDEODRIVER=offscreen)\n"
                "and ends with exit code 0; so does closing the window or SIGTERM.\n",
                name, Description(), AppOptionsHelp());
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            std::printf("%s %s\n", name, kVelmorVersion);
            return 0;
        }
        // The application is asked first, so its options win over the shared ones. Negative is an
        // error, 0 not its option, 2 ends the program with success, any other positive number
        // means taken.
        const int own = TakeAppOption(argc, argv, i, error);
        if (own < 0) {
            std::fprintf(stderr, "%s: %s (try --help)\n", name, error.c_str());
            return 2;
        }
        if (own == 2) return 0;
        if (own > 0) continue;
        const int taken = TakeUnattendedOption(argc, argv, i, run, error);
        if (taken < 0) {
            std::fprintf(stderr, "%s: %s (try --help)\n", name, error.c_str());
            return 2;
        }
        if (taken > 0) continue;
        if (std::strcmp(a, "--script") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "%s: --script needs a file (try --help)\n", name);
                return 2;
            }
            scriptPath = argv[++i];
            continue;
        }
        std::fprintf(stderr, "%s: unknown option '%s' (try --help)\n", name, a);
        return 2;
    }
    // Done after the loop, so that --seconds and --capture may stand in either order.
    if (!run.captureFolder.empty() && !run.secondsGiven) run.seconds = kDefaultCaptureSeconds;
    if (!scriptPath.empty()) {
        std::string why;
        if (!script.Load(scriptPath, why)) {
            std::fprintf(stderr, "%s: %s\n", name, why.c_str());
            return 1;
        }
        // Answers left from before are dropped before scripted mode starts. The flag scriptedFiles
        // makes TearDown switch the mode off again.
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::SetScripted(true);
        scriptedFiles = true;
    }
    if (!run.captureFolder.empty()) {
        std::string why;
        // Opened last, so that a bad option or an unreadable script ends the program before a
        // folder is made.
        if (!capture.Open(run.captureFolder, why)) {
            std::fprintf(stderr, "%s: %s\n", name, why.c_str());
            return 1;
        }
    }
    return -1;
}

void ICore::Fail(int code, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // A message longer than 1023 characters is cut to fit, not overrun.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s: %s\n", ProgramName(), text);
    // Passed as an argument, not as the format, since the finished text may hold percent signs.
    g_Log.WriteLine("%s", text);
    // Later failures are often results of the first, so only the first sets the code.
    if (exitCode == 0) exitCode = code;
}

intptr_t ICore::DefaultMessage(PlatformWindow* w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    return DefaultWindowProc(w, msg, wParam, lParam);
}

bool ICore::CreateAppWindow() {
    // The settings file the original tools kept ("game.ini") held nothing:
    // no file is written for it.
    const int width = run.width > 0 ? run.width : kWindowWidth;
    const int height = run.height > 0 ? run.height : kWindowHeight;
    window = PlatformWindow::Create(kCaption, PlatformWindow::kDefaultPosition, PlatformWindow::kDefaultPosition,
                                    width, height, PlatformWindow::kCaption | PlatformWindow::kVisible,
                                    [](PlatformWindow* w, uint32_t msg, uintptr_t wp, intptr_t lp) {
                                        return g_Core ? g_Core->HandleMessage(w, msg, wp, lp)
                                                      : DefaultWindowProc(w, msg, wp, lp);
                                    });
    if (!window) {
        Fail(1, "cannot create the window");
        return false;
    }
    g_Log.OpenLog("Log.txt");
    if (g_Device.CreateDirect3D() != D3D_OK) {
        Fail(1, "cannot start the graphics system (no display with OpenGL 3.3 could be opened)");
        return false;
    }
    if (IsUnattended() || run.width > 0) {
        // A timed run films the window as it was made and leaves the
        // user's video settings alone.
        g_Device.Windowed = 1;
        g_Device.KeepWindowGeometry = true;
    } else {
        g_Device.LoadVideoSettings();
    }
    return true;
}

bool ICore::InitDevice() {
    if (g_Device.CreateDevice(window.get()) != 0) {
        Fail(1, "cannot create the render device (see Log.txt)");
        return false;
    }
    // Set as soon as the device exists: from here on ReleaseDevice must empty the managers too.
    deviceCreated = true;
    g_Log.WriteLine("Creating D3DDevice successfull");
    g_Log.WriteLine("");
    viewportWidth = float(g_Device.GetBackBufferWidth());
    viewportHeight = float(g_Device.GetBackBufferHeight());
    mouseFactor = 2.25f;
    // Until the mouse first moves the pointer stands a fifth of the way in, pixel 160 of 800. The
    // pixel and the fraction are kept side by side and must be changed together.
    mouseX = 0.2f * viewportWidth;
    mouseY = 0.2f * viewportHeight;
    mouseNX = mouseNY = 0.2f;
    g_Textures.Init(g_Device.BackBufferFormat, window.get());
    g_Buffers.Init(window.get());
    g_Shaders.LoadAll(window.get());
    g_Sound.InitAudio(window.get());
    g_PostProcess.Init();
    return true;
}

int ICore::Run() {
    // Never 0 without a window, even if no failure was noted.
    if (!window) return exitCode ? exitCode : 1;
    if (!InitDevice()) {
        TearDown();
        return exitCode;
    }
    SetupRenderStates();
    InitApp();
    g_Scene.Reset();
    g_Input.Create(window.get(), false);
    lastTime = runStart = TimeGetTime();
    PlatformMessage msg;
    PeekPlatformMessage(msg, false);
    running = true;
    ShowSystemCursor(false);
    SetPlatformTimer(window.get(), kFpsTimerId, 1000);
    int quitCode = 0;
    // Set between a feed and its frame. After feeding, the loop turns round to dispatch the new
    // messages; with fed set it then reaches Frame instead of feeding again, so each frame gets
    // one feed.
    bool fed = false;
    for (;;) {
        // The request is only a flag, acted on here, outside any message or frame. OnTerminate
        // runs while the window still stands, and the check for a destroyed window keeps later
        // turns from repeating it.
        if (g_TerminateRequested && window && !window->IsDestroyed()) {
            OnTerminate();
            window->Destroy();
        }
        // Each message restarts the loop, so a frame is made only when the queue is empty.
        if (PeekPlatformMessage(msg, true)) {
            if (msg.message == WM_QUIT) {
                quitCode = int(msg.wParam);
                break;
            }
            DispatchPlatformMessage(msg);
            continue;
        }
        if (!active || !running) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kIdleWaitMs));
            continue;
        }
        // The script's events of this moment are dispatched as messages
        // before the frame that sees them.
        if (!fed && !script.Done()) {
            FeedScript();
            fed = true;
            continue;
        }
        fed = false;
        Frame();
        // Only destroys the window; the loop goes on until the quit message arrives.
        CheckRunEnd();
    }
    running = false;
    return exitCode ? exitCode : quitCode;
}

// A film counts its own time, 50 frames at 25 a second being 2 seconds however long they took, so
// script events fall on the same frames in each run. Otherwise it is the clock since Run began.
float ICore::RunSeconds() const {
    if (capture.IsOpen()) return float(renderedFrames) / kCaptureFps;
    return float(TimeGetTime() - runStart) * 0.001f;
}

void ICore::FeedScript() {
    script.Feed(window.get(), RunSeconds());
    if (!script.Failed()) return;
    // A line that cannot be carried out ends the run: what follows it
    // would act on the wrong thing.
    Fail(1, "%s", script.Failure().c_str());
    if (window && !window->IsDestroyed()) window->Destroy();
}

void ICore::CheckRunEnd() {
    if (!window || window->IsDestroyed()) return;
    bool end = false;
    // A film ends by its frame count, 5 seconds at 25 being 125 frames, and has at least one. An
    // unfilmed timed run also waits for its first frame, so 0 seconds still shows one.
    if (capture.IsOpen())
        end = float(renderedFrames) >= std::max(1.0f, run.seconds * kCaptureFps);
    else if (run.unattended)
        end = renderedFrames > 0 && RunSeconds() >= run.seconds;
    if (end) window->Destroy();
}

// The GUI gets the mouse and the keys before the scene and the application do. Input and dialogs
// are handled even when the device is lost; only the update and the drawing are then left out.
GfxResult ICore::Frame() {
    if (!g_Device.GetDevice()) return D3DERR_INVALIDCALL;
    g_Input.ReadKeyboard();
    g_Input.ReadMouse();
    GuiMouse();
    g_Scene.EditorMouse(mouseNX, mouseNY, mouseX, mouseY, viewportWidth, viewportHeight, mouseFactor);
    HandleMouse();
    GuiKeys();
    g_Scene.EditorKeys();
    HandleKeys();
    HandleDialogs();
    RefreshDialogs();
    g_Scene.RefreshEditorPanels();
    // Asked again because the input and dialog steps above may have released the device.
    if (!g_Device.GetDevice()) return D3DERR_INVALIDCALL;
    // Lost means the device cannot be reset yet; not reset means it can be now.
    const GfxResult r = g_Device.TestCooperativeLevel();
    if (r == D3DERR_DEVICELOST) {
        OnDeviceLost();
        return r;
    }
    if (r == D3DERR_DEVICENOTRESET) {
        RestoreDevice();
        return r;
    }
    if (GfxFailed(r)) return r;
    const uint32_t now = TimeGetTime();
    // The signed difference survives the clock's wrap: from 4294967290 to 5 is 11 ms. A clock that
    // steps back counts as no time.
    float dtMs = float(int32_t(now - lastTime));
    if (dtMs < 0) dtMs = 0;
    lastTime = TimeGetTime();
    // A film is made of frame time: the same frames whatever the speed.
    if (capture.IsOpen()) dtMs = 1000.0f / kCaptureFps;
    // Textures and scene take seconds, Update takes milliseconds: a film's frame is 0.04 to the
    // first two and 40 to the last.
    const float dt = dtMs * 0.001f;
    g_Textures.Update(dt);
    g_Scene.Update(dt);
    Update(dtMs);
    RenderFrame();
    return D3D_OK;
}

void ICore::PresentFrame() {
    // Written before Present, after which the back buffer's content is no longer certain. Once a
    // failure is noted no more frames are written.
    if (capture.IsOpen() && exitCode == 0) {
        std::string failed;
        // A film with a hole is no film: the first frame that cannot be
        // written ends the run.
        if (!capture.WriteFrame(failed)) {
            Fail(1, "cannot write the frame %s", failed.c_str());
            if (window && !window->IsDestroyed()) window->Destroy();
            return;
        }
    }
    g_Device.Present();
    // This count restarts with each timer tick; renderedFrames runs on for the whole run and times
    // the film.
    frameCounter += 1.0f;
    ++renderedFrames;
}

void ICore::RestoreDevice() {
    g_Log.WriteLine("Restoring device.");
    // Resources the device holds must be let go before the reset, which fails while they exist. If
    // it fails they stay released, and the next frame comes here again.
    g_Textures.OnLostDevice();
    g_Shaders.OnLostDevice();
    g_Input.Release();
    if (g_Device.ResetDevice(window.get()) != 0) {
        // Still not possible: the next tick tries again.
        g_Log.WriteLine("Cannot reset the device.");
        return;
    }
    g_Input.Create(window.get(), false);
    SetupRenderStates();
    g_Device.RecreateQueries();
    g_Textures.OnResetDevice();
    g_Shaders.OnResetDevice();
    OnDeviceRestored();
    viewportWidth = float(g_Device.GetBackBufferWidth());
    viewportHeight = float(g_Device.GetBackBufferHeight());
    // The fraction is kept and the pixel follows the new size: 0.5 moves from 400 of 800 to 512 of
    // 1024.
    mouseX = mouseNX * viewportWidth;
    mouseY = mouseNY * viewportHeight;
    g_Log.WriteLine("Restore state to complete.");
    g_Log.WriteLine("");
    // Restarted, so the time spent restoring does not reach the scene as one huge step.
    lastTime = TimeGetTime();
}

void ICore::ReleaseDevice() {
    if (deviceCreated) {
        // Whatever was made with the device goes before the device does. Clearing the flag keeps a
        // second call from releasing the managers twice.
        g_Scene.ClearScene();
        g_PostProcess.Release();
        g_Textures.ReleaseAll();
        g_Shaders.Clear();
        g_Device.Release();
        g_Sound.CloseAudio();
        deviceCreated = false;
    } else {
        // The graphics system may have been started without a device being made, so it is released
        // here too.
        g_Device.Release();
    }
}

void ICore::TearDown() {
    // WM_DESTROY, a failed start and the destructor all lead here; the flag is set first, so only
    // the first call does the work, even if a step below leads back.
    if (tornDown) return;
    tornDown = true;
    if (scriptedFiles) {
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::SetScripted(false);
    }
    g_Log.CloseLog();
    // A run at a size of its own (--size) did not load the settings: it
    // must not write its size over them either.
    if (deviceCreated && !IsUnattended() && run.width <= 0) g_Device.SaveVideoSettings();
    // The application shuts down while the device and its managers still exist.
    Shutdown();
    ReleaseDevice();
    g_Input.Release();
    if (window) KillPlatformTimer(window.get(), kFpsTimerId);
}

// Cases that break do their own part and still get the default handling; those that return 0 keep
// the message from it.
intptr_t ICore::HandleMessage(PlatformWindow* w, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    switch (msg) {
        case WM_DESTROY:
            TearDown();
            PostQuitMessage(0);
            return 0;
        case WM_ACTIVATE:
            active = true;
            g_Input.Activate(true);
            break;
        case WM_CLOSE:
            // The answer is 0 even when closing is refused, or the default handling could close
            // the window after all.
            if (w && MayClose()) w->Destroy();
            return 0;
        case WM_SETCURSOR: ShowSystemCursor(false); break;
        case WM_TIMER:
            if (wParam == kFpsTimerId) {
                // The timer ticks every 1000 ms, so the frames counted since the last tick are the
                // frames per second.
                framesPerSecond = frameCounter;
                frameCounter = 0;
            }
            break;
        case WM_MOUSEMOVE:
            // The test for running also guards the division: it turns true only after InitDevice
            // has set the viewport's size.
            if (active && running && !pointerFrozen) {
                mouseX = float(MouseX(lParam));
                mouseY = float(MouseY(lParam));
                mouseNX = mouseX / viewportWidth;
                mouseNY = mouseY / viewportHeight;
            }
            break;
        default: return DefaultMessage(w, msg, wParam, lParam);
    }
    return DefaultMessage(w, msg, wParam, lParam);
}
