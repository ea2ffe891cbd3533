// The packed demo saver as a user meets it: run offscreen with its frames
// captured, in its test window closed with the space bar, full screen closed
// by a key, rendering into a window handed in by id and painting the preview
// into its parent until SIGTERM; and the exit code of every program. Runs
// under a virtual X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "common/TestUtil.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {
using namespace std::chrono_literals;

// Starts a program in dir with its own settings, lock and log folders; the
// X display is passed on only with withDisplay.
pid_t StartProgram(const char* program, const TempDir& dir, std::vector<std::string> args, const char* videoDriver,
                   bool withDisplay) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.File("config"), "XDG_RUNTIME_DIR=" + dir.Path().string(),
                                    std::string("SDL_VIDEODRIVER=") + videoDriver,
                                    // Mesa's one-off allocations are not ours to report here.
                                    "ASAN_OPTIONS=detect_leaks=0", "ALSOFT_DRIVERS=null"};
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if ((withDisplay && (s.rfind("DISPLAY=", 0) == 0 || s.rfind("XAUTHORITY=", 0) == 0)) ||
            s.rfind("HOME=", 0) == 0 || s.rfind("PATH=", 0) == 0)
            env.push_back(s);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

pid_t StartSaver(const TempDir& dir, std::vector<std::string> args, const char* videoDriver) {
    return StartProgram(VELMOR_DEMO_SAVER, dir, std::move(args), videoDriver, true);
}

// A mapped window of the test's own on the X server, for the saver to draw
// into; gone again when the test ends, whatever failed.
struct HostXWindow {
    Display* x = XOpenDisplay(nullptr);
    Window window = 0;
    HostXWindow(unsigned width, unsigned height) {
        if (!x) return;
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, width, height, 0, 0, 0);
        XMapWindow(x, window);
        XSync(x, False);
    }
    ~HostXWindow() {
        if (!x) return;
        XDestroyWindow(x, window);
        XCloseDisplay(x);
    }
};

// Counts the pixels of an X window (sampled every 10 pixels) that pass test.
template <class Test>
int CountWindowPixels(Display* x, Window w, int width, int height, Test test) {
    XImage* image = XGetImage(x, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int y = 5; y < height; y += 10)
        for (int px = 5; px < width; px += 10) {
            unsigned long v = XGetPixel(image, px, y);
            if (test(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF))) ++count;
        }
    XDestroyImage(image);
    return count;
}

// The exit code, or -1 when it did not end in time (then it is killed).
int WaitExit(pid_t pid, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(50ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool WaitForLog(const TempDir& dir, const std::string& line, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (ReadWholeFile(dir.File("Saver_Log.txt")).find(line) != std::string::npos) return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

std::string LastLogLine(const TempDir& dir) {
    std::string log = ReadWholeFile(dir.File("Saver_Log.txt"));
    while (!log.empty() && log.back() == '\n') log.pop_back();
    return log.substr(log.rfind('\n') + 1);
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(float fx, float fy) const {
        return &rgb[(size_t(fy * (h - 1)) * w + size_t(fx * (w - 1))) * 3];
    }
};

Picture LoadPng(const std::string& path) {
    Picture p;
    int n;
    unsigned char* px = stbi_load(path.c_str(), &p.w, &p.h, &n, 3);
    if (px) p.rgb.assign(px, px + size_t(p.w) * p.h * 3);
    stbi_image_free(px);
    return p;
}

// The demo's meadow: whatever the camera flight shows, it looks at the
// scene's centre, so a good part of every scene frame is grass.
bool IsMeadow(int r, int g, int b) { return g > r + 25 && g > b + 25; }

// The share of a picture's pixels that are meadow green.
double MeadowShare(const Picture& p) {
    size_t green = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) green += IsMeadow(p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]);
    return p.rgb.empty() ? 0 : double(green) * 3 / double(p.rgb.size());
}
}  // namespace

TEST(SaverEndToEnd, CaptureShowsLoadingScreenThenSceneWithClock) {
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--capture", dir.Path().string(), "--seconds", "1", "--log"}, "offscreen");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 240s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");

    Picture loading = LoadPng(dir.File("frame00000.png"));
    ASSERT_GT(loading.w, 0);
    EXPECT_LT(MeadowShare(loading), 0.05);  // the loading picture, not the scene
    Picture scene = LoadPng(dir.File("frame00020.png"));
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

TEST(SaverEndToEnd, RendersIntoAWindowHandedInAndEndsOnSigterm) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    HostXWindow hostWindow(320, 240);
    Display* x = hostWindow.x;
    ASSERT_NE(x, nullptr);
    const Window host = hostWindow.window;
    TempDir dir;
    pid_t pid = StartSaver(dir, {"-window-id", std::to_string(host), "--log"}, "x11");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    std::this_thread::sleep_for(2s);
    const int green = CountWindowPixels(x, host, 320, 240, IsMeadow);
    EXPECT_GT(green, 32 * 24 / 5);  // the scene's meadow fills much of the window (of 32 x 24 samples)
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");
}

TEST(SaverEndToEnd, FullScreenEndsOnAnyKey) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    TempDir dir;
    pid_t pid = StartSaver(dir, {"/s", "--log"}, "x11");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    std::system("xdotool search --name 'Velmor 3D Saver' windowfocus --sync key b >/dev/null 2>&1");
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");
}

TEST(SaverEndToEnd, PreviewPaintsItsPictureIntoTheParentWithoutADevice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    HostXWindow parentWindow(152, 112);
    Display* x = parentWindow.x;
    ASSERT_NE(x, nullptr);
    const Window parent = parentWindow.window;
    TempDir dir;
    pid_t pid = StartSaver(dir, {"/p", std::to_string(parent), "--log"}, "x11");
    ASSERT_GT(pid, 0);
    int painted = 0;
    for (int i = 0; i < 100 && painted < 50; ++i) {
        std::this_thread::sleep_for(200ms);
        painted = CountWindowPixels(x, parent, 152, 112, [](int r, int g, int b) { return r + g + b > 60; });
    }
    EXPECT_GE(painted, 50);  // of 165 samples: the picture, not the black background
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    std::string log = ReadWholeFile(dir.File("Saver_Log.txt"));
    EXPECT_EQ(log.find("Create D3D_Device Complete"), std::string::npos);
}

// Every program ends with code 0 whatever its mode did: the editors (not yet
// built in), a mode outside the four, the password switch, the settings
// dialog where there is no display, and a short run of the other host
// without any data.
TEST(SaverEndToEnd, EveryProgramAndModeEndsWithCodeZero) {
    struct Case {
        const char* program;
        std::vector<std::string> args;
    } cases[] = {
        {VELMOR_EDITOR, {}},
        {VELMOR_ANIMEDITOR, {}},
        {VELMOR_NO_APP, {"/s"}},
        {VELMOR_DEMO_SAVER, {"/a"}},
        {VELMOR_DEMO_SAVER, {"/c"}},
        {VELMOR_SAVER_CLASSIC, {"/c:1234"}},
        {VELMOR_SAVER_CLASSIC, {"--seconds", "0.5"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        pid_t pid = StartProgram(c.program, dir, c.args, "offscreen", false);
        ASSERT_GT(pid, 0) << c.program;
        EXPECT_EQ(WaitExit(pid, 120s), 0) << c.program << (c.args.empty() ? "" : " " + c.args[0]);
    }
}
