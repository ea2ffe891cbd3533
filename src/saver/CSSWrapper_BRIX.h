// The screensaver host: the screensaver protocol (configure, preview, full
// screen on every display, test window, password change), the render device
// at the configured mode, the loading picture, the scene from the data
// archive played until a closing input, the clock and frames-per-second
// overlay, and shutdown. CSSWrapper (CSSWrapper.h) is the variant with the
// graphics controls in its dialog.
// Depends on the engine, the scene, the audio, the saver settings and the
// platform's windows and dialogs.
#pragma once

#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/TerminationSignals.h"
#include "app/TFrameCapture.h"
#include "platform/PlatformWindow.h"
#include "saver/SaverCommandLine.h"
#include "saver/SaverConfigFiles.h"
#include "saver/SaverFramePacer.h"
#include "saver/SaverOverlay.h"

constexpr int kMaxMonitors = 9;
constexpr uint32_t kFpsTimerId = 7;
constexpr int kMouseMovesTolerated = 65;

struct MonitorRecord {
    char description[128] = {};
    int left = 0, top = 0, right = 0, bottom = 0;
    bool hasMonitor = false;
    PlatformWindow* window = nullptr;
};


class CSSWrapper_BRIX {
public:
    CSSWrapper_BRIX();
    virtual ~CSSWrapper_BRIX();
    CSSWrapper_BRIX(const CSSWrapper_BRIX&) = delete;
    CSSWrapper_BRIX& operator=(const CSSWrapper_BRIX&) = delete;

    // Configuration, command line, log, device check, windows. "--help",
    // "--version" and a bad command line are answered here: canRun stays
    // false and ExitCode() is the program's.
    void Init(int argc, char** argv);
    // Runs the mode; returns when the saver ends.
    void Main();
    // 0 after a run that ended as runs end (input, SIGTERM, its time, the
    // dialog closed) and when another saver holds the lock; 2 for a bad
    // command line; 1 for a failure, reported on standard error in one line.
    int ExitCode() const { return exitCode; }

    // The window procedure of the host's windows.
    intptr_t WindowProc(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

    SaverMode mode = Configure;
    TSaverCommand command;
    TSaverFiles files;
    TSaverSettings settings;
    bool canRun = false;
    bool quit = false;
    int mouseMovesLeft = kMouseMovesTolerated;
    int frameCounter = 0, framesPerSecond = 0;
    bool presentParity = false;
    bool logEnabled = false;
    // Frames written by the capture run, and scene frames shown.
    int sceneFrames = 0;

protected:
    virtual const char* BuiltInRegistryKey() const;
    virtual bool DialogWithGraphics() const { return false; }
    virtual void SetupRenderStates();
    virtual void ShowLoadingScreen();
    virtual void UpdateView();
    virtual void RenderFrame();

private:
    void EnumerateMonitors();
    bool CreateSaverWindows();
    void Run();
    bool CreateRenderDevice(PlatformWindow* window);
    void LoadScene();
    void Frame();
    // The other program's window we draw into is gone.
    bool HostWindowGone();
    void LoadDigits();
    void DrawOverlay();
    void ShowConfigDialog();
    void Close(uintptr_t wParam);
    void SaverShutdown();
    void CaptureFrame();
    void WriteFrameTimes();
    // Runs for a set time: input does not end it.
    bool Unattended() const { return command.unattended; }
    // Inside a window of another program (XScreenSaver, a preview pane):
    // that program ends the run, our input does not.
    bool InsideOtherWindow() const { return command.foreignWindow != 0 || mode == Preview; }
    PlatformWindow* MainWindow() const { return mainWindow; }
    // Ends the program with a one-line message on standard error (and in
    // the log) and the exit code.
    void Fail(int code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    bool CheckUnattendedRun();
    void TakeInstanceLock();
    void PrepareRunSettings();

    std::vector<MonitorRecord> monitors;
    std::vector<std::unique_ptr<PlatformWindow>> windows;
    PlatformWindow* mainWindow = nullptr;
    bool deviceCreated = false;
    // Set by the one-second timer: look whether the host window still exists.
    bool checkHostWindow = false;
    uint32_t lastTime = 0;
    uint32_t runStart = 0;
    TSaverOverlay overlay;
    TFrameCapture capture;
    std::vector<long long> frameTimes;
    // "--max-fps": scene frames wait for their turn (never while filming).
    SaverFramePacer pacer;
    std::string programName = "velmor-saver";
    int exitCode = 0;
};
