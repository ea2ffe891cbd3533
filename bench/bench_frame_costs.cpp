// Small per-frame costs of the render path, each beside the way it used to
// be paid so the two figures come from one run on the same machine:
//  - a texture level rewritten every frame (the sea's height field):
//    locked keeping its contents (read back from the GPU) or discarding;
//  - screen quads rewritten and drawn one by one (the clock's digits, the
//    fades): the whole buffer uploaded in place, or four vertices into
//    fresh storage; and the saver's clock and counter as one batch;
//  - model draws setting seven effect parameters each: by name, or by
//    handles found once.
// Times are the main thread's CPU time unless marked real time (the driver
// rasterises on threads of its own).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "BenchStage.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"
#include "saver/SaverOverlay.h"

namespace {
BenchStage& Stage() {
    static BenchStage stage("framecosts", 800, 600, [] {
        // The saver's digits from the demo data, when it has been built.
        std::error_code ec;
        std::filesystem::create_directories("Data/Digits", ec);
        std::filesystem::copy(VELMOR_DEMO_DATA "/Digits", "Data/Digits", ec);
    });
    return stage;
}

// Waits for the driver to finish the frame's drawing.
void Finish() { glFinish(); }

// Arg 0: a lock that keeps the level (reads it back); 1: a discarding lock.
void BM_TextureRewrite(benchmark::State& state) {
    if (!Stage().ready) return state.SkipWithError("no device");
    auto t = g_Device.GetDevice()->CreateTexture(128, 128, 1, 0, D3DFMT_A8R8G8B8);
    const uint32_t flags = state.range(0) ? uint32_t(D3DLOCK_DISCARD) : 0u;
    uint32_t value = 0;
    for (auto _ : state) {
        GfxLockedRect r;
        if (t->LockRect(0, &r, 0, nullptr, flags) != D3D_OK) return state.SkipWithError("lock refused");
        auto* px = static_cast<uint32_t*>(r.pBits);
        for (int i = 0; i < 128 * 128; ++i) px[i] = value + uint32_t(i);
        t->UnlockRect(0);
        ++value;
    }
}
BENCHMARK(BM_TextureRewrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 14 quads a frame, each written and drawn on its own from one buffer.
// Arg 0: the whole buffer uploaded in place (into storage the previous draw
// still reads); 1: the quad writer (four vertices, fresh storage).
void BM_ScreenQuads(benchmark::State& state) {
    if (!Stage().ready) return state.SkipWithError("no device");
    TBufferRef quad = -1;
    g_Buffers.CreateVertexBuffer(quad, VF_Screen, 64);
    const bool inPlace = state.range(0) == 0;
    for (auto _ : state) {
        g_Device.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < 14; ++i) {
            if (inPlace) {
                auto* v = static_cast<TScreenVertex*>(g_Buffers.Lock(quad));
                const float x = 20.0f + 30.0f * float(i);
                const float corners[4][2] = {{x, 60}, {x, 20}, {x + 25, 60}, {x + 25, 20}};
                for (int k = 0; k < 4; ++k) v[k] = {corners[k][0], corners[k][1], 0.5f, 1, 0xFFFFFFFF, 0, 0};
                g_Buffers.Unlock(quad);
            } else {
                g_Buffers.WriteScreenQuad(quad, 0.02f + 0.04f * float(i), 0.9f, 0.03f, 0.05f, 0xFFFFFFFF, 0, 0, 1,
                                          1, 0.5f);
            }
            g_Buffers.Bind(0, quad);
            g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        }
        Finish();
    }
    state.counters["uploaded_bytes_per_frame"] = benchmark::Counter(
        double(g_Buffers.VertexBuffer(quad)->UploadedBytes()), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScreenQuads)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The saver's clock and frame counter as the saver draws them.
void BM_OverlayFrame(benchmark::State& state) {
    if (!Stage().ready) return state.SkipWithError("no device");
    static TSaverOverlay overlay;
    static bool loaded = false;
    if (!loaded) {
        overlay.Init();
        overlay.LoadDigits();
        loaded = true;
    }
    int seconds = 0;
    for (auto _ : state) {
        g_Device.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        overlay.DrawOverlay(true, true, 12, 34, seconds = (seconds + 1) % 60, true, 25);
        Finish();
    }
}
BENCHMARK(BM_OverlayFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 100 model draws' parameters a frame, through the "Single" effect: arg 0 by
// name (each a search of every program's values), 1 by handles found once.
void BM_ModelParameters(benchmark::State& state) {
    if (!Stage().ready) return state.SkipWithError("no device");
    const TShaderRef effect = g_Shaders.FindEffect("Single");
    if (effect.index < 0) return state.SkipWithError("no model effect");
    const char* const names[7] = {"Color", "view_position", "matWorldViewProj", "mRot", "mWorld", "mView", "mInvView"};
    TShaderParam handles[7];
    for (int i = 0; i < 7; ++i) handles[i] = g_Shaders.FindParameter(effect, names[i]);
    const bool byName = state.range(0) == 0;
    const Matrix view = MatrixLookAtLH({0, 2, -8}, {0, 0, 0}, {0, 1, 0});
    for (auto _ : state) {
        for (int model = 0; model < 100; ++model) {
            const float colour[4] = {1, float(model) / 100.0f, 0.5f, 1};
            const float eye[4] = {0, 2, -8, 1};
            const Matrix world = MatrixTranslation(float(model % 10), 0, float(model / 10));
            if (byName) {
                g_Shaders.SetFloatArray(effect, names[0], colour, 4);
                g_Shaders.SetFloatArray(effect, names[1], eye, 4);
                g_Shaders.SetMatrix(effect, names[2], world * view);
                g_Shaders.SetMatrix(effect, names[3], Matrix());
                g_Shaders.SetMatrix(effect, names[4], world);
                g_Shaders.SetMatrix(effect, names[5], view);
                g_Shaders.SetMatrix(effect, names[6], view);
            } else {
                g_Shaders.SetFloatArray(handles[0], colour, 4);
                g_Shaders.SetFloatArray(handles[1], eye, 4);
                g_Shaders.SetMatrix(handles[2], world * view);
                g_Shaders.SetMatrix(handles[3], Matrix());
                g_Shaders.SetMatrix(handles[4], world);
                g_Shaders.SetMatrix(handles[5], view);
                g_Shaders.SetMatrix(handles[6], view);
            }
        }
    }
    state.counters["per_model"] =
        benchmark::Counter(100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ModelParameters)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
