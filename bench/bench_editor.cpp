// The scene editor's frame at 1024 x 768 with the demo scene loaded: with
// its panels and the pointer drawn (GUI mode) against the same frame in fly
// mode, where neither is; the difference is what the GUI costs a frame
// (the aim: at most 2 ms of CPU in a release build). The application runs
// in-process, as the program runs it, in a scratch copy of the demo's Data.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "editor/C_App.h"
#include "engine/TInputDevices.h"
#include "platform/MessageBox.h"
#include "scene/TScene.h"

namespace {
struct EditorStage {
    std::unique_ptr<C_App> app;
    bool ready = false;
    EditorStage() {
        SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::string templ = "/tmp/velmor-bench-editor-XXXXXX";
        if (!mkdtemp(templ.data())) return;
        std::error_code ec;
        std::filesystem::copy(VELMOR_DEMO_DATA, std::filesystem::path(templ) / "Data",
                              std::filesystem::copy_options::recursive, ec);
        std::filesystem::copy(VELMOR_SOURCE_DIR "/data/Editor", std::filesystem::path(templ) / "Data" / "Editor",
                              std::filesystem::copy_options::overwrite_existing, ec);
        std::filesystem::current_path(templ, ec);
        if (ec) return;
        app = std::make_unique<C_App>();
        std::vector<std::string> args = {"velmor-editor", "--size", "1024x768", "--seconds", "0"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        if (app->ParseCommandLine(int(argv.size()), argv.data()) != -1 || !app->CreateAppWindow() ||
            !app->InitDevice())
            return;
        app->SetupRenderStates();
        app->InitApp();
        g_Scene.Reset();
        g_Input.Create(app->Window(), false);
        app->running = app->active = true;
        ready = app->editing.LoadSceneFile("Data/Scene.xml");
        // Looking over the scene from where the editor starts.
        app->camera = TFlyCamera();
        app->mouseNX = 0.4f, app->mouseNY = 0.6f;
    }
    static EditorStage& Get() {
        static EditorStage stage;
        return stage;
    }
};

void Frames(benchmark::State& state, bool gui) {
    EditorStage& s = EditorStage::Get();
    if (!s.ready) {
        state.SkipWithError("no editor (device or demo data missing)");
        return;
    }
    s.app->guiMode = gui;
    for (int i = 0; i < 5; ++i) s.app->Frame();  // warm: textures and programs in place
    for (auto _ : state) s.app->Frame();
    state.SetLabel(gui ? "panels and pointer" : "scene only");
}

void BM_EditorFrameWithGui(benchmark::State& state) { Frames(state, true); }
void BM_EditorFrameWithoutGui(benchmark::State& state) { Frames(state, false); }
}  // namespace

BENCHMARK(BM_EditorFrameWithoutGui)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameWithGui)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
