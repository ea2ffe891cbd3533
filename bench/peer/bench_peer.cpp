// The peer benchmark: one scene (PeerSceneSpec.h) drawn at 800 x 600 by
// Velmor and by Irrlicht on the same OpenGL, llvmpipe under one private
// Xvfb display, each side a child process timed by the frames it shows.
// The Velmor side is an ordinary Data tree played by the saver's unattended
// mode, as users run it. Prints both steady frame rates, their ratio and
// the triangles per frame; the saver is also timed on the offscreen driver
// the other benchmarks use.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "PeerSceneSpec.h"
#include "PeerVelmorData.h"

namespace {
constexpr const char* kRunSeconds = "14";
constexpr double kWarmUpSeconds = 4.0;
// Each side runs this often, the two alternating, so a neighbour's load
// falls on both.
constexpr int kRounds = 2;

// One engine's runs: steady frames a second, and CPU time (all threads,
// start-up included) per frame shown, which a busy neighbour disturbs less.
struct Side {
    double fps = 0, cpuMs = 0;
    int runs = 0;
    void Add(const ChildRun& run) {
        const double f = run.ok ? SteadyFps(run.frames, kWarmUpSeconds) : 0;
        fps += f;
        if (!run.frames.empty()) cpuMs += run.cpuSeconds * 1000 / double(run.frames.size());
        ++runs;
    }
    double Mean() const { return runs ? fps / runs : 0; }
    double CpuMs() const { return runs ? cpuMs / runs : 0; }
};

// A private X server for both engines; stopped when the benchmark ends.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten",
                                         "tcp", "-noreset"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The number comes with a newline, maybe in a write of its own: the
        // server dies when the pipe is gone before that, so the line is
        // read whole and the pipe kept open while the server runs.
        numberPipe = fds[0];
        char number[16] = {};
        size_t got = 0;
        while (pid > 0 && got < sizeof number - 1 && (got == 0 || number[got - 1] != '\n')) {
            const ssize_t n = read(numberPipe, number + got, sizeof number - 1 - got);
            if (n <= 0) break;
            got += size_t(n);
        }
        if (got > 0 && number[got - 1] == '\n') {
            char name[24];
            std::snprintf(name, sizeof name, ":%d", std::atoi(number));
            display = name;
        }
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (numberPipe >= 0) close(numberPipe);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    std::string display;  // empty when it did not start

private:
    pid_t pid = -1;
    int numberPipe = -1;
};

struct Figures {
    Side velmor, irrlicht, velmorOffscreen;
    long long irrlichtTriangles = 0;
    std::string error;
};
Figures g_Figures;

std::vector<std::string> ChildEnv(const std::string& dir, const std::string& display) {
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "ALSOFT_DRIVERS=null"};
    if (display.empty()) {
        env.push_back("SDL_VIDEODRIVER=offscreen");
    } else {
        env.push_back("SDL_VIDEODRIVER=x11");
        env.push_back("DISPLAY=" + display);
    }
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    return env;
}

ChildRun RunVelmor(const std::string& dir, const std::string& display) {
    const std::string times = dir + "/velmor-times.txt";
    // The clock off: the other side draws no overlay either.
    return RunChild(VELMOR_SAVER,
                    {VELMOR_SAVER, "--data", dir, "--seconds", kRunSeconds, "--size", "800x600", "--clock", "off",
                     "--max-fps", "0", "--frame-times", times},
                    ChildEnv(dir, display), dir, times);
}

ChildRun RunIrrlicht(const std::string& dir, const std::string& display, long long& triangles) {
    const std::string times = dir + "/irrlicht-times.txt", output = dir + "/irrlicht-output.txt";
    const ChildRun run =
        RunChild(PEER_IRRLICHT, {PEER_IRRLICHT, "--data", dir, "--seconds", kRunSeconds, "--frame-times", times},
                 ChildEnv(dir, display), dir, times, output);
    std::ifstream in(output);
    std::string word;
    if (in >> word >> triangles && word != "triangles") triangles = 0;
    return run;
}

void BM_PeerScene(benchmark::State& state) {
    char pattern[] = "/tmp/velmor-bench-peer-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = pattern;
    Figures& f = g_Figures;
    for (auto _ : state) {
        if (!WritePeerData(dir, VELMOR_SOURCE_DIR "/data/Shaders", f.error)) break;
        Xvfb x;
        if (x.display.empty()) {
            f.error = "Xvfb did not start";
            break;
        }
        for (int round = 0; round < kRounds && f.error.empty(); ++round) {
            const ChildRun v = RunVelmor(dir, x.display);
            const ChildRun i = RunIrrlicht(dir, x.display, f.irrlichtTriangles);
            f.velmor.Add(v);
            f.irrlicht.Add(i);
            if (SteadyFps(v.frames, kWarmUpSeconds) <= 0) f.error = "the saver drew no steady frames";
            if (SteadyFps(i.frames, kWarmUpSeconds) <= 0) f.error = "Irrlicht drew no steady frames";
        }
        if (f.error.empty()) f.velmorOffscreen.Add(RunVelmor(dir, ""));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    state.counters["velmor_fps"] = f.velmor.Mean();
    state.counters["irrlicht_fps"] = f.irrlicht.Mean();
    state.counters["ratio"] = f.velmor.Mean() / f.irrlicht.Mean();
}
BENCHMARK(BM_PeerScene)->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv) {
    // --write-data DIR: only writes the Velmor side's tree (to film or
    // profile the saver on it).
    if (argc == 3 && std::string(argv[1]) == "--write-data") {
        std::string error;
        if (WritePeerData(argv[2], VELMOR_SOURCE_DIR "/data/Shaders", error)) return 0;
        std::fprintf(stderr, "bench_peer: %s\n", error.c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = g_Figures;
    if (!f.error.empty() || f.velmor.runs == 0) {
        std::fprintf(stderr, "bench_peer: %s\n", f.error.empty() ? "did not run" : f.error.c_str());
        return 1;
    }
    // What the scene holds each frame: the spheres, the height field's cells
    // and the sprites alive (two triangles each) at the emitter's rate.
    const int sprites = int(float(peer::kSpawnCount) / peer::kSpawnInterval * (peer::kParticleLifeMin + peer::kParticleLifeMax) / 2);
    const int sceneTriangles = peer::kSphereCount * peer::kSphereTriangleCount + peer::kTerrainTriangleCount + 2 * sprites;
    std::printf("\npeer scene at %d x %d, llvmpipe under Xvfb, steady frames after %.0f s of each %s s run, mean of %d:\n",
                peer::kWidth, peer::kHeight, kWarmUpSeconds, kRunSeconds, kRounds);
    std::printf("  Velmor    %8.1f fps  %6.1f ms CPU a frame\n", f.velmor.Mean(), f.velmor.CpuMs());
    std::printf("  Irrlicht  %8.1f fps  %6.1f ms CPU a frame\n", f.irrlicht.Mean(), f.irrlicht.CpuMs());
    std::printf("  ratio     %8.2f (Velmor / Irrlicht frames a second; %.2f by CPU time a frame)\n",
                f.velmor.Mean() / f.irrlicht.Mean(), f.irrlicht.CpuMs() > 0 ? f.irrlicht.CpuMs() / f.velmor.CpuMs() : 0.0);
    std::printf("  triangles per frame: %d in the scene (%d spheres of %d, %d terrain, about %d sprites); "
                "Irrlicht drew %lld after culling\n",
                sceneTriangles, peer::kSphereCount, peer::kSphereTriangleCount, peer::kTerrainTriangleCount, sprites,
                f.irrlichtTriangles);
    std::printf("  Velmor on the offscreen driver: %.1f fps, %.1f ms CPU a frame\n", f.velmorOffscreen.Mean(),
                f.velmorOffscreen.CpuMs());
    return 0;
}
