// The demo saver as XScreenSaver 6 runs it: its options with two dashes,
// one process per screen started while the last one still ends, the depth-32
// window it makes where its GL hacks are not installed, the second screen of
// a display, and the window or the whole X server going away under a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

extern char** environ;

namespace {
using namespace std::chrono_literals;

constexpr unsigned long kOwnerColour = 0xFF00FF;

std::string Hex(unsigned long v) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", v);
    return text;
}

// The child a saver put over the window (the topmost one); 0 when none.
Window TopChild(Display* x, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, w, &root, &parent, &children, &count)) return 0;
    Window top = count ? children[count - 1] : 0;
    if (children) XFree(children);
    return top;
}

// Waits until the meadow fills a fifth of window w (read from its topmost
// child when fromChild); the count of meadow samples.
int WaitForMeadow(Display* x, Window w, int width, int height, bool fromChild, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int green = 0;
    while (std::chrono::steady_clock::now() < end) {
        Window target = fromChild ? TopChild(x, w) : w;
        green = target ? CountWindowPixels(x, target, width, height, IsMeadow) : 0;
        if (green > (width / 10) * (height / 10) / 5) break;
        std::this_thread::sleep_for(500ms);
    }
    return green;
}

// An X server of the test's own (for two screens, or to take away under a
// run); gone with the test.
struct OwnXServer {
    pid_t pid = -1;
    std::string display;
    explicit OwnXServer(std::vector<std::string> screens) {
        int fds[2];
        if (pipe(fds) != 0) return;
        // -noreset: the server would reset when our probe leaves, refusing the
        // next client for a moment.
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset"};
        for (size_t i = 0; i < screens.size(); ++i) {
            args.push_back("-screen");
            args.push_back(std::to_string(i));
            args.push_back(screens[i]);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        char number[16] = {};
        ssize_t n = pid > 0 ? read(fds[0], number, sizeof number - 1) : 0;
        close(fds[0]);
        if (n <= 0) return;
        // Ready once a client gets in (a server of the same number that just
        // ended may still hold its socket for a moment).
        const std::string name = ":" + std::to_string(std::atoi(number));
        for (int i = 0; i < 50 && display.empty(); ++i) {
            if (Display* probe = XOpenDisplay(name.c_str())) {
                XCloseDisplay(probe);
                display = name;
            } else {
                std::this_thread::sleep_for(100ms);
            }
        }
    }
    ~OwnXServer() { Stop(); }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

// A plain window on screen of display x, painted in the owner's colour.
Window MakeWindow(Display* x, int screen, unsigned width, unsigned height) {
    Window w = XCreateSimpleWindow(x, RootWindow(x, screen), 0, 0, width, height, 0, 0, kOwnerColour);
    XMapWindow(x, w);
    XSync(x, False);
    return w;
}
}  // namespace

// XScreenSaver 6 starts "--root" (also for a "-root" written in its file),
// and its settings pane previews with "--root --window-id N".
TEST(XScreenSaverEndToEnd, OptionsWithOneOrTwoDashesDrawIntoTheWindowGiven) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    struct Case {
        std::vector<std::string> args;
        bool variable;  // the window in XSCREENSAVER_WINDOW
    } cases[] = {
        {{"--root"}, true},
        {{"--root", "--window-id", ""}, false},
        {{"-root", "-no-fps", "-visual", "default", "-install"}, true},
    };
    for (Case& c : cases) {
        HostXWindow host(200, 150, kOwnerColour);
        ASSERT_NE(host.x, nullptr);
        for (auto& a : c.args)
            if (a.empty()) a = Hex(host.window);
        std::vector<std::string> env;
        if (c.variable) env.push_back("XSCREENSAVER_WINDOW=" + Hex(host.window));
        TempDir dir;
        pid_t pid = StartSaver(dir, c.args, "x11", env);
        ASSERT_GT(pid, 0);
        EXPECT_GT(WaitForMeadow(host.x, host.window, 200, 150, false, 120s), 20 * 15 / 5)
            << c.args[0] << " " << c.args.size() << ": " << Stderr(dir);
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitExit(pid, 60s), 0) << Stderr(dir);
    }
}

// One process per screen, and a restart in place starts the next saver the
// moment the last one is told to end: neither may refuse the other.
TEST(XScreenSaverEndToEnd, TwoSaversStartedATenthOfASecondApartBothDraw) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    HostXWindow first(160, 120, kOwnerColour), second(160, 120, kOwnerColour);
    ASSERT_NE(first.x, nullptr);
    ASSERT_NE(second.x, nullptr);
    // Side by side: a window read back must not be covered.
    XMoveWindow(second.x, second.window, 300, 0);
    XSync(second.x, False);
    // One user: one runtime folder, where a lock would live.
    TempDir runtime, dirA, dirB;
    const std::string folder = "XDG_RUNTIME_DIR=" + runtime.Path().string();
    pid_t a = StartSaver(dirA, {"--root"}, "x11", {folder, "XSCREENSAVER_WINDOW=" + Hex(first.window)});
    std::this_thread::sleep_for(100ms);
    pid_t b = StartSaver(dirB, {"--root"}, "x11", {folder, "XSCREENSAVER_WINDOW=" + Hex(second.window)});
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_GT(WaitForMeadow(first.x, first.window, 160, 120, false, 120s), 16 * 12 / 5) << Stderr(dirA);
    EXPECT_GT(WaitForMeadow(second.x, second.window, 160, 120, false, 120s), 16 * 12 / 5) << Stderr(dirB);
    kill(a, SIGTERM);
    kill(b, SIGTERM);
    EXPECT_EQ(WaitExit(a, 60s), 0);
    EXPECT_EQ(WaitExit(b, 60s), 0);
}

// Without its GL hacks installed XScreenSaver makes a depth-32 ARGB window.
TEST(XScreenSaverEndToEnd, ADepth32WindowIsDrawnInto) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    XVisualInfo argb{};
    if (!XMatchVisualInfo(x, DefaultScreen(x), 32, TrueColor, &argb)) {
        XCloseDisplay(x);
        GTEST_SKIP() << "the X server has no depth-32 visual";
    }
    XSetWindowAttributes set{};
    set.colormap = XCreateColormap(x, DefaultRootWindow(x), argb.visual, AllocNone);
    set.background_pixel = 0xFF000000 | kOwnerColour;
    set.border_pixel = 0;
    Window w = XCreateWindow(x, DefaultRootWindow(x), 0, 0, 200, 150, 0, 32, InputOutput, argb.visual,
                             CWColormap | CWBackPixel | CWBorderPixel, &set);
    XMapWindow(x, w);
    XSync(x, False);
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--root"}, "x11", {"XSCREENSAVER_WINDOW=" + Hex(w)});
    ASSERT_GT(pid, 0);
    EXPECT_GT(WaitForMeadow(x, w, 200, 150, true, 120s), 20 * 15 / 5) << Stderr(dir);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0) << Stderr(dir);
    XDestroyWindow(x, w);
    XFreeColormap(x, set.colormap);
    XCloseDisplay(x);
}

// XScreenSaver runs the second screen's saver with DISPLAY=":N.1".
TEST(XScreenSaverEndToEnd, AWindowOnTheSecondScreenIsDrawnInto) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    OwnXServer server({"800x600x24", "800x600x24"});
    if (server.display.empty()) GTEST_SKIP() << "cannot start an X server of two screens";
    Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr) << server.display;
    ASSERT_EQ(ScreenCount(x), 2);
    Window w = MakeWindow(x, 1, 200, 150);
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--root"}, "x11", {"DISPLAY=" + server.display + ".1", "XSCREENSAVER_WINDOW=" + Hex(w)});
    ASSERT_GT(pid, 0);
    EXPECT_GT(WaitForMeadow(x, w, 200, 150, false, 120s), 20 * 15 / 5) << Stderr(dir);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0) << Stderr(dir);
    XCloseDisplay(x);
}

// The settings pane's preview closed, or the pane's window replaced: the
// run ends as deactivation ends it.
TEST(XScreenSaverEndToEnd, AVanishedHostWindowEndsTheRunWithZero) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    const std::vector<std::string> modes[] = {{"--root", "--window-id"}, {"/p"}};
    for (const auto& mode : modes) {
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        Window w = MakeWindow(x, DefaultScreen(x), 160, 120);
        std::vector<std::string> args = mode;
        args.push_back(mode[0] == "/p" ? std::to_string(w) : Hex(w));
        args.push_back("--log");
        TempDir dir;
        pid_t pid = StartSaver(dir, args, "x11");
        ASSERT_GT(pid, 0);
        if (mode[0] == "/p")
            ASSERT_TRUE(WaitForLog(dir, "Create Saver Window complete", 120s));
        else
            EXPECT_GT(WaitForMeadow(x, w, 160, 120, false, 120s), 16 * 12 / 5) << Stderr(dir);
        std::this_thread::sleep_for(500ms);
        XDestroyWindow(x, w);
        XSync(x, False);
        EXPECT_EQ(WaitExit(pid, 30s), 0) << mode[0] << ": " << Stderr(dir);
        EXPECT_EQ(LastLogLine(dir), "Log finished") << mode[0];
        XCloseDisplay(x);
    }
}

// The X server ends under a run (the user logged out): one line, exit code 1,
// nothing torn down on the dead connection.
TEST(XScreenSaverEndToEnd, TheXServerGoingAwayEndsTheRunWithoutACrash) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    OwnXServer server({"800x600x24"});
    if (server.display.empty()) GTEST_SKIP() << "cannot start an X server";
    Display* x = XOpenDisplay(server.display.c_str());
    ASSERT_NE(x, nullptr) << server.display;
    Window w = MakeWindow(x, 0, 160, 120);
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--root", "--log"}, "x11", {"DISPLAY=" + server.display, "XSCREENSAVER_WINDOW=" + Hex(w)});
    ASSERT_GT(pid, 0);
    EXPECT_GT(WaitForMeadow(x, w, 160, 120, false, 120s), 16 * 12 / 5) << Stderr(dir);
    XCloseDisplay(x);
    server.Stop();
    EXPECT_EQ(WaitExit(pid, 30s), 1);
    const std::string err = Stderr(dir);
    EXPECT_EQ(err.find("AddressSanitizer"), std::string::npos) << err;
    EXPECT_NE(err.find("connection to the X server was lost"), std::string::npos) << err;
    EXPECT_EQ(LastLogLine(dir), "Log finished");
}

// The settings dialog, open while the session ends or from a terminal
// (Ctrl+C): SIGTERM and SIGINT close it as its close box does, nothing kept.
TEST(XScreenSaverEndToEnd, TheSettingsDialogEndsOnSigtermAndSigint) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    for (int signal : {SIGTERM, SIGINT}) {
        TempDir dir;
        pid_t pid = StartSaver(dir, {"/c"}, "x11");
        ASSERT_GT(pid, 0);
        Display* x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        Window dialog = 0;
        for (int i = 0; i < 600 && !dialog; ++i) {
            std::this_thread::sleep_for(100ms);
            dialog = FindWindowByName(x, "Velmor Screensaver Settings");
        }
        XCloseDisplay(x);
        ASSERT_NE(dialog, 0u) << Stderr(dir);
        kill(pid, signal);
        EXPECT_EQ(WaitExit(pid, 20s), 0) << signal;
    }
}
