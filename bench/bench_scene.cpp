// Scene spine costs: one frame of updates and render-layer walking over many
// nodes, and reading and writing a large scene file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "scene/RenderLayerList.h"
#include "scene/TNode_Desc.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// A node type with the shape of a typical drawable: registered in a layer,
// counting its draws.
class BenchNode : public TNode {
public:
    // Release has to pass the same node, callback and null argument as here for the entry to be
    // matched.
    void Init() override { RegisterRender(this, RenderNodeCallback, nullptr, renderLayer); }
    void Render() override { benchmark::DoNotOptimize(++draws); }
    void Release() override { UnregisterRender(this, RenderNodeCallback, nullptr); }
    // Defined only after g_BenchDesc, because the descriptor's class needs BenchNode complete to
    // create one.
    TNode_Desc* GetDesc() override;
    int draws = 0;
};
// Ties the type name to the class: once this is registered, CreateNode("BenchNode") in Fill can
// reach NewNode.
class BenchNode_Desc : public TNode_Desc {
public:
    const char* GetTypeName() override { return "BenchNode"; }
    bool HasRotationMatrix() override { return true; }

protected:
    TNode* NewNode() override { return new BenchNode; }
};
// One descriptor serves all nodes of the type, and its address is what gets registered, so it must
// outlive them.
BenchNode_Desc g_BenchDesc;
TNode_Desc* BenchNode::GetDesc() { return &g_BenchDesc; }

void Fill(TScene& scene, int count) {
    // A static initialiser, so the type is registered once however many scenes are filled.
    static const bool registered = RegisterNodeDesc(&g_BenchDesc);
    (void)registered;
    for (int i = 0; i < count; ++i) {
        TNode* n = CreateNode("BenchNode");
        n->SetName(("node" + std::to_string(i)).c_str());
        // Positions differ in x and cycle in y and z: node 20 lands at (20, 6, 7).
        n->SetPosition(float(i), float(i % 7), float(i % 13));
        scene.objects.push_back(n);
    }
}

void BM_UpdateAndRenderPass(benchmark::State& state) {
    TScene scene;
    Fill(scene, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.Update(0.016f);
        scene.RenderPass(false);
    }
    // Counted in nodes, so the rates for 1000 and 10000 can be compared directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    scene.ClearScene();
}
BENCHMARK(BM_UpdateAndRenderPass)->Arg(1000)->Arg(10000);

void BM_SaveAndLoadScene(benchmark::State& state) {
    TScene scene;
    Fill(scene, static_cast<int>(state.range(0)));
    char path[] = "/tmp/velmor-bench-scene-XXXXXX";
    // mkstemp creates the file to reserve a unique name; the descriptor is not needed, as the
    // scene is saved and loaded by path.
    int fd = mkstemp(path);
    close(fd);
    for (auto _ : state) {
        scene.SaveScene(path);
        // A new scene per iteration, so loaded nodes do not pile up in one list; its destruction
        // falls within the measured time.
        TScene loaded;
        loaded.LoadScene(path);
        benchmark::DoNotOptimize(loaded.objects.size());
    }
    // One item is one node both written and read back.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    unlink(path);
    scene.ClearScene();
}
BENCHMARK(BM_SaveAndLoadScene)->Arg(2000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
