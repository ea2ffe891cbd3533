// Terrain costs for grids of 18 x 18, 65 x 65 and 257 x 257 vertices with
// three materials painted in patches (so blend lists exist): the rebuild of
// the drawing data (material lists built and sent to the device buffers),
// which happens only when the grid or its materials change, and the frame
// (every technique of the terrain drawn, the frame read back so the
// driver's work counts), which costs one draw per list and technique.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "BenchStage.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/ImageCodec.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr int kWidth = 320, kHeight = 240;

struct Stage : BenchStage {
    Stage()
        : BenchStage("terrain", kWidth, kHeight, [] {
              std::filesystem::create_directories("Data/Textures/Terra");
              const uint32_t colours[] = {0xFF000000, 0xFF3C8A2E, 0xFF8A7F70, 0xFF7A5A3A};
              const char* names[] = {"Black.bmp", "grass.png", "rock.png", "dirt.png"};
              for (int k = 0; k < 4; ++k)
                  WritePngFile(std::string("Data/Textures/Terra/") + names[k],
                               std::vector<uint32_t>(64 * 64, colours[k]), 64, 64);
          }) {}
    static Stage& Get() {
        static Stage stage;
        return stage;
    }
};

// A terrain of side x side vertices over 240 x 240 with rolling heights and
// three materials in patches.
TNode_Terra* MakeTerrain(int side) {
    g_Scene.ClearScene();
    auto* t = static_cast<TNode_Terra*>(CreateNode("Terrain"));
    g_Scene.objects.push_back(t);
    for (const char* m : {"grass.png", "rock.png", "dirt.png"}) t->AddMaterial(m);
    t->ResizeGrid(side, side, 240, 240);
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j) {
            TLandCell& c = t->grid.At(j, i);
            c.Height = 6 * std::sin(float(j) * 0.21f) * std::cos(float(i) * 0.17f);
            c.TextIndex = 1 + ((j / 5 + i / 7) % 3);
        }
    t->isFogged = true;
    t->Rebuild();
    t->Update(0);
    g_Device.SetView(MatrixLookAtLH({0, 80, -160}, {0, 0, 0}, {0, 1, 0}));
    g_Device.SetProjection(MatrixPerspectiveFovLH(0.8f, 4.0f / 3.0f, 1, 1000));
    return t;
}

void BM_TerrainRebuild(benchmark::State& state) {
    if (!Stage::Get().ready) {
        state.SkipWithError("no device");
        return;
    }
    TNode_Terra* t = MakeTerrain(int(state.range(0)));
    for (auto _ : state) {
        t->grid.At(1, 1).Height += 0.01f;  // an edit, as a stroke step makes
        t->Rebuild();
        t->Upload();
    }
    state.counters["triangles"] = double(2 * t->grid.CellCount());
}

void BM_TerrainFrame(benchmark::State& state) {
    if (!Stage::Get().ready) {
        state.SkipWithError("no device");
        return;
    }
    TNode_Terra* t = MakeTerrain(int(state.range(0)));
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    t->Render();  // the programs link on first use, not in the measured frames
    for (auto _ : state) {
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        t->Render();
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    }
    state.counters["draws"] = double(t->lastDraws.size());
}
}  // namespace

BENCHMARK(BM_TerrainRebuild)->Arg(18)->Arg(65)->Arg(257)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TerrainFrame)->Arg(18)->Arg(65)->Arg(257)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
