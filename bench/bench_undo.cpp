// The scene editor's undo on a 257 x 257 terrain: two hundred 7 x 7
// strokes recorded (heights and materials changed, as a brush does), the
// history's bytes reported (the goal: under 10 MB, the changed vertices
// only), then undo and redo steps timed (the goal: under 10 ms each; each
// writes the vertices back and rebuilds the terrain's drawing data).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchStage.h"
#include "editor/TSceneHistory.h"
#include "nodes/terrain/TNode_Terra.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr int kSide = 257, kStrokes = 200, kBrush = 7;

struct Stage : BenchStage {
    Stage() : BenchStage("undo", 320, 240) {}
    static Stage& Get() {
        static Stage stage;
        return stage;
    }
};

// The terrain, selected, with 200 strokes in the history.
struct Strokes {
    TSceneHistory history{g_Scene};
    Strokes() {
        g_Scene.ClearScene();
        auto* t = static_cast<TNode_Terra*>(CreateNode("Terrain"));
        g_Scene.objects.push_back(t);
        t->ResizeGrid(kSide, kSide, 240, 240);
        t->Rebuild();
        g_Scene.SelectWithoutPanels(t, nullptr);
        history.Clear();  // the scene as loaded
        uint32_t seed = 7;
        for (int s = 0; s < kStrokes; ++s) {
            seed = seed * 1664525u + 1013904223u;
            const int c0 = int(seed % (kSide - kBrush)), r0 = int((seed >> 12) % (kSide - kBrush));
            for (int r = r0; r < r0 + kBrush; ++r)
                for (int c = c0; c < c0 + kBrush; ++c) {
                    t->grid.At(c, r).Height += 0.25f;
                    t->grid.At(c, r).TextIndex = 1 + s % 3;
                }
            t->Rebuild();
            history.EndFrame(true, true, false);
        }
    }
};

void BM_UndoMemory(benchmark::State& state) {
    if (!Stage::Get().ready) {
        state.SkipWithError("no device");
        return;
    }
    size_t bytes = 0, steps = 0;
    for (auto _ : state) {
        Strokes s;
        bytes = s.history.Steps().Bytes();
        steps = s.history.Steps().UndoCount();
    }
    state.counters["steps"] = double(steps);
    state.counters["history_MB"] = double(bytes) / (1024.0 * 1024.0);
    if (bytes >= size_t{10} << 20) state.SkipWithError("the history of 200 strokes holds 10 MB or more");
}

// One undo or one redo (alternating over the whole history).
void BM_UndoRedoStep(benchmark::State& state) {
    if (!Stage::Get().ready) {
        state.SkipWithError("no device");
        return;
    }
    Strokes s;
    bool back = true;
    for (auto _ : state) {
        const bool done = back ? s.history.Undo() : s.history.Redo();
        if (!done) {
            back = !back;
            continue;
        }
    }
    g_Scene.SelectWithoutPanels(nullptr, nullptr);
    g_Scene.ClearScene();
}
}  // namespace

BENCHMARK(BM_UndoMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoRedoStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
