// The packed demo saver as a user meets it: run offscreen with its frames
// captured, in its test window closed with the space bar, full screen closed
// by a key, rendering into another program's window handed in by id or named
// by XScreenSaver, and painting the preview into its parent until SIGTERM;
// and the exit code of every program. Runs under a virtual X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "saver_e2e/SaverProcess.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
using namespace std::chrono_literals;

// xlogo's own colour, as it were: what the window shows unless we draw over it.
constexpr unsigned long kOwnerColour = 0xFF00FF;
bool IsOwnerColour(int r, int g, int b) { return r > 200 && g < 60 && b > 200; }

std::string Hex(unsigned long v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", v);
    return text;
}
}  // namespace

TEST(SaverEndToEnd, CaptureShowsLoadingScreenThenSceneWithClock) {
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--capture", dir.Path().string(), "--seconds", "3", "--log"}, "offscreen");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 240s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");

    Picture loading = LoadPng(dir.File("frame00000.png"));
    ASSERT_GT(loading.w, 0);
    EXPECT_LT(MeadowShare(loading), 0.05);  // the loading picture, not the scene
    // The demo opens from black, lifted within its first two seconds.
    EXPECT_LT(MeadowShare(LoadPng(dir.File("frame00002.png"))), 0.01);
    Picture scene = LoadPng(dir.File("frame00070.png"));
    ASSERT_GT(scene.w, 0);
    EXPECT_EQ(scene.w, 800);
    EXPECT_GT(MeadowShare(scene), 0.2);
    // The clock's digits: light pixels in its strip at the bottom right.
    int light = 0;
    for (float x = 0.70f; x < 0.99f; x += 0.002f)
        for (float y = 0.925f; y < 0.965f; y += 0.004f) {
            const unsigned char* p = scene.At(x, y);
            if (p[0] > 150 && p[1] > 150 && p[2] > 150) ++light;
        }
    EXPECT_GT(light, 20);
}

TEST(SaverEndToEnd, TestWindowEndsOnTheSpaceBarOnly) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    TempDir dir;
    pid_t pid = StartSaver(dir, {"/t", "--log"}, "x11");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    {
        // Client 600 x 400 at (50, 50), also once the device is made.
        HostXWindow probe(1, 1);
        ASSERT_NE(probe.x, nullptr);
        Window w = FindWindowByName(probe.x, "Velmor 3D Saver");
        ASSERT_NE(w, 0u);
        XWindowAttributes a{};
        XGetWindowAttributes(probe.x, w, &a);
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(probe.x, w, DefaultRootWindow(probe.x), 0, 0, &x, &y, &child);
        EXPECT_EQ(a.width, 600);
        EXPECT_EQ(a.height, 400);
        EXPECT_EQ(x, 50);
        EXPECT_EQ(y, 50);
    }
    auto xdotool = [](const std::string& args) {
        return std::system(("xdotool search --name 'Velmor 3D Saver' " + args + " >/dev/null 2>&1").c_str());
    };
    xdotool("windowfocus --sync click 1");  // a click does not end the test window
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
    xdotool("windowfocus --sync key space");
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");
}

// The window of another program, with a child of its own covering it as any
// toolkit window (xlogo's, XScreenSaver's) has: the scene shows there all
// the same, and the window is left as it was.
TEST(SaverEndToEnd, RendersIntoAnotherProgramsWindowAndEndsOnSigterm) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    HostXWindow hostWindow(320, 240, kOwnerColour);
    Display* x = hostWindow.x;
    ASSERT_NE(x, nullptr);
    const Window host = hostWindow.window;
    TempDir dir;
    pid_t pid = StartSaver(dir, {"-window-id", std::to_string(host), "--log"}, "x11");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    std::this_thread::sleep_for(4s);  // the demo opens from black
    const int green = CountWindowPixels(x, host, 320, 240, IsMeadow);
    EXPECT_GT(green, 32 * 24 / 5);  // the scene's meadow fills much of the window (of 32 x 24 samples)
    EXPECT_EQ(CountWindowPixels(x, host, 320, 240, IsOwnerColour), 0);
    // Keys and clicks there are the other program's business.
    std::system(("xdotool mousemove --window " + std::to_string(host) + " 20 20 click 1 key a >/dev/null 2>&1").c_str());
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");
    EXPECT_EQ(hostWindow.Children(), 1);  // its own child only: ours is gone
    XSync(x, False);
    EXPECT_GT(CountWindowPixels(x, host, 320, 240, IsOwnerColour), 32 * 24 / 2);
}

// XScreenSaver starts "saver -root" with its own window in XSCREENSAVER_WINDOW.
TEST(SaverEndToEnd, RootDrawsIntoTheWindowXScreenSaverNames) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    HostXWindow screensaverWindow(200, 150, kOwnerColour);
    Display* x = screensaverWindow.x;
    ASSERT_NE(x, nullptr);
    TempDir dir;
    pid_t pid = StartSaver(dir, {"-root", "--log"}, "x11", {"XSCREENSAVER_WINDOW=" + Hex(screensaverWindow.window)});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    std::this_thread::sleep_for(4s);  // the demo opens from black
    EXPECT_GT(CountWindowPixels(x, screensaverWindow.window, 200, 150, IsMeadow), 20 * 15 / 5);
    // No full-screen window of its own.
    EXPECT_EQ(FindWindowByName(x, "Velmor 3D Saver"), 0u);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
}

// An author's tree played full screen: a mesh it lacks is reported on
// standard error and in the log (a dialog would sit behind the topmost
// window and stop the loop), and the run goes on until a key.
TEST(SaverEndToEnd, FullScreenFromADataTreeReportsAMissingMeshAndEndsOnAnyKey) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    TempDir tree;
    CopyDemoTree(tree.Path().string());
    std::filesystem::remove(tree.File("Data/Meshes/crate.emd"));
    TempDir dir;
    pid_t pid = StartProgram(VELMOR_SAVER, dir, {"/s", "--log", "--data", tree.File("Data")}, "x11", true);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    std::system("xdotool search --name 'Velmor 3D Saver' windowfocus --sync key b >/dev/null 2>&1");
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");
    EXPECT_NE(Stderr(dir).find("EMD file crate.emd not loaded"), std::string::npos) << Stderr(dir);
    EXPECT_NE(ReadWholeFile(dir.File("Saver_Log.txt")).find("EMD file crate.emd not loaded"), std::string::npos);
}

// The packed demo's picture, and the same from the unpacked tree (--data).
TEST(SaverEndToEnd, PreviewPaintsItsPictureIntoTheParentWithoutADevice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    struct Case {
        const char* program;
        std::vector<std::string> data;
    } cases[] = {{VELMOR_DEMO_SAVER, {}}, {VELMOR_SAVER, {"--data", VELMOR_DEMO_DIR "/Data"}}};
    for (const Case& c : cases) {
        HostXWindow parentWindow(152, 112, kOwnerColour);
        Display* x = parentWindow.x;
        ASSERT_NE(x, nullptr);
        const Window parent = parentWindow.window;
        TempDir dir;
        std::vector<std::string> args = {"/p", std::to_string(parent), "--log"};
        args.insert(args.end(), c.data.begin(), c.data.end());
        pid_t pid = StartProgram(c.program, dir, args, "x11", true);
        ASSERT_GT(pid, 0);
        int painted = 0;
        for (int i = 0; i < 100 && painted < 50; ++i) {
            std::this_thread::sleep_for(200ms);
            painted = CountWindowPixels(x, parent, 152, 112, [](int r, int g, int b) {
                return r + g + b > 60 && !IsOwnerColour(r, g, b);
            });
        }
        EXPECT_GE(painted, 50) << c.program;  // of 165 samples: the picture, not the background
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitExit(pid, 60s), 0);
        std::string log = ReadWholeFile(dir.File("Saver_Log.txt"));
        EXPECT_EQ(log.find("Create D3D_Device Complete"), std::string::npos);
    }
}

// Every program ends with code 0 after a mode that did what it could: the
// editors' timed runs, a mode outside the four, the password switch.
// The settings dialog where there is no display could not do its work.
TEST(SaverEndToEnd, EveryProgramAndModeEndsWithItsCode) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exit;
    } cases[] = {
        {VELMOR_EDITOR, {"--seconds", "0"}, 0},
        {VELMOR_ANIMEDITOR, {"--seconds", "0"}, 0},
        {VELMOR_NO_APP, {"/s"}, 0},
        {VELMOR_DEMO_SAVER, {"/a"}, 0},
        {VELMOR_DEMO_SAVER, {"/c"}, 1},
        {VELMOR_SAVER_CLASSIC, {"/c:1234"}, 1},
    };
    for (const Case& c : cases) {
        TempDir dir;
        pid_t pid = StartProgram(c.program, dir, c.args, "offscreen", false);
        ASSERT_GT(pid, 0) << c.program;
        EXPECT_EQ(WaitExit(pid, 120s), c.exit) << c.program << (c.args.empty() ? "" : " " + c.args[0]);
    }
}
