// A sculpting stroke in the editor: a 7 x 7 brush raising the ground of a
// 257 x 257 terrain with a shadow overlay, decals and a grass meadow, one
// vertex further along each step, as the mouse drags it. A step is what a
// frame of the stroke costs beyond drawing: the stroke's change of the
// heights, the terrain's and its modifiers' rebuilds and what goes to the
// device. "Partial" rebuilds what the brush touched (the editor's way);
// "Whole" rebuilds everything each step, as a change from outside the
// editor's strokes does. Painting is timed the same way.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <filesystem>
#include <vector>

#include "BenchStage.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/ImageCodec.h"
#include "scene/TypeTables.h"

namespace {
constexpr int kWidth = 320, kHeight = 240, kSide = 257;

struct Stage : BenchStage {
    Stage()
        : BenchStage("terrain-sculpt", kWidth, kHeight, [] {
              std::filesystem::create_directories("Data/Textures/Terra");
              std::filesystem::create_directories("Data/Textures/Decals");
              std::filesystem::create_directories("Data/Textures/Grass");
              const uint32_t colours[] = {0xFF000000, 0xFF3C8A2E, 0xFF8A7F70};
              const char* names[] = {"Black.bmp", "grass.png", "rock.png"};
              for (int k = 0; k < 3; ++k)
                  WritePngFile(std::string("Data/Textures/Terra/") + names[k],
                               std::vector<uint32_t>(64 * 64, colours[k]), 64, 64);
              WritePngFile("Data/Textures/Decals/path.png", std::vector<uint32_t>(64 * 64, 0xFF806040), 64, 64);
              WritePngFile("Data/Textures/Grass/blade.png", std::vector<uint32_t>(64 * 64, 0xFF30A030), 64, 64);
          }) {}
    static Stage& Get() {
        static Stage stage;
        return stage;
    }
};

struct Scene {
    TNode_Terra* terra = nullptr;
    std::vector<TNode_GFX*> mods;
};

Scene MakeScene() {
    g_Scene.ClearScene();
    Scene s;
    auto* sun = static_cast<TNode_DirectionLight*>(CreateNode("DirectionLight"));
    sun->SetName("Sun");
    sun->Rotate(0, 30, 40);
    sun->Update(0);
    g_Scene.objects.push_back(sun);
    s.terra = static_cast<TNode_Terra*>(CreateNode("Terrain"));
    s.terra->SetName("Ground");
    g_Scene.objects.push_back(s.terra);
    s.terra->AddMaterial("grass.png");
    s.terra->AddMaterial("rock.png");
    s.terra->ResizeGrid(kSide, kSide, 512, 512);
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j) {
            TLandCell& c = s.terra->grid.At(j, i);
            c.Height = 10 * std::sin(float(j) * 0.07f) * std::cos(float(i) * 0.05f);
            c.TextIndex = 1 + ((j / 9 + i / 13) % 2);
        }
    s.terra->Rebuild();
    s.terra->Update(0);
    for (const char* type : {"GlobalShadow", "Decals", "Grass"}) {
        TNode_GFX* g = CreateGFX(type);
        g->Attach(s.terra);
        s.terra->gfx.push_back(g);
        s.mods.push_back(g);
    }
    auto* decals = static_cast<TNode_GFX_TerraDecal*>(s.mods[1]);
    for (int k = 0; k < 40; ++k) {
        decals->AddDecal();
        TTerraDecal& d = decals->decals.back();
        d.x = -200 + float(k % 8) * 55;
        d.z = -200 + float(k / 8) * 90;
        d.dx = d.dz = 24;
        d.angle = float(k) * 17;
        decals->LoadTexture(d, "path.png");
    }
    auto* grass = static_cast<TNode_GFX_TerraGrass*>(s.mods[2]);
    grass->AddLayer();
    TGrassLayer& layer = grass->layers[0];
    grass->LoadTexture(layer, "blade.png");
    for (size_t k = 0; k < layer.intensity.size(); ++k) layer.intensity[k] = int32_t(k % 3 == 0);
    grass->RebuildAll();
    g_Device.SetView(MatrixLookAtLH({0, 200, -400}, {0, 0, 0}, {0, 1, 0}));
    g_Device.SetProjection(MatrixPerspectiveFovLH(0.8f, 4.0f / 3.0f, 1, 2000));
    // Everything built once, outside the measured steps.
    for (TNode_GFX* g : s.mods) g->Update(0);
    g_Scene.RenderPass(false);
    return s;
}

// Milliseconds spent in each part of the steps, summed over the run.
enum Part { kTerra, kShadow, kDecals, kGrass, kUpload, kDecalUpload, kParts };
double g_spent[kParts];
template <class F>
void Timed(Part part, F&& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    g_spent[part] += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
// One step of the stroke: the brush one vertex further along its row.
void Step(Scene& s, int& col, bool whole) {
    TNode_Terra& t = *s.terra;
    col = col >= kSide - 10 ? 10 : col + 1;
    t.selection = TTerrainSculpt::Select(t.grid, t.brushes.brushes[3], col, kSide / 2);
    if (whole) {
        Timed(kTerra, [&] {
            TTerrainSculpt::Apply(t.grid, t.selection, t.editMode, 0.016f, t.currentMaterial, t.MaterialCount());
            t.Rebuild();
            t.Update(0.016f);
        });
    } else {
        Timed(kTerra, [&] { t.Update(0.016f); });  // the stroke's step: change and partial rebuild
    }
    for (size_t k = 0; k < s.mods.size(); ++k) Timed(Part(kShadow + int(k)), [&] { s.mods[k]->Update(0.016f); });
    // What goes to the device: the terrain's lists, the shadow and grass
    // already went in their Update.
    Timed(kUpload, [&] { t.Upload(); });
    Timed(kDecalUpload, [&] { static_cast<TNode_GFX_TerraDecal*>(s.mods[1])->Upload(); });
}

void Stroke(benchmark::State& state, TTerrainEditMode mode, bool whole) {
    if (!Stage::Get().ready) {
        state.SkipWithError("no device");
        return;
    }
    Scene s = MakeScene();
    TNode_Terra& t = *s.terra;
    if (t.brushes.brushes.size() < 4) {
        // The editor's own brushes file is not here: a 7 x 7 of weight 1.
        TTerrainBrush b;
        b.size = 7;
        b.weight.assign(49, 1.0f);
        b.paint.assign(49, 1);
        t.brushes.brushes.assign(4, b);
    }
    t.SetEditMode(mode);
    t.currentMaterial = 2;
    t.selectedBrush = 3;
    t.BeginStroke();
    int col = 10;
    for (auto _ : state) {
        if (mode == TEM_Paint) t.currentMaterial = t.currentMaterial == 1 ? 2 : 1;  // always a change
        Step(s, col, whole);
    }
    t.EndStroke();
    // Milliseconds a step in each part.
    static const char* const kNames[kParts] = {"terra", "shadow", "decals", "grass", "upload", "decalsend"};
    for (int k = 0; k < kParts; ++k) state.counters[kNames[k]] = g_spent[k] / double(state.iterations());
    for (double& d : g_spent) d = 0;
}

void BM_StrokeRaisePartial(benchmark::State& state) { Stroke(state, TEM_Raise, false); }
void BM_StrokeRaiseWhole(benchmark::State& state) { Stroke(state, TEM_Raise, true); }
void BM_StrokePaintPartial(benchmark::State& state) { Stroke(state, TEM_Paint, false); }
void BM_StrokePaintWhole(benchmark::State& state) { Stroke(state, TEM_Paint, true); }
}  // namespace

BENCHMARK(BM_StrokeRaisePartial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrokePaintPartial)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrokeRaiseWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_StrokePaintWhole)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK_MAIN();
