// Model costs: decoding EMD files (throughput in bytes per second), and one
// animation frame of 100 models of 40 bones each: graph update, pose and
// palette (time per model per frame), and the same with the palette handed
// to the skinning effect's "Bones" on a real device; and a frame of one model
// whose pose is asked for by its draw and three attachments.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "contentio/ModelWriters.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/PlatformWindow.h"

namespace {
constexpr int kBones = 40;
constexpr int kModels = 100;

// A grid of side x side quads, every vertex weighted to two bones, with
// normals and two texture-coordinate sets: the shape of an exported character.
TMeshData GridMesh(int side) {
    TMeshData mesh;
    mesh.materials.resize(2);
    for (TMeshMaterial& m : mesh.materials) m.textureCount = 2;
    for (int b = 0; b < kBones; ++b) {
        TMeshBone bone;
        std::snprintf(bone.name, sizeof bone.name, "bone%d", b);
        bone.parent = b - 1;
        bone.position = {0, static_cast<float>(b), 0};
        mesh.bones.push_back(bone);
    }
    TMeshObject o;
    for (int y = 0; y <= side; ++y)
        for (int x = 0; x <= side; ++x) {
            TSourceVertex v;
            v.position = {static_cast<float>(x), static_cast<float>(y), 0};
            const int bone = y * (kBones - 1) / side;
            v.weights = {{bone, 0.7f}, {bone < kBones - 1 ? bone + 1 : bone, 0.3f}};
            v.normals = {{0, 0, -1}};
            const Vec2 uv{static_cast<float>(x) / side, static_cast<float>(y) / side};
            v.uvSets = {{uv}, {uv}};
            o.sourceVertices.push_back(v);
        }
    for (int g = 0; g < 2; ++g) {
        TFaceGroup group;
        group.material = g;
        for (int y = g * side / 2; y < (g + 1) * side / 2; ++y)
            for (int x = 0; x < side; ++x) {
                const int i = y * (side + 1) + x;
                group.positionIndices.insert(group.positionIndices.end(),
                                             {i, i + side + 1, i + 1, i + 1, i + side + 1, i + side + 2});
            }
        group.triangleCount = static_cast<int32_t>(group.positionIndices.size() / 3);
        group.normalIndices.assign(group.positionIndices.size(), 0);
        group.uvIndices.assign(2, std::vector<int32_t>(group.positionIndices.size(), 0));
        o.groups.push_back(group);
    }
    mesh.objects.push_back(o);
    return mesh;
}

TEsaClip BenchClip(int length, int frame) {
    TEsaClip clip;
    clip.length = length;
    clip.frameDuration = frame;
    for (int b = 0; b < kBones; ++b) {
        TEsaTrack t;
        std::snprintf(t.boneName, sizeof t.boneName, "bone%d", b);
        t.parent = b - 1;
        for (int k = 0; k <= length / frame; ++k) {
            const float a = 0.05f * k + 0.01f * b;
            t.keys.positions.push_back({k * frame, Vec3(0.1f * std::sin(a), static_cast<float>(b), 0)});
            t.keys.rotations.push_back({k * frame, Quat{0, std::sin(a / 2), 0, std::cos(a / 2)}});
        }
        clip.tracks.push_back(t);
    }
    return clip;
}

void BM_EmdDecode(benchmark::State& state) {
    const std::vector<uint8_t> bytes = WriteEmd(GridMesh(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        TMeshData mesh;
        benchmark::DoNotOptimize(DecodeEmd(bytes.data(), bytes.size(), "bench.emd", "", mesh));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["file_kb"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_EmdDecode)->Arg(40)->Arg(150);

// Per frame and model: Update, the mesh taking the model's graph, pose and
// palette copy (and, with an effect, the palette set as its "Bones").
// Models start at different times so the keys differ.
void AnimationFrame(benchmark::State& state, TShaderRef effect) {
    const std::vector<uint8_t> meshBytes = WriteEmd(GridMesh(40));
    TMesh mesh;
    if (!mesh.Load("bench.emd", &meshBytes)) {
        state.SkipWithError("mesh did not load");
        return;
    }
    const std::vector<uint8_t> clipBytes = WriteEsa(BenchClip(2000, 33));
    std::vector<TAnimGraph> graphs(kModels);
    TAnimGraphFile file;
    TAnimGraphFileNode node;
    node.node.looped = true;
    file.nodes.push_back(node);
    for (int i = 0; i < kModels; ++i) {
        graphs[i].random = [i] { return static_cast<float>(i) / kModels; };
        graphs[i].LoadClip("walk.esa", "", &clipBytes);
        graphs[i].SetNodes(file);
    }
    for (auto _ : state) {
        for (TAnimGraph& g : graphs) {
            g.Update(0.016f);
            mesh.SetAnimGraph(&g);
            mesh.UpdateAnimation(effect.index >= 0 ? &effect : nullptr);
            benchmark::DoNotOptimize(mesh.Palette().data());
        }
    }
    state.counters["per_model"] =
        benchmark::Counter(kModels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AnimationFrame(benchmark::State& state) { AnimationFrame(state, TShaderRef()); }
BENCHMARK(BM_AnimationFrame)->Unit(benchmark::kMicrosecond);

// One frame of a figure carrying three things (a lamp, a sword, a hat): its
// draw and the three Attach modifiers each ask for the pose of the same
// moment. Arg 0 makes every request sample the pose again, as each one did
// before poses were kept per moment; arg 1 is the engine as it is.
void BM_AttachmentQueries(benchmark::State& state) {
    TMeshData data = GridMesh(40);
    for (int a = 0; a < 3; ++a) {
        TMeshAttachment at;
        std::snprintf(at.name, sizeof at.name, "hand%d", a);
        at.bone = 10 + 10 * a;
        data.attachments.push_back(at);
    }
    const std::vector<uint8_t> meshBytes = WriteEmd(data);
    TMesh mesh;
    if (!mesh.Load("bench.emd", &meshBytes) || mesh.Data().attachments.size() != 3) {
        state.SkipWithError("mesh did not load");
        return;
    }
    const std::vector<uint8_t> clipBytes = WriteEsa(BenchClip(2000, 33));
    TAnimGraph graph;
    TAnimGraphFile file;
    TAnimGraphFileNode node;
    node.node.looped = true;
    file.nodes.push_back(node);
    graph.LoadClip("walk.esa", "", &clipBytes);
    graph.SetNodes(file);
    const bool everyRequest = state.range(0) == 0;
    const uint64_t before = graph.PosesComputed();
    for (auto _ : state) {
        graph.Update(0.016f);
        mesh.SetAnimGraph(&graph);
        mesh.UpdateAnimation();
        for (int a = 0; a < 3; ++a) {
            if (everyRequest) graph.PoseChanged();
            mesh.SetAnimGraph(&graph);
            benchmark::DoNotOptimize(mesh.GetAttachmentMatrix(a));
        }
    }
    state.counters["poses_per_frame"] =
        double(graph.PosesComputed() - before) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_AttachmentQueries)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_AnimationFrameToEffect(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    auto window = PlatformWindow::Create("bench", 0, 0, 64, 64, PlatformWindow::kCaption, nullptr);
    g_Device.Windowed = 1;
    if (!window || g_Device.CreateDirect3D() != D3D_OK || g_Device.CreateDevice(window.get()) != 0) {
        state.SkipWithError("no device");
        return;
    }
    g_Shaders.Clear();
    g_Shaders.LoadFolder(VELMOR_SOURCE_DIR "/data/Shaders/");
    const TShaderRef effect = g_Shaders.FindEffect("Single_anim");
    if (effect.index < 0)
        state.SkipWithError("no skinning effect");
    else
        AnimationFrame(state, effect);
    g_Shaders.Clear();
    g_Device.Release();
}
BENCHMARK(BM_AnimationFrameToEffect)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
