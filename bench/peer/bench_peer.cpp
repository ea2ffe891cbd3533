// The peer benchmark: one scene (PeerSceneSpec.h) drawn at 800 x 600 on
// the same OpenGL, llvmpipe under one private Xvfb display, by four sides,
// each a child process timed by the frames it shows: Velmor (an ordinary
// Data tree played by the saver's unattended mode, as users run it),
// Irrlicht, Irrlicht doing the work Velmor does (trilinear filtering,
// 32-bit textures, per-pixel lighting through a GLSL material; Velmor draws
// straight into the window here, so there is no offscreen copy to match)
// and a plain OpenGL program drawing the scene the simplest way (the
// ceiling). All run pinned to the same two CPUs with two rasteriser
// threads. Prints each side's steady frame rate and CPU time a frame, the
// ratios and the triangles per frame; the saver is also timed on the
// offscreen driver the other benchmarks use.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BenchPin.h"
#include "ChildRun.h"
#include "PeerSceneSpec.h"
#include "PeerVelmorData.h"

namespace {
constexpr const char* kRunSeconds = "14";
// Frames are measured from this long after the start (start-up, shader
// programs built on first use and caches filling stay out) to this long
// after it, CPU time likewise: the child's CPU clock is read at both ends.
constexpr double kMeasureFrom = 5.0, kMeasureTo = 13.0;
// Each side runs this often, the sides taking turns in a different order
// each round, so a neighbour's load falls on all.
constexpr int kRounds = 3;

// One run of one side: steady frames a second and CPU time (all threads)
// per frame, both over the measured window only.
struct Measured {
    bool ok = false;
    double fps = 0, cpuMs = 0;
};

// The CPU time (user and system, every thread) a live process has used.
double ProcessCpuSeconds(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
    unsigned long long user = 0, system = 0;
    if (!(fields >> user >> system)) return -1;
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

void SleepUntil(long long ns) {
    const long long now = SteadyNowNs();
    if (ns > now) usleep(useconds_t((ns - now) / 1000));
}

// Runs a side as RunChild does, reading its CPU clock at both ends of the
// measured window.
Measured RunMeasured(const std::string& program, std::vector<std::string> args, std::vector<std::string> env,
                     const std::string& folder, const std::string& timesFile, const std::string& outputFile = {}) {
    Measured m;
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.empty() ? "/dev/null" : outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const long long started = SteadyNowNs();
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) return m;
    const long long from = started + (long long)(kMeasureFrom * 1e9), to = started + (long long)(kMeasureTo * 1e9);
    SleepUntil(from);
    const double cpuFrom = ProcessCpuSeconds(pid);
    SleepUntil(to);
    const double cpuTo = ProcessCpuSeconds(pid);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return m;
    std::ifstream in(timesFile);
    std::vector<long long> inside;
    for (long long t; in >> t;)
        if (t >= from && t <= to) inside.push_back(t);
    if (inside.size() < 2 || cpuFrom < 0 || cpuTo < cpuFrom) return m;
    m.ok = true;
    m.fps = double(inside.size() - 1) / (double(inside.back() - inside.front()) * 1e-9);
    m.cpuMs = (cpuTo - cpuFrom) * 1000 / double(inside.size());
    return m;
}

// One side's runs: means and spreads.
struct Side {
    std::vector<double> fps, cpuMs;
    void Add(const Measured& m) {
        fps.push_back(m.ok ? m.fps : 0);
        cpuMs.push_back(m.ok ? m.cpuMs : 0);
    }
    static double Mean(const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / double(v.size());
    }
    double Fps() const { return Mean(fps); }
    double CpuMs() const { return Mean(cpuMs); }
    static std::string Spread(const std::vector<double>& v) {
        if (v.empty()) return "-";
        char text[48];
        std::snprintf(text, sizeof text, "%.1f..%.1f", *std::min_element(v.begin(), v.end()),
                      *std::max_element(v.begin(), v.end()));
        return text;
    }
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

enum SideIndex { kVelmor, kIrrlicht, kIrrlichtVelmorWork, kCeiling, kSides };
const char* const kSideNames[kSides] = {"Velmor", "Irrlicht", "Irrlicht doing Velmor's work", "plain OpenGL (ceiling)"};

struct Figures {
    Side sides[kSides];
    Side velmorOffscreen;
    long long irrlichtTriangles = 0;
    std::string pinned;
    std::string error;
};
Figures g_Figures;

std::vector<std::string> ChildEnv(const std::string& dir, const std::string& display) {
    // Two rasteriser threads for the two CPUs.
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir, "XDG_RUNTIME_DIR=" + dir, "ALSOFT_DRIVERS=null",
                                    "LP_NUM_THREADS=2"};
    if (display.empty()) {
        env.push_back("SDL_VIDEODRIVER=offscreen");
    } else {
        env.push_back("SDL_VIDEODRIVER=x11");
        env.push_back("DISPLAY=" + display);
    }
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    return env;
}

// Every side asks for swap interval 0: the saver when unpaced (--max-fps 0),
// Irrlicht without vsync, the plain program itself.
Measured RunVelmor(const std::string& dir, const std::string& display) {
    const std::string times = dir + "/velmor-times.txt";
    // The clock off: the other sides draw no overlay either.
    return RunMeasured(VELMOR_SAVER,
                       {VELMOR_SAVER, "--data", dir, "--seconds", kRunSeconds, "--size", "800x600", "--clock", "off",
                        "--max-fps", "0", "--frame-times", times},
                       ChildEnv(dir, display), dir, times);
}

Measured RunIrrlicht(const std::string& dir, const std::string& display, bool velmorWork, long long& triangles) {
    const std::string times = dir + "/irrlicht-times.txt", output = dir + "/irrlicht-output.txt";
    std::vector<std::string> args = {PEER_IRRLICHT, "--data", dir, "--seconds", kRunSeconds, "--frame-times", times};
    if (velmorWork) args.push_back("--velmor-work");
    const Measured run = RunMeasured(PEER_IRRLICHT, args, ChildEnv(dir, display), dir, times, output);
    if (!velmorWork) {
        std::ifstream in(output);
        std::string word;
        if (in >> word >> triangles && word != "triangles") triangles = 0;
    }
    return run;
}

Measured RunCeiling(const std::string& dir, const std::string& display) {
    const std::string times = dir + "/gl-times.txt";
    return RunMeasured(PEER_GL, {PEER_GL, "--data", dir, "--seconds", kRunSeconds, "--frame-times", times},
                       ChildEnv(dir, display), dir, times);
}

Measured RunSide(int side, const std::string& dir, const std::string& display, long long& triangles) {
    switch (side) {
        case kVelmor: return RunVelmor(dir, display);
        case kIrrlicht: return RunIrrlicht(dir, display, false, triangles);
        case kIrrlichtVelmorWork: return RunIrrlicht(dir, display, true, triangles);
        default: return RunCeiling(dir, display);
    }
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
        for (int round = 0; round < kRounds && f.error.empty(); ++round)
            for (int k = 0; k < kSides && f.error.empty(); ++k) {
                const int side = (round + k) % kSides;
                const Measured m = RunSide(side, dir, x.display, f.irrlichtTriangles);
                f.sides[side].Add(m);
                if (!m.ok) f.error = std::string(kSideNames[side]) + " drew no steady frames";
            }
        if (f.error.empty()) f.velmorOffscreen.Add(RunVelmor(dir, ""));
    }
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!f.error.empty()) {
        state.SkipWithError(f.error.c_str());
        return;
    }
    state.counters["velmor_fps"] = f.sides[kVelmor].Fps();
    state.counters["irrlicht_fps"] = f.sides[kIrrlicht].Fps();
    state.counters["irrlicht_velmor_work_fps"] = f.sides[kIrrlichtVelmorWork].Fps();
    state.counters["ceiling_fps"] = f.sides[kCeiling].Fps();
    state.counters["ratio"] = f.sides[kVelmor].Fps() / f.sides[kIrrlicht].Fps();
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
    g_Figures.pinned = PinToTwoCpus();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = g_Figures;
    if (!f.error.empty() || f.sides[kVelmor].fps.empty()) {
        std::fprintf(stderr, "bench_peer: %s\n", f.error.empty() ? "did not run" : f.error.c_str());
        return 1;
    }
    // What the scene holds each frame: the spheres, the height field's cells
    // and the sprites alive (two triangles each) at the emitter's rate.
    const int sprites = int(float(peer::kSpawnCount) / peer::kSpawnInterval * (peer::kParticleLifeMin + peer::kParticleLifeMax) / 2);
    const int sceneTriangles = peer::kSphereCount * peer::kSphereTriangleCount + peer::kTerrainTriangleCount + 2 * sprites;
    std::printf("\npeer scene at %d x %d, llvmpipe (LP_NUM_THREADS=2) under Xvfb, pinned to %s; frames and CPU time\n"
                "from %.0f s to %.0f s of each %s s run, %d rounds, the sides in turn (mean, min..max):\n",
                peer::kWidth, peer::kHeight, f.pinned.c_str(), kMeasureFrom, kMeasureTo, kRunSeconds, kRounds);
    for (int s = 0; s < kSides; ++s)
        std::printf("  %-30s %7.1f fps (%s)  %6.2f ms CPU a frame (%s)\n", kSideNames[s], f.sides[s].Fps(),
                    Side::Spread(f.sides[s].fps).c_str(), f.sides[s].CpuMs(), Side::Spread(f.sides[s].cpuMs).c_str());
    const Side& v = f.sides[kVelmor];
    std::printf("  Velmor / Irrlicht frames a second                 %5.2f\n", v.Fps() / f.sides[kIrrlicht].Fps());
    std::printf("  Velmor / Irrlicht doing Velmor's work, frames     %5.2f\n",
                v.Fps() / f.sides[kIrrlichtVelmorWork].Fps());
    std::printf("  Velmor / plain OpenGL, CPU time a frame           %5.2f\n", v.CpuMs() / f.sides[kCeiling].CpuMs());
    std::printf("  Irrlicht / Velmor, CPU time a frame               %5.2f\n", f.sides[kIrrlicht].CpuMs() / v.CpuMs());
    std::printf("  triangles per frame: %d in the scene (%d spheres of %d, %d terrain, about %d sprites); "
                "Irrlicht drew %lld after culling\n",
                sceneTriangles, peer::kSphereCount, peer::kSphereTriangleCount, peer::kTerrainTriangleCount, sprites,
                f.irrlichtTriangles);
    std::printf("  Velmor on the offscreen driver: %.1f fps, %.2f ms CPU a frame\n", f.velmorOffscreen.Fps(),
                f.velmorOffscreen.CpuMs());
    return 0;
}
