// The packed demo screensaver as a user starts it: the program with its data
// archive run as a child on the offscreen driver, real frames rendered by
// llvmpipe with two rasteriser threads, pinned to two CPUs: at 800 x 600,
// and at 1920 x 1080 drawn at half the size (--scale 0.5). Reports the time
// from starting the process to its first scene frame on screen, the steady
// frames per second once the scene runs, and the child's peak resident
// memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchPin.h"
#include "ChildRun.h"

namespace {
constexpr const char* kRunSeconds = "8";
constexpr double kWarmUpSeconds = 2.0;

struct RunFigures {
    bool ok = false;
    double firstFrameMs = 0;
    double steadyFps = 0;
    double peakRssMb = 0;
};

RunFigures RunDemoSaver(const std::string& size, const std::string& scale) {
    RunFigures figures;
    char pattern[] = "/tmp/velmor-bench-saver-XXXXXX";
    if (!mkdtemp(pattern)) return figures;
    const std::string dir = pattern;
    const std::string times = dir + "/frame-times.txt";
    // Its own settings and lock; the default 800 x 600 mode; no sound card.
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "XDG_CONFIG_HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + dir, "ALSOFT_DRIVERS=null", "LP_NUM_THREADS=2"};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    // Unpaced: the figure is what the machine can draw.
    const ChildRun run =
        RunChild(VELMOR_DEMO_SAVER,
                 {VELMOR_DEMO_SAVER, "--seconds", kRunSeconds, "--max-fps", "0", "--size", size, "--scale", scale,
                  "--frame-times", times},
                 env, dir, times);
    if (run.ok && !run.frames.empty()) {
        figures.firstFrameMs = double(run.frames.front() - run.startNs) * 1e-6;
        figures.steadyFps = SteadyFps(run.frames, kWarmUpSeconds);
        figures.ok = figures.steadyFps > 0;
    }
    figures.peakRssMb = run.peakRssMb;
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return figures;
}
}  // namespace

static void BM_DemoSaverStartAndSteadyFrames(benchmark::State& state) {
    double firstFrameMs = 0, fps = 0, rssMb = 0;
    int runs = 0;
    const bool large = state.range(0) != 0;
    state.SetLabel(large ? "1920x1080 at scale 0.5" : "800x600");
    for (auto _ : state) {
        RunFigures f = large ? RunDemoSaver("1920x1080", "0.5") : RunDemoSaver("800x600", "1");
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
BENCHMARK(BM_DemoSaverStartAndSteadyFrames)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    const std::string pinned = PinToTwoCpus();
    std::printf("demo saver pinned to %s\n", pinned.c_str());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
