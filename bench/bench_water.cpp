// Water costs per frame: the ocean's simulation alone (the spectrum of the
// moment, three 32 x 32 inverse transforms in double precision and the grid)
// and with the vertex rewrite of the node; the normal-map generator's height
// field; and, on the demo scene generated into a scratch folder, the
// reflection pass of its sea (every node with the "Reflection" modifier
// drawn into the 512 x 512 target, the target read back so the driver's
// work counts) beside the whole frame of the sea and the scene's frame
// without it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "DemoData.h"
#include "DemoParticles.h"
#include "engine/TCamera.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TNormalMapGenerator.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/water/TNode_Ocean.h"
#include "nodes/water/TOceanWaves.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kFrame = 1.0f / 25.0f;
constexpr int kWidth = 640, kHeight = 480;

// The device, the managers and a scratch working folder, made once.
struct Stage : BenchStage {
    Stage() : BenchStage("water", kWidth, kHeight, {}, true) {}
    static Stage& Get() {
        static Stage stage;
        return stage;
    }
};

// Waits for the driver: the current target read back.
void Finish() {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    benchmark::DoNotOptimize(px.data());
}

// The wave simulation alone, no device.
void BM_OceanWaves(benchmark::State& state) {
    auto waves = std::make_unique<TOceanWaves>();
    std::srand(1);
    waves->BuildSpectrum(0, 7, 0.00035);
    double t = 0;
    for (auto _ : state) {
        t += kFrame;
        waves->Simulate(t, 0.4, 0.25);
        benchmark::DoNotOptimize(waves->Grid(5, 5).height);
    }
}
BENCHMARK(BM_OceanWaves)->Unit(benchmark::kMicrosecond);

// The ocean node's Update: the simulation and the 1089 vertices written
// into its buffer.
void BM_OceanUpdate(benchmark::State& state) {
    Stage& stage = Stage::Get();
    if (!stage.ready) {
        state.SkipWithError("no device");
        return;
    }
    std::srand(1);
    auto* sea = static_cast<TNode_Ocean*>(CreateNode("Ocean"));
    for (auto _ : state) sea->Update(kFrame);
    sea->Release();
    delete sea;
}
BENCHMARK(BM_OceanUpdate)->Unit(benchmark::kMicrosecond);

// The generator's height field (the integer octaves and the 128 x 128 sum).
void BM_NormalMapHeights(benchmark::State& state) {
    std::srand(1);
    TNormalMapGenerator gen(64, 64, nullptr);
    gen.SetClock(0);
    uint32_t now = 0;
    for (auto _ : state) {
        now += 40;
        gen.UpdateHeights(now);
        benchmark::DoNotOptimize(gen.Height(3, 3));
    }
}
BENCHMARK(BM_NormalMapHeights)->Unit(benchmark::kMicrosecond);

// The demo scene loaded and played a few seconds, seen from above the
// meadow's edge towards the sea and the figures.
TNode_Ocean* DemoSea(benchmark::State& state) {
    Stage& stage = Stage::Get();
    if (!stage.ready) {
        state.SkipWithError("no device");
        return nullptr;
    }
    static bool made = false;
    if (!made) {
        TContentReport report;
        MakeFolder("Data");
        GenerateTextures("Data", report);
        GenerateParticleTextures("Data", report);
        GenerateEditorMeshes("Data", report);
        GenerateModels("Data", report);
        GenerateScene("Data", report);
        made = report.errors.empty();
    }
    g_Scene.ClearScene();
    if (!made || g_Scene.LoadScene("Data/Scene.xml") != 0) {
        state.SkipWithError("demo data not made");
        return nullptr;
    }
    TNode_Ocean* sea = nullptr;
    for (TNode* n : g_Scene.objects)
        if (n->GetDesc() == &TNode_Ocean_Desc::Instance()) sea = static_cast<TNode_Ocean*>(n);
    if (!sea) {
        state.SkipWithError("the demo has no sea");
        return nullptr;
    }
    std::srand(1);
    g_Scene.Play();
    for (int i = 0; i < 50; ++i) g_Scene.Update(kFrame);
    g_Camera = {0, 14, -60, 90, -10};
    const Vec3 eye{0, 14, -60};
    g_Device.SetView(MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
    g_Device.SetProjection(MatrixPerspectiveFovLH(50 * kDegToRad, 4.0f / 3.0f, 0.5f, 1000));
    g_Device.SetViewport(0, 0, kWidth, kHeight);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    return sea;
}

void Done(benchmark::State& state, TNode_Ocean* sea) {
    if (sea) state.counters["reflected"] = sea->reflection.lastDrawn;
    g_Scene.Stop();
    g_Scene.ClearScene();
}

// The reflection pass alone, its target read back.
void BM_DemoReflectionPass(benchmark::State& state) {
    TNode_Ocean* sea = DemoSea(state);
    if (!sea) return;
    sea->RenderReflection();
    for (auto _ : state) {
        sea->RenderReflection();
        g_Textures.PushRenderTarget();
        g_Textures.SetRenderTarget(sea->reflection.colour, 0, TTextureRef());
        Finish();
        g_Textures.PopRenderTarget();
        g_Device.SetViewport(0, 0, kWidth, kHeight);
    }
    Done(state, sea);
}
BENCHMARK(BM_DemoReflectionPass)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene's frame with the sea (update and draw) and, for comparison,
// with the sea hidden.
void DemoFrame(benchmark::State& state, bool withSea) {
    TNode_Ocean* sea = DemoSea(state);
    if (!sea) return;
    sea->Show(withSea);
    // Frames untimed: the driver builds its programs on the first draws.
    for (int i = 0; i < 2; ++i) {
        g_Scene.RenderPass(true);
        Finish();
    }
    for (auto _ : state) {
        g_Scene.Update(kFrame);
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_Scene.RenderPass(true);
        Finish();
    }
    Done(state, sea);
}
void BM_DemoFrameWithSea(benchmark::State& state) { DemoFrame(state, true); }
void BM_DemoFrameWithoutSea(benchmark::State& state) { DemoFrame(state, false); }
BENCHMARK(BM_DemoFrameWithSea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DemoFrameWithoutSea)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
