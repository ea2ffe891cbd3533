// The editors' application core: the window, the message and frame loop,
// frame timing and the frames-per-second counter, device-loss recovery and
// the order in which the per-frame hooks of the application run. The scene
// editor and the animation-graph editor derive from it; the screensaver
// hosts own their windows and loops.
//
// Unattended runs (tests, reviewers filming headless) take the options the
// screensaver takes: "--seconds N", "--capture DIR", "--size WxH", and
// "--script FILE", timed input fed through the platform's input layer
// (TInputScript.h); a scripted run never shows a file dialog: they take
// the script's "file" answers, or are cancelled.
// Depends on the engine managers, the scene manager, the sound manager and
// post-processing, and on the platform's window and message loop.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>

#include "app/GuiScriptTargets.h"
#include "app/TerminationSignals.h"
#include "app/TFrameCapture.h"
#include "app/TInputScript.h"
#include "app/UnattendedOptions.h"
#include "platform/GfxTypes.h"

class PlatformWindow;


class ICore {
public:
    static constexpr uint32_t kFpsTimerId = 7;
    static constexpr int kWindowWidth = 800, kWindowHeight = 600;

    ICore();
    virtual ~ICore();
    ICore(const ICore&) = delete;
    ICore& operator=(const ICore&) = delete;

    // Reads the command line: -1 to go on, else the exit code ("--help" and
    // "--version" answered: 0; a bad command line: 2, with one line on
    // standard error).
    int ParseCommandLine(int argc, char** argv);

    virtual intptr_t DefaultMessage(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);
    // The window, the log and the graphics system; false after a failure
    // it reported.
    virtual bool CreateAppWindow();
    virtual bool InitDevice();
    virtual void SetupRenderStates() {}
    virtual void InitApp() {}
    // The loop; returns the exit code.
    virtual int Run();
    virtual void OnDeviceLost() {}
    virtual void RestoreDevice();
    virtual void OnDeviceRestored() {}
    // One tick; D3D_OK, or the device's failure that skipped it.
    virtual GfxResult Frame();
    virtual void HandleKeys() {}
    virtual void HandleMouse() {}
    virtual void HandleDialogs() {}
    virtual void RefreshDialogs() {}
    // Frame time in milliseconds.
    virtual void Update(float /*dtMs*/) {}
    // BeginScene .. EndScene, then PresentFrame.
    virtual void RenderFrame() {}
    virtual void Shutdown() {}
    virtual void ReleaseDevice();

    // The message handler every message of the window reaches.
    intptr_t HandleMessage(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    PlatformWindow* Window() const { return window.get(); }
    bool IsUnattended() const { return run.unattended; }
    int ExitCode() const { return exitCode; }
    // Frames rendered since the loop started.
    int RenderedFrames() const { return renderedFrames; }

    bool running = false;
    bool active = false;
    float framesPerSecond = 0;
    float frameCounter = 0;
    float mouseNX = 0.3125f, mouseNY = 0.41666666f;
    float mouseX = 200, mouseY = 200;
    float viewportWidth = 640, viewportHeight = 480;
    float mouseFactor = 0;
    bool pointerFrozen = false;
    uint32_t lastTime = 0;

protected:
    // The program's name and one line about it, for "--help".
    virtual const char* ProgramName() const = 0;
    virtual const char* Description() const = 0;
    // The application's own options: 1 when argv[i] is one (i moved past
    // its value), 0 when not, -1 with a one-line reason in error. Their
    // lines of "--help" (each ending in a newline).
    // 2: the option was answered (as --version is), the run ends with 0.
    virtual int TakeAppOption(int /*argc*/, char** /*argv*/, int& /*i*/, std::string& /*error*/) { return 0; }
    // The close box: true to close (an editor may ask about unsaved work
    // first and close later itself).
    virtual bool MayClose() { return true; }
    // SIGTERM or SIGINT is about to end the run (a recovery copy is made).
    virtual void OnTerminate() {}
    virtual const char* AppOptionsHelp() const { return ""; }
    // Where the GUI manager joins the frame: its mouse processing (right
    // after the input devices are read) and the focused widget's keys
    // (right after the application's mouse handling).
    virtual void GuiMouse() {}
    virtual void GuiKeys() {}
    // The end of RenderFrame: the frame is filmed when capturing, presented
    // and counted.
    void PresentFrame();
    // Ends the run with a one-line message on standard error (and in the
    // log) and the exit code.
    void Fail(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));

    std::unique_ptr<PlatformWindow> window;
    TUnattendedOptions run;
    std::string scriptPath;
    TInputScript script;
    // Where the script's lines naming widgets find them: the GUI.
    GuiScriptTargets scriptTargets;
    TFrameCapture capture;
    bool deviceCreated = false;

private:
    void TearDown();
    void FeedScript();
    void CheckRunEnd();
    // Seconds of the run: frame time in a capture, else the clock.
    float RunSeconds() const;

    int exitCode = 0;
    int renderedFrames = 0;
    bool scriptedFiles = false;  // this run switched the file dialogs to scripted answers
    uint32_t runStart = 0;
    bool tornDown = false;
};

// The one core of the run (set by the constructor).
extern ICore* g_Core;
