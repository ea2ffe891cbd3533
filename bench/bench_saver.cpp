// The packed demo screensaver as a user starts it: the program with its data
// archive run as a child at 800 x 600 on the offscreen driver, real frames
// rendered by llvmpipe. Reports the time from starting the process to its
// first scene frame on screen, the steady frames per second once the scene
// runs, and the child's peak resident memory.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {
constexpr const char* kRunSeconds = "8";
// Frames before this much time after the first one are warm-up (shader
// programs built on first use, caches filling).
constexpr double kWarmUpSeconds = 2.0;

struct RunFigures {
    bool ok = false;
    double firstFrameMs = 0;
    double steadyFps = 0;
    double peakRssMb = 0;
};

long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RunFigures RunDemoSaver() {
    RunFigures figures;
    char pattern[] = "/tmp/velmor-bench-saver-XXXXXX";
    if (!mkdtemp(pattern)) return figures;
    const std::string dir = pattern;
    const std::string times = dir + "/frame-times.txt";
    std::vector<std::string> args = {VELMOR_DEMO_SAVER, "--seconds", kRunSeconds, "--frame-times", times};
    // Its own settings and lock; the default 800 x 600 mode; no sound card.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "XDG_CONFIG_HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + dir, "ALSOFT_DRIVERS=null"};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = -1;
    const long long start = SteadyNowNs();
    const bool spawned = posix_spawn(&pid, VELMOR_DEMO_SAVER, &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    if (spawned && wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        std::vector<long long> frames;
        std::ifstream in(times);
        for (long long t; in >> t;) frames.push_back(t);
        if (!frames.empty()) {
            figures.firstFrameMs = double(frames.front() - start) * 1e-6;
            const long long steadyFrom = frames.front() + (long long)(kWarmUpSeconds * 1e9);
            size_t first = 0;
            while (first < frames.size() && frames[first] < steadyFrom) ++first;
            if (frames.size() - first >= 2) {
                figures.steadyFps = double(frames.size() - 1 - first) / (double(frames.back() - frames[first]) * 1e-9);
                figures.ok = true;
            }
        }
        figures.peakRssMb = double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return figures;
}
}  // namespace

static void BM_DemoSaverStartAndSteadyFrames(benchmark::State& state) {
    double firstFrameMs = 0, fps = 0, rssMb = 0;
    int runs = 0;
    for (auto _ : state) {
        RunFigures f = RunDemoSaver();
        if (!f.ok) {
            state.SkipWithError("the demo saver did not run or drew no steady frames");
            return;
        }
        firstFrameMs += f.firstFrameMs;
        fps += f.steadyFps;
        rssMb = std::max(rssMb, f.peakRssMb);
        ++runs;
    }
    state.counters["first_frame_ms"] = firstFrameMs / runs;
    state.counters["steady_fps"] = fps / runs;
    state.counters["peak_rss_MB"] = rssMb;
}
BENCHMARK(BM_DemoSaverStartAndSteadyFrames)->Iterations(3)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
