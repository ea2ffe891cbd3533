// The programs as a newcomer meets them off the happy path: help, version and
// unknown options; the unattended runs (captures, timed runs) and what ends
// them with an error; the single-instance lock; a machine without a sound
// card or without a usable graphics device; an unpacked Data tree played
// instead of the packed archive. Runs under a virtual X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// True when the lock file of dir is held by some process.
bool LockHeld(const TempDir& dir) {
    int fd = open(dir.File("velmor-saver.lock").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;
    close(fd);
    return held;
}

int CountFrames(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(folder, ec)) n += e.path().extension() == ".png";
    return n;
}
}  // namespace

// Every program answers --help and --version and exits 0; an unknown option
// gives one line on standard error and exit code 2.
TEST(Programs, HelpVersionAndUnknownOptions) {
    struct Program {
        const char* path;
        std::vector<std::string> group;  // velmor-tool's group, if any
    } programs[] = {
        {VELMOR_SAVER, {}},          {VELMOR_SAVER_CLASSIC, {}},   {VELMOR_DEMO_SAVER, {}},
        {VELMOR_EDITOR, {}},         {VELMOR_ANIMEDITOR, {}},      {VELMOR_CONTENT, {}},
        {VELMOR_TOOL, {}},           {VELMOR_TOOL, {"scene"}},     {VELMOR_TOOL, {"rar"}},
        {VELMOR_TOOL, {"resources"}}, {VELMOR_TOOL, {"emd"}},      {VELMOR_TOOL, {"esa"}},
        {VELMOR_TOOL, {"eap"}},      {VELMOR_TOOL, {"sound"}},     {VELMOR_TOOL, {"texture"}},
        {VELMOR_TOOL, {"shaders"}},  {VELMOR_TOOL, {"install-saver"}}, {VELMOR_TOOL, {"export"}},
    };
    for (const Program& p : programs) {
        const std::string name = fs::path(p.path).filename().string() + (p.group.empty() ? "" : " " + p.group[0]);
        // The three at once: each is a start-up and nothing more.
        TempDir dirs[3];
        const char* options[3] = {"--help", "--version", "--frobnicate"};
        pid_t pids[3];
        for (int i = 0; i < 3; ++i) {
            std::vector<std::string> args = p.group;
            args.push_back(options[i]);
            pids[i] = StartProgram(p.path, dirs[i], args, "offscreen", false);
            ASSERT_GT(pids[i], 0) << name;
        }
        int exits[3];
        for (int i = 0; i < 3; ++i) exits[i] = WaitExit(pids[i], 60s);
        auto out = [&](int i) { return ReadWholeFile(dirs[i].File("stdout.txt")); };
        EXPECT_EQ(exits[0], 0) << name;
        EXPECT_TRUE(Contains(out(0), "usage")) << name << ": " << out(0);
        EXPECT_EQ(exits[1], 0) << name;
        EXPECT_TRUE(Contains(out(1), "0.1.0")) << name << ": " << out(1);
        EXPECT_EQ(exits[2], 2) << name;
        EXPECT_EQ(Lines(Stderr(dirs[2])).size(), 1u) << name << ": " << Stderr(dirs[2]);
        EXPECT_TRUE(Contains(Stderr(dirs[2]), "unknown option '--frobnicate'")) << name << ": " << Stderr(dirs[2]);
    }
    ProgramResult bad = RunProgram(VELMOR_DEMO_SAVER, {"--seconds", "soon"}, 60s);
    EXPECT_EQ(bad.exit, 2);
    EXPECT_EQ(Lines(bad.err).size(), 1u) << bad.err;
}

// The plain saver carries no scene: a timed run says so and fails; as a
// screensaver it keeps running with nothing to show until it is ended.
TEST(Programs, ASaverWithoutSceneSaysSoInUnattendedRuns) {
    TempDir empty;
    fs::create_directories(empty.File("Data/cfg"));
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {VELMOR_SAVER, {"--capture", "frames", "--seconds", "1"}, "no scene: this program carries no Data archive"},
        {VELMOR_SAVER_CLASSIC, {"--seconds", "0.5"}, "no scene: this program carries no Data archive"},
        {VELMOR_SAVER, {"--seconds", "1", "--data", empty.Path().string()}, "/Data has no Scene.xml"},
        {VELMOR_SAVER, {"--seconds", "1", "--data", empty.File("nowhere")}, "--data: no such folder"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        pid_t pid = StartProgram(c.program, dir, c.args, "offscreen", false);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 60s), 1) << c.args[0];
        EXPECT_EQ(Lines(Stderr(dir)).size(), 1u) << Stderr(dir);
        EXPECT_TRUE(Contains(Stderr(dir), c.message)) << Stderr(dir);
        EXPECT_FALSE(fs::exists(dir.File("frames")));
    }
    TempDir dir;
    pid_t pid = StartProgram(VELMOR_SAVER, dir, {"/s"}, "offscreen", false);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
}

// A capture makes its folder; it films at the settings' size (or --size);
// "--seconds 0" is the loading picture and one scene frame; a folder that
// cannot be made, or a frame that cannot be written, ends it with an error.
TEST(Programs, CaptureFolderSizeAndLength) {
    {
        TempDir dir;
        fs::create_directories(dir.File("config/velmor/registry"));
        WriteWholeFile(dir.File("config/velmor/registry/Software%5CVelmor%5CDemo Saver.reg"), "Width=640\nHeight=480\n");
        pid_t pid = StartSaver(dir, {"--capture", "new/film", "--seconds", "0"}, "offscreen");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 120s), 0) << Stderr(dir);
        EXPECT_EQ(CountFrames(dir.File("new/film")), 3);
        EXPECT_EQ(LoadPng(dir.File("new/film/frame00002.png")).w, 640);
        EXPECT_EQ(LoadPng(dir.File("new/film/frame00002.png")).h, 480);
    }
    {
        TempDir dir;
        pid_t pid = StartSaver(dir, {"--capture", "film", "--seconds", "3", "--size", "320x200"}, "offscreen");
        ASSERT_GT(pid, 0);
        ASSERT_EQ(WaitExit(pid, 120s), 0) << Stderr(dir);
        // Past the demo's opening from black.
        Picture scene = LoadPng(dir.File("film/frame00070.png"));
        EXPECT_EQ(scene.w, 320);
        EXPECT_EQ(scene.h, 200);
        EXPECT_GT(MeadowShare(scene), 0.2);
    }
    {
        TempDir dir;
        WriteWholeFile(dir.File("plain-file"), "x");
        pid_t pid = StartSaver(dir, {"--capture", "plain-file/film", "--seconds", "1"}, "offscreen");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 120s), 1);
        EXPECT_EQ(Lines(Stderr(dir)).size(), 1u) << Stderr(dir);
        EXPECT_TRUE(Contains(Stderr(dir), "cannot create the capture folder plain-file/film")) << Stderr(dir);
    }
    {
        // The third frame's name is taken by a folder.
        TempDir dir;
        fs::create_directories(dir.File("film/frame00002.png"));
        pid_t pid = StartSaver(dir, {"--capture", "film", "--seconds", "1"}, "offscreen");
        ASSERT_GT(pid, 0);
        EXPECT_EQ(WaitExit(pid, 120s), 1);
        EXPECT_TRUE(Contains(Stderr(dir), "cannot write the frame")) << Stderr(dir);
        EXPECT_TRUE(Contains(Lines(Stderr(dir)).back(), "frame00002.png")) << Stderr(dir);
        EXPECT_FALSE(fs::exists(dir.File("film/frame00003.png")));
    }
}

// The settings dialog holds the lock like a running saver: a second saver
// says so and does nothing, while timed runs take no lock and run beside it.
// A lock file that cannot be made is no reason not to run.
TEST(Programs, SingleInstanceLock) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X server";
    TempDir dir;
    pid_t dialog = StartSaver(dir, {"/c"}, "x11");
    ASSERT_GT(dialog, 0);
    for (int i = 0; i < 200 && !LockHeld(dir); ++i) std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(LockHeld(dir));

    TempDir second;
    pid_t pid = StartSaver(second, {"/s"}, "offscreen", {"XDG_RUNTIME_DIR=" + dir.Path().string()});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 60s), 0);
    EXPECT_TRUE(Contains(Stderr(second), "another saver is running")) << Stderr(second);
    EXPECT_EQ(Lines(Stderr(second)).size(), 1u) << Stderr(second);

    TempDir film;
    pid = StartSaver(film, {"--capture", "film", "--seconds", "0"}, "offscreen",
                     {"XDG_RUNTIME_DIR=" + dir.Path().string()});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 120s), 0) << Stderr(film);
    EXPECT_EQ(CountFrames(film.File("film")), 3);
    kill(dialog, SIGKILL);
    WaitExit(dialog, 10s);

    TempDir unlockable;
    pid = StartProgram(VELMOR_DEMO_SAVER, unlockable, {"/c"}, "offscreen", false,
                       {"XDG_RUNTIME_DIR=" + unlockable.File("gone")});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 60s), 1);  // no display for the dialog
    EXPECT_TRUE(Contains(Stderr(unlockable), "cannot use the lock file")) << Stderr(unlockable);
    EXPECT_FALSE(Contains(Stderr(unlockable), "another saver")) << Stderr(unlockable);
}

// Without a sound card the run is silent and says so in one line; ALSA's and
// OpenAL Soft's own messages go to the log.
TEST(Programs, NoAudioDeviceIsOneLine) {
    TempDir dir;
    WriteWholeFile(dir.File("empty-alsa.conf"), "");
    pid_t pid = StartSaver(dir, {"--capture", "film", "--seconds", "0", "--log"}, "offscreen",
                           {"ALSOFT_DRIVERS=alsa", "ALSA_CONFIG_PATH=" + dir.File("empty-alsa.conf")});
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 120s), 0) << Stderr(dir);
    const std::vector<std::string> lines = Lines(Stderr(dir));
    ASSERT_EQ(lines.size(), 1u) << Stderr(dir);
    EXPECT_TRUE(Contains(lines[0], "no audio device")) << lines[0];
    EXPECT_TRUE(Contains(ReadWholeFile(dir.File("Saver_Log.txt")), "Sound: ALSA")) << "the details stay in the log";
}

// A machine whose OpenGL cannot make the device: one clear line and exit 1,
// not a loop spinning over a black window.
TEST(Programs, NoRenderDeviceEndsTheRun) {
    TempDir dir;
    pid_t pid = StartSaver(dir, {"--seconds", "5"}, "offscreen", {"MESA_GL_VERSION_OVERRIDE=3.0"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitExit(pid, 30s), 1);
    EXPECT_TRUE(Contains(Lines(Stderr(dir)).back(), "cannot create the render device")) << Stderr(dir);
}

// The build's generated Data tree played from disk shows the frames the
// packed demo shows (a capture is made of scene time with a fixed seed).
// Past the demo's opening from black.
TEST(Programs, DataTreePlaysTheFramesOfThePackedDemo) {
    TempDir packed, unpacked;
    const std::vector<std::string> args = {"--capture", "film", "--seconds", "1.6", "--size", "320x240"};
    pid_t a = StartSaver(packed, args, "offscreen");
    ASSERT_GT(a, 0);
    ASSERT_EQ(WaitExit(a, 120s), 0) << Stderr(packed);
    std::vector<std::string> withData = args;
    withData.insert(withData.end(), {"--data", VELMOR_DEMO_DIR});
    pid_t b = StartProgram(VELMOR_SAVER, unpacked, withData, "offscreen", false);
    ASSERT_GT(b, 0);
    ASSERT_EQ(WaitExit(b, 120s), 0) << Stderr(unpacked);
    const int frames = CountFrames(packed.File("film"));
    ASSERT_EQ(frames, 42);
    ASSERT_EQ(CountFrames(unpacked.File("film")), frames);
    for (int i = 0; i < frames; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "film/frame%05d.png", i);
        Picture p = LoadPng(packed.File(name)), u = LoadPng(unpacked.File(name));
        ASSERT_EQ(p.w, u.w);
        ASSERT_EQ(p.h, u.h);
        // The clock shows the wall time; its strip is left out.
        double sum = 0;
        size_t count = 0, far = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                if (x > p.w * 0.68 && y > p.h * 0.9) continue;
                for (int c = 0; c < 3; ++c) {
                    const size_t at = (size_t(y) * size_t(p.w) + size_t(x)) * 3 + size_t(c);
                    const int d = std::abs(int(p.rgb[at]) - int(u.rgb[at]));
                    sum += d;
                    far += d > 24;
                    ++count;
                }
            }
        EXPECT_LT(sum / double(count), 1.0) << name;
        EXPECT_LT(double(far) / double(count), 0.01) << name;
    }
}
