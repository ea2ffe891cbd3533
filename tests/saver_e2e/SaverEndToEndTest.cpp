// The packed demo saver as a user meets it: run offscreen with its frames
// captured, in its test window closed with the space bar, and rendering into
// a window handed in by id until SIGTERM. Runs under a virtual X server.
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

// Starts the saver in dir with its own settings, lock and log folders.
pid_t StartSaver(const TempDir& dir, std::vector<std::string> args, const char* videoDriver) {
    args.insert(args.begin(), VELMOR_DEMO_SAVER);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.File("config"), "XDG_RUNTIME_DIR=" + dir.Path().string(),
                                    std::string("SDL_VIDEODRIVER=") + videoDriver,
                                    // Mesa's one-off allocations are not ours to report here.
                                    "ASAN_OPTIONS=detect_leaks=0", "ALSOFT_DRIVERS=null"};
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        if (s.rfind("DISPLAY=", 0) == 0 || s.rfind("HOME=", 0) == 0 || s.rfind("PATH=", 0) == 0 ||
            s.rfind("XAUTHORITY=", 0) == 0)
            env.push_back(s);
    }
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
    pid_t pid = -1;
    if (posix_spawn(&pid, VELMOR_DEMO_SAVER, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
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

bool IsSceneBlue(const unsigned char* p) { return p[0] < 40 && p[1] < 40 && p[2] > 200; }
}  // namespace

TEST(SaverEndToEnd, CaptureShowsLoadingScreenThenSceneWithClock) {
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--capture", dir.Path().string(), "--seconds", "1", "--log"}, "offscreen");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 240s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");

    Picture loading = LoadPng(dir.File("frame00000.png"));
    ASSERT_GT(loading.w, 0);
    EXPECT_FALSE(IsSceneBlue(loading.At(0.5f, 0.5f)));  // the loading picture, not the scene
    Picture scene = LoadPng(dir.File("frame00020.png"));
    ASSERT_GT(scene.w, 0);
    EXPECT_EQ(scene.w, 800);
    EXPECT_TRUE(IsSceneBlue(scene.At(0.3f, 0.4f)));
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
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    Window host = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 320, 240, 0, 0, 0);
    XMapWindow(x, host);
    XSync(x, False);
    TempDir dir;
    pid_t pid = StartSaver(dir, {"-window-id", std::to_string(host), "--log"}, "x11");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLog(dir, "All Data Was Loaded.", 120s));
    std::this_thread::sleep_for(2s);
    XImage* image = XGetImage(x, host, 0, 0, 320, 240, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int blue = 0;
    for (int y = 20; y < 200; y += 10)
        for (int px = 20; px < 300; px += 10) {
            unsigned long v = XGetPixel(image, px, y);
            if ((v & 0xFF) > 200 && ((v >> 8) & 0xFF) < 40 && ((v >> 16) & 0xFF) < 40) ++blue;
        }
    XDestroyImage(image);
    EXPECT_GT(blue, 100);  // the scene's clear colour fills the window
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_EQ(LastLogLine(dir), "Log finished");
    XDestroyWindow(x, host);
    XCloseDisplay(x);
}
