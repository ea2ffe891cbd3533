// Exporting the demo project with velmor-tool export, as a user scripts it:
// the scene loaded offscreen, its files and the saver's own packed into the
// compressed archive inside a copy of the saver program. The wall time of
// one export (goal: under 2 s in a release build) and the archive's size.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ChildRun.h"

namespace {

void WriteDemoSettings(const std::string& path) {
    std::ofstream out(path);
    out << "[EXPORT]\nOutDirectory=../Export\nSaverFileName=demo-saver\n"
           "Settings=../Data/cfg/settings.txt\nIcon=../Data/Bitmap/Icon.png\n"
           "[DIALOG]\nDialog_text=../Data/cfg/text.txt\n";
    for (const char* p : {"screen_settings", "Logo", "Preview"}) out << p << "=../Data/Bitmap/" << p << ".bmp\n";
    out << "[DIGITS]\n";
    for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "M", "P", "dot", "ddot"})
        out << "digit_" << d << "=../Data/Digits/digit_" << d << ".JPG\n";
    out << "[LOADER]\nLoader=../Data/Notification/Loader.jpg\n";
    for (const char* c : {"ld", "lu", "rd", "ru"}) out << "Corner_" << c << "=../Data/Notification/loader_" << c << ".tga\n";
}

// The archive's size from the tool's report line "wrote ... (archive of N files, B bytes)".
double ArchiveBytes(const std::string& report) {
    std::ifstream in(report);
    std::string line;
    std::getline(in, line);
    const size_t at = line.rfind(", ");
    return at == std::string::npos ? 0 : std::atof(line.c_str() + at + 2);
}

}  // namespace

static void BM_ExportDemo(benchmark::State& state) {
    char pattern[] = "/tmp/velmor-bench-export-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string dir = pattern;
    std::error_code error;
    std::filesystem::copy(VELMOR_DEMO_DATA, dir + "/Data", std::filesystem::copy_options::recursive, error);
    std::filesystem::create_directories(dir + "/SaverData", error);
    WriteDemoSettings(dir + "/SaverData/demo.ini");
    std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "XDG_CONFIG_HOME=" + dir, "XDG_RUNTIME_DIR=" + dir};
    if (const char* home = std::getenv("HOME")) env.push_back(std::string("HOME=") + home);
    const std::string report = dir + "/report.txt";
    double bytes = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild(VELMOR_TOOL,
                                      {VELMOR_TOOL, "export", dir + "/Data/Scene.xml", "--settings",
                                       dir + "/SaverData/demo.ini", "--saver", VELMOR_SAVER},
                                      env, dir, "", report);
        if (!run.ok) {
            state.SkipWithError("the export failed");
            break;
        }
        bytes = ArchiveBytes(report);
    }
    state.counters["archive_bytes"] = bytes;
    std::filesystem::remove_all(dir, error);
}
BENCHMARK(BM_ExportDemo)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
