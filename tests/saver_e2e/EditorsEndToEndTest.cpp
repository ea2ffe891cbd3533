// The two editors as a tester films them: offscreen, driven by an input
// script, their frames captured; closed by the script's close box, by
// SIGTERM, or at the end of their time, always with exit code 0. Runs under
// a virtual X server (offscreen here).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

int CountFrames(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) n += e.path().extension() == ".png";
    return n;
}

struct Editor {
    const char* program;
    int r, g, b;  // the empty scene's or canvas's colour
};
const Editor kEditors[] = {{VELMOR_EDITOR, 0x2B, 0x44, 0x42}, {VELMOR_ANIMEDITOR, 0x2B, 0x44, 0x42}};

// What a user does in the first second: points, clicks, types, presses keys.
const char* kScript =
    "# a user at work\n"
    "0.0 move 160 120\n"
    "0.1 click\n"
    "0.2 move 200 150\n"
    "0.2 down\n"
    "0.3 move 240 160\n"
    "0.4 up\n"
    "0.5 text Hello, World!\n"
    "0.7 key Escape\n"
    "0.8 click right\n";
}  // namespace

TEST(EditorsEndToEnd, ScriptedCaptureEndsWithCodeZero) {
    for (const Editor& e : kEditors) {
        TempDir dir;
        CopyDemoTree(dir.Path().string());
        WriteWholeFile(dir.File("user.txt"), kScript);
        pid_t pid = StartProgram(e.program, dir,
                                 {"--capture", "film", "--seconds", "1", "--size", "320x240", "--script", "user.txt"},
                                 "offscreen", false);
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 180s), 0) << e.program << ": " << Stderr(dir);
        EXPECT_EQ(CountFrames(dir.File("film")), 25) << e.program;
        Picture last = LoadPng(dir.File("film/frame00024.png"));
        ASSERT_EQ(last.w, 320) << e.program;
        ASSERT_EQ(last.h, 240) << e.program;
        // Below the scene editor's grid and clear of its panels.
        const unsigned char* p = last.At(0.5f, 0.9f);
        EXPECT_NEAR(p[0], e.r, 3) << e.program;
        EXPECT_NEAR(p[1], e.g, 3) << e.program;
        EXPECT_NEAR(p[2], e.b, 3) << e.program;
        EXPECT_EQ(LastLogLine(dir, "Log.txt"), "Log finished") << e.program;
        // Nothing to say but that the machine has no sound card.
        for (const std::string& line : Lines(Stderr(dir)))
            EXPECT_NE(line.find("no audio device"), std::string::npos) << e.program << ": " << line;
    }
}

// The script's close box ends a run long before its time; SIGTERM ends an
// interactive one. Both as the window's close would: exit code 0, log closed.
TEST(EditorsEndToEnd, CloseBoxAndSigtermEndWithCodeZero) {
    for (const Editor& e : kEditors) {
        {
            TempDir dir;
            CopyDemoTree(dir.Path().string());
            WriteWholeFile(dir.File("close.txt"), "0.2 move 10 10\n0.4 close\n");
            pid_t pid = StartProgram(e.program, dir,
                                     {"--capture", "film", "--seconds", "60", "--size", "160x120", "--script",
                                      "close.txt"},
                                     "offscreen", false);
            ASSERT_GT(pid, 0);
            ASSERT_EQ(WaitExit(pid, 180s), 0) << e.program << ": " << Stderr(dir);
            const int frames = CountFrames(dir.File("film"));
            EXPECT_GE(frames, 10) << e.program;
            EXPECT_LE(frames, 14) << e.program;
            EXPECT_EQ(LastLogLine(dir, "Log.txt"), "Log finished") << e.program;
        }
        {
            TempDir dir;
            CopyDemoTree(dir.Path().string());
            pid_t pid = StartProgram(e.program, dir, {"--size", "160x120"}, "offscreen", false);
            ASSERT_GT(pid, 0);
            // Running: its log tells the device was made.
            ASSERT_TRUE(WaitForLog(dir, "Creating D3DDevice successfull", 120s, "Log.txt")) << e.program << ": " << Stderr(dir);
            std::this_thread::sleep_for(500ms);
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << e.program << " ended by itself";
            kill(pid, SIGTERM);
            EXPECT_EQ(WaitExit(pid, 60s), 0) << e.program << ": " << Stderr(dir);
            EXPECT_EQ(LastLogLine(dir, "Log.txt"), "Log finished") << e.program;
        }
    }
}

TEST(EditorsEndToEnd, ABadScriptIsOneLineAndExitOne) {
    for (const Editor& e : kEditors) {
        TempDir dir;
        WriteWholeFile(dir.File("bad.txt"), "0 move 1 2\n0.5 jump\n");
        pid_t pid = StartProgram(e.program, dir, {"--seconds", "1", "--script", "bad.txt"}, "offscreen", false);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 60s), 1) << e.program;
        EXPECT_EQ(Lines(Stderr(dir)).size(), 1u) << Stderr(dir);
        EXPECT_NE(Stderr(dir).find("bad.txt line 2: unknown command 'jump'"), std::string::npos) << Stderr(dir);
        EXPECT_FALSE(fs::exists(dir.File("Log.txt"))) << "nothing started";
    }
}

// A script plays in a window on the display too, so a user can watch it;
// a line naming a widget the editor does not show ends it with exit code 1
// and one line naming the script's line and the widget.
TEST(EditorsEndToEnd, AScriptPlaysOnTheDisplayAndStopsAtAMissingWidget) {
    for (const Editor& e : kEditors) {
        TempDir dir;
        CopyDemoTree(dir.Path().string());
        WriteWholeFile(dir.File("user.txt"),
                       "0 move 40 40\n0.1 click\n0.2 text ok  # a comment\n0.3 click IDD_Nowhere\n0.4 close\n");
        pid_t pid = StartProgram(e.program, dir, {"--size", "160x120", "--script", "user.txt"}, "x11", true);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 120s), 1) << e.program << ": " << Stderr(dir);
        int named = 0;
        for (const std::string& line : Lines(Stderr(dir))) {
            if (line.find("no audio device") != std::string::npos) continue;
            EXPECT_NE(line.find("user.txt line 4: no widget has the ID 'IDD_Nowhere'"), std::string::npos)
                << e.program << ": " << line;
            ++named;
        }
        EXPECT_EQ(named, 1) << e.program << ": " << Stderr(dir);
        EXPECT_EQ(LastLogLine(dir, "Log.txt"), "Log finished") << e.program;
    }
}
