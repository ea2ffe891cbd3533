// Particle costs per frame (1/60 s): 1, 10 and 100 emitters whose pools of
// 400 slots stay full (bursts outpace the lifetimes, so slots die and are
// taken again every frame), simulated alone, drawn alone (every living
// particle written as a camera-facing square, one draw call per emitter,
// the frame read back so the driver's work counts) and both; the figures
// are particles per millisecond. Then the frame cost of the demo scene's
// own emitters (update and draw of every emitter, the model copies
// included), on the demo data generated into a scratch folder.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchStage.h"
#include "DemoData.h"
#include "DemoParticles.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode_GFX.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWidth = 320, kHeight = 240;

// The device, the managers and a scratch working folder, made once.
struct Stage : BenchStage {
    Stage() : BenchStage("particles", kWidth, kHeight) {}
    static Stage& Get() {
        static Stage stage;
        return stage;
    }
};

// n emitters in a grid in front of the camera, each with a full pool of
// small sprites, after a second of running.
std::vector<TNode_ParticaleEmmiter*> FullEmitters(int n) {
    std::srand(1);
    std::vector<TNode_ParticaleEmmiter*> out;
    for (int i = 0; i < n; ++i) {
        auto* e = static_cast<TNode_ParticaleEmmiter*>(CreateNode("ParticaleEmmiter"));
        e->SetPosition(float(i % 10) - 4.5f, float(i / 10) * 0.8f - 3.6f, 0);
        TParticleSpawn& s = e->sim.spawn;
        s.TimeToSpawn = 0.02f;  // 500 a second for lives of about a second
        s.NumPerSpawn = 10;
        s.MinTimeLife = 0.9f;
        s.MaxTimeLife = 1.1f;
        s.MinSpeed = 0.2f;
        s.MaxSpeed = 0.4f;
        s.InitSize = 0.03f;
        s.FinalSize = 0.06f;
        e->Update(1.0f);
        out.push_back(e);
    }
    return out;
}

void Release(std::vector<TNode_ParticaleEmmiter*>& emitters) {
    for (TNode* e : emitters) {
        e->Release();
        delete e;
    }
    emitters.clear();
}

void LookAtGrid() {
    g_Device.SetView(MatrixLookAtLH({0, 0, -12}, {0, 0, 0}, {0, 1, 0}));
    g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100));
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

// Waits for the driver: the frame read back.
void Finish() {
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    benchmark::DoNotOptimize(px.data());
}

// Particles per millisecond of wall-clock time (the driver draws on threads
// of its own), as a plain figure.
void Report(benchmark::State& state, int emitters, const std::vector<TNode_ParticaleEmmiter*>& list, double ms) {
    int living = 0;
    for (const auto* e : list) living += e->sim.Living();
    state.counters["emitters"] = emitters;
    state.counters["living"] = living;
    state.counters["particles_per_ms"] = ms > 0 ? double(living) * double(state.iterations()) / ms : 0;
}

enum class Part { Simulate, Draw, Both };

void ParticleFrame(benchmark::State& state, Part part) {
    Stage& stage = Stage::Get();
    if (!stage.ready) {
        state.SkipWithError("no device");
        return;
    }
    const int n = int(state.range(0));
    std::vector<TNode_ParticaleEmmiter*> emitters = FullEmitters(n);
    LookAtGrid();
    // One frame untimed: the driver builds its programs on the first draw.
    for (auto* e : emitters) e->Render();
    Finish();
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (part != Part::Draw)
            for (auto* e : emitters) e->Update(kFrame);
        if (part != Part::Simulate) {
            g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
            for (auto* e : emitters) e->Render();
            Finish();
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    Report(state, n, emitters, ms);
    Release(emitters);
}

void BM_ParticlesSimulate(benchmark::State& state) { ParticleFrame(state, Part::Simulate); }
void BM_ParticlesDraw(benchmark::State& state) { ParticleFrame(state, Part::Draw); }
void BM_ParticlesFrame(benchmark::State& state) { ParticleFrame(state, Part::Both); }
BENCHMARK(BM_ParticlesSimulate)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParticlesDraw)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_ParticlesFrame)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The demo's emitters as the saver runs them: the scene loaded from the
// generated data and played for a few seconds, then per frame (1/25 s, the
// capture rate) every emitter and its modifiers updated and every emitter
// drawn from one of the demo's viewpoints.
void BM_DemoEmitters(benchmark::State& state) {
    Stage& stage = Stage::Get();
    if (!stage.ready) {
        state.SkipWithError("no device");
        return;
    }
    TContentReport report;
    MakeFolder("Data");
    GenerateTextures("Data", report);
    GenerateParticleTextures("Data", report);
    GenerateEditorMeshes("Data", report);
    GenerateModels("Data", report);
    GenerateScene("Data", report);
    if (!report.errors.empty() || g_Scene.LoadScene("Data/Scene.xml") != 0) {
        state.SkipWithError("demo data not made");
        return;
    }
    std::srand(1);
    g_Scene.Play();
    for (int i = 0; i < 75; ++i) g_Scene.Update(0.04f);
    g_Device.SetView(MatrixLookAtLH({-1, 3, -6}, {-2, 1, 2}, {0, 1, 0}));
    g_Device.SetProjection(MatrixPerspectiveFovLH(50 * kDegToRad, 4.0f / 3.0f, 0.05f, 300));
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    std::vector<TNode*> emitters = *FindTypeIndex(TParticleEmitter::kIndexName);
    for (TNode* e : emitters) e->Render();
    Finish();
    for (auto _ : state) {
        for (TNode* e : emitters) {
            e->Update(0.04f);
            for (TNode_GFX* g : e->gfx) g->Update(0.04f);
        }
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        for (TNode* e : emitters) e->Render();
        Finish();
    }
    int living = 0;
    for (TNode* e : emitters) living += static_cast<TParticleEmitter*>(e)->sim.Living();
    state.counters["emitters"] = double(emitters.size());
    state.counters["living"] = living;
    g_Scene.Stop();
    g_Scene.ClearScene();
}
BENCHMARK(BM_DemoEmitters)->Unit(benchmark::kMicrosecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
