// Many suns in one small scene: the screensaver (unpacked, --data) run as a
// child at its default 800 x 600 on the offscreen driver with the demo's
// Data tree and a scene of 500 suns. Reports the child's peak resident
// memory: the suns' corona and flare pictures are shared through the
// texture cache, so it stays near that of an empty scene, which is reported
// beside it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildRun.h"

namespace {
constexpr int kSuns = 500;

std::string SunNode(int i) {
    std::string n = "<Node><Name val=\"Sun" + std::to_string(i) +
                    "\"></Name><TreePath val=\"\"></TreePath><Type val=\"Sun\"></Type><Properties>"
                    "<ActiveOnStartUp val=\"1\"></ActiveOnStartUp><ShowOnStartUp val=\"1\"></ShowOnStartUp>"
                    "<x val=\"0\"></x><y val=\"0\"></y><z val=\"0\"></z>";
    const char* const rotation[9] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33"};
    for (int k = 0; k < 9; ++k)
        n += std::string("<") + rotation[k] + " val=\"" + (k % 4 == 0 ? "1" : "0") + "\"></" + rotation[k] + ">";
    return n + "<R val=\"0.2\"></R><G val=\"0.2\"></G><B val=\"0.2\"></B></Properties></Node>\n";
}

// Peak resident megabytes of a saver run over the demo's data with a scene
// of the given number of suns; 0 when it did not run.
double RunWithSuns(int suns) {
    char pattern[] = "/tmp/velmor-bench-suns-XXXXXX";
    if (!mkdtemp(pattern)) return 0;
    const std::string dir = pattern;
    std::error_code error;
    std::filesystem::copy(VELMOR_DEMO_DATA, dir + "/Data", std::filesystem::copy_options::recursive, error);
    if (error) return 0;
    {
        std::ofstream scene(dir + "/Data/Scene.xml", std::ios::trunc);
        scene << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene><NumofNodes val=\"" << suns
              << "\"></NumofNodes><xc val=\"0\"></xc><yc val=\"2\"></yc><zc val=\"-10\"></zc><alpha val=\"90\">"
                 "</alpha><betta val=\"0\"></betta><folder_index val=\"0\"></folder_index><sceneFolders>"
                 "</sceneFolders><SceneObjects>\n";
        for (int i = 0; i < suns; ++i) scene << SunNode(i);
        scene << "</SceneObjects><SceneControllers></SceneControllers></Scene>\n";
    }
    const std::string times = dir + "/frame-times.txt";
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "XDG_CONFIG_HOME=" + dir,
                                    "XDG_RUNTIME_DIR=" + dir, "ALSOFT_DRIVERS=null"};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    const ChildRun run = RunChild(VELMOR_SAVER, {VELMOR_SAVER, "--data", dir, "--seconds", "1", "--frame-times", times},
                                  env, dir, times);
    std::filesystem::remove_all(dir, error);
    return run.ok && !run.frames.empty() ? run.peakRssMb : 0;
}
}  // namespace

static void BM_FiveHundredSunsPeakMemory(benchmark::State& state) {
    double suns = 0, empty = 0;
    for (auto _ : state) {
        suns = std::max(suns, RunWithSuns(kSuns));
        empty = std::max(empty, RunWithSuns(0));
        if (suns == 0 || empty == 0) {
            state.SkipWithError("the saver did not run over the demo data");
            return;
        }
    }
    state.counters["peak_rss_MB_500_suns"] = suns;
    state.counters["peak_rss_MB_no_suns"] = empty;
}
BENCHMARK(BM_FiveHundredSunsPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
