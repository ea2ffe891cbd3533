// Cost of the gfx layer: one frame of 5,000 small indexed draws, each with
// its own world matrix, cycling through eight textures and switching
// blending every fourth draw, once through GfxDevice and once as the plain
// OpenGL a careful hand-written renderer would issue (no repeated
// settings). The figure that matters is
// the ratio of the two frame times (printed at the end); the layer also
// reports how many GL state calls its cache saved.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/GfxDevice.h"
#include "platform/GfxSystem.h"
#include "platform/PlatformWindow.h"

namespace {
// Draws one identical scene along two code paths, so that the difference in time is the cost of
// the layer. Both benchmarks take the quad, the texture colours and the matrices from the same
// constants and formulas, and build them before timing starts. Each adds its frame times to a
// file-wide variable, which main reads once the runs are over. A change to the work in one draw
// loop needs the same change in the other, or the ratio no longer compares equal frames.
constexpr int kDraws = 5000;
constexpr int kTextures = 8;
constexpr int kSize = 256;

// Packed as 24 bytes: position at 0, colour at 12, texture coordinates at 16. The raw path repeats
// these offsets by hand and the layer path describes the same order by its FVF flags, so the three
// must change together.
struct Vertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
const Vertex kQuad[4] = {{-1, -1, 0, 0xFFFFFFFF, 0, 1}, {-1, 1, 0, 0xFFFFFFFF, 0, 0},
                         {1, -1, 0, 0xFFFFFFFF, 1, 1},  {1, 1, 0, 0xFFFFFFFF, 1, 0}};
const uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};

Matrix WorldFor(int i) {
    Matrix m = MatrixScaling(0.01f, 0.01f, 1.0f);
    m.m[3][0] = -0.95f + 0.019f * float(i % 100);
    m.m[3][1] = -0.95f + 0.038f * float(i / 100);
    m.m[3][2] = 0.5f;
    return m;
}

// Stay 0 for a benchmark that was filtered out or skipped, which main uses to decide whether there
// is a ratio to print.
double g_layerNs = 0, g_rawNs = 0;

void BM_LayerFrame(benchmark::State& state) {
    auto system = GfxSystem::Create();
    auto window = PlatformWindow::Create("bench", 0, 0, kSize, kSize, PlatformWindow::kCaption, nullptr);
    GfxPresentParams pp;
    pp.BackBufferWidth = pp.BackBufferHeight = kSize;
    std::unique_ptr<GfxDevice> dev;
    if (!system || !window || system->CreateDevice(0, window.get(), 0, pp, &dev) != D3D_OK) {
        state.SkipWithError("no device");
        return;
    }
    auto vb = dev->CreateVertexBuffer(sizeof(kQuad), D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    auto ib = dev->CreateIndexBuffer(sizeof(kIndices));
    void* p;
    vb->Lock(0, 0, &p);
    std::memcpy(p, kQuad, sizeof(kQuad));
    vb->Unlock();
    ib->Lock(0, 0, &p);
    std::memcpy(p, kIndices, sizeof(kIndices));
    ib->Unlock();
    std::vector<std::unique_ptr<GfxTexture>> textures;
    for (int t = 0; t < kTextures; ++t) {
        textures.push_back(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8));
        // Opaque texels whose red grows with t: texture 7 gets 210, that is 0xFFD20000. With white
        // opaque vertices, blending adds work without changing the picture.
        std::vector<uint32_t> px(16, 0xFF000000u | uint32_t(t * 30) << 16);
        textures.back()->Upload(0, 0, px.data(), px.size() * 4);
    }
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    dev->SetStreamSource(0, vb.get(), 0, sizeof(Vertex));
    dev->SetIndices(ib.get());
    std::vector<Matrix> worlds;
    for (int i = 0; i < kDraws; ++i) worlds.push_back(WorldFor(i));
    // Clears what the set-up above counted, so the per-frame counters cover the drawing loop
    // alone.
    dev->ResetStateCounters();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        for (int i = 0; i < kDraws; ++i) {
            dev->SetTexture(0, textures[size_t(i % kTextures)].get());
            // Set on every draw though the value changes only every fourth: draws 0 to 3 are off,
            // 4 to 7 on. The repeats give the layer's cache something to filter, while the raw
            // loop leaves them out itself.
            dev->SetRenderState(D3DRS_ALPHABLENDENABLE, (i / 4) % 2);
            dev->SetTransform(D3DTS_WORLD, worlds[size_t(i)]);
            dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2);
        }
        // Inside the timed span, so that work the driver has queued is paid for by the frame that
        // issued it.
        glFinish();
        g_layerNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start).count());
    }
    g_layerNs /= double(state.iterations());
    double frames = double(state.iterations());
    state.counters["gl_state_calls_per_frame"] = double(dev->StateCallsIssued()) / frames;
    state.counters["saved_per_frame"] = double(dev->StateCallsFiltered()) / frames;
}
BENCHMARK(BM_LayerFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The position stands left of the matrix, as a row vector, so the translation in the last row of
// Matrix takes effect. The attribute locations 0, 4 and 5 match the pointers set in BM_RawGLFrame.
const char* kRawVertex = R"(#version 330 core
layout(location = 0) in vec3 pos;
layout(location = 4) in vec4 colour;
layout(location = 5) in vec2 uv;
uniform mat4 wvp;
out vec4 c;
out vec2 t;
void main() { gl_Position = vec4(pos, 1.0) * wvp; c = colour; t = uv; }
)";
const char* kRawFragment = R"(#version 330 core
in vec4 c;
in vec2 t;
out vec4 o;
uniform sampler2D tex;
void main() { o = texture(tex, t) * c; }
)";

GLuint Compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

// Sets up its own hidden window and core 3.3 context through SDL, without the layer, and fixes
// program, buffers and attributes once. The loop then issues only what changes from draw to draw.
void BM_RawGLFrame(benchmark::State& state) {
    SDL_Init(SDL_INIT_VIDEO);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_Window* w = SDL_CreateWindow("raw", 0, 0, kSize, kSize, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext ctx = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!ctx) {
        state.SkipWithError("no context");
        return;
    }
    SDL_GL_MakeCurrent(w, ctx);
    GLuint prog = glCreateProgram();
    glAttachShader(prog, Compile(GL_VERTEX_SHADER, kRawVertex));
    glAttachShader(prog, Compile(GL_FRAGMENT_SHADER, kRawFragment));
    glLinkProgram(prog);
    glUseProgram(prog);
    GLint wvp = glGetUniformLocation(prog, "wvp");
    GLuint fbo, colour, vao, vbo, ibo;
    glGenTextures(1, &colour);
    glBindTexture(GL_TEXTURE_2D, colour);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Drawing goes to a texture of kSize x kSize, not to the hidden window, whose pixels OpenGL
    // need not keep.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    glViewport(0, 0, kSize, kSize);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuad), kQuad, GL_STATIC_DRAW);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(4);
    // GL_BGRA matches a 0xAARRGGBB integer stored little-endian as bytes B, G, R, A; GL_TRUE
    // scales the bytes to 0..1.
    glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(12));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(16));
    GLuint textures[kTextures];
    glGenTextures(kTextures, textures);
    for (int t = 0; t < kTextures; ++t) {
        std::vector<uint32_t> px(16, 0xFF000000u | uint32_t(t * 30) << 16);
        glBindTexture(GL_TEXTURE_2D, textures[t]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
        // Only level 0 is given, and the default minifying filter expects mipmaps; without these
        // settings the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    std::vector<Matrix> worlds;
    for (int i = 0; i < kDraws; ++i) worlds.push_back(WorldFor(i));
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        for (int i = 0; i < kDraws; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures[i % kTextures]);
            if (i % 4 == 0) {
                if ((i / 4) % 2) glEnable(GL_BLEND); else glDisable(GL_BLEND);
            }
            // GL_TRUE has OpenGL read the matrix row by row, the way m is laid out, which the
            // shader's vector-times-matrix order relies on.
            glUniformMatrix4fv(wvp, 1, GL_TRUE, &worlds[size_t(i)].m[0][0]);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
        g_rawNs += double(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start).count());
    }
    g_rawNs /= double(state.iterations());
    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
}
BENCHMARK(BM_RawGLFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

// Written out instead of BENCHMARK_MAIN because the ratio can be formed only after both benchmarks
// have run. As an example, 6 ms for the layer against 5 ms raw prints 1.20.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_layerNs > 0 && g_rawNs > 0)
        std::printf("gfx layer frame / raw GL frame: %.2f (%.2f ms vs %.2f ms for %d draws)\n", g_layerNs / g_rawNs,
                    g_layerNs / 1e6, g_rawNs / 1e6, kDraws);
    benchmark::Shutdown();
    return 0;
}
