/*
 * Captures the frame in an offscreen texture, runs it through a list of pixel-program passes and
 * blends the outcome back over the frame. Init needs a device and empties the pass list, so
 * filters are added after it. In each frame the order is BeginCapture, the scene's draws,
 * ApplyFilters, Composite: the first pushes the render target that the last pops. One quad is
 * rewritten for the different draws, and targetA and targetB trade roles by swapping references.
 * The frame steps do nothing while ready is false.
 */
#include "engine/render/TPostProcess.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "log/TLogFile.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxDevice.h"
#include "platform/GfxShader.h"

TPostProcess g_PostProcess;

namespace {
constexpr float kQuadDepth = 0.75f;

// Read as binary so that line endings reach the compiler unchanged. An empty file still counts as
// read and gives an empty text.
bool ReadText(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// Gives null without a device (silently), for a file that cannot be opened and for a program that
// is rejected; the last two are logged.
std::unique_ptr<GfxShader> Compile(bool vertex, const char* path) {
    GfxDevice* dev = g_Device.GetDevice();
    std::string source, errors;
    if (!dev) return nullptr;
    if (!ReadText(path, source)) {
        g_Log.WriteLine("Cannot read %s", path);
        return nullptr;
    }
    auto shader = vertex ? dev->CreateVertexShader(source, &errors) : dev->CreatePixelShader(source, &errors);
    if (!shader) {
        g_Log.WriteLine("Cannot compile %s", path);
        if (!errors.empty()) g_Log.WriteLine("%s", errors.c_str());
    }
    return shader;
}
}  // namespace

// Constructor and destructor are defined here because destroying the unique_ptr members needs the
// complete GfxShader, which the header only declares.
TPostProcess::TPostProcess() = default;
TPostProcess::~TPostProcess() = default;

void TPostProcess::Init() {
    GfxDevice* dev = g_Device.GetDevice();
    if (!dev) return;
    // A repeated Init starts afresh: earlier targets go back to the cache and the filters added so
    // far are dropped.
    Release();
    savedViewport = g_Device.GetViewport();
    targetA = g_Textures.Create(kTargetSize, kTargetSize, TK_RenderTarget, D3DFMT_A8R8G8B8, false);
    targetB = g_Textures.Create(kTargetSize, kTargetSize, TK_RenderTarget, D3DFMT_A8R8G8B8, false);
    targetS = g_Textures.Create(kTargetSize, kTargetSize, TK_RenderTarget, D3DFMT_A8R8G8B8, false);
    depth = g_Textures.Create(kTargetSize, kTargetSize, TK_DepthSurface, D3DFMT_D16, false);
    quad = -1;
    if (g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices) >= 0) {
        // The corners, as the pool's screen quads lay them out.
        g_Buffers.WriteScreenQuad(quad, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1, 0.99f);
    }
    vertexShader = Compile(true, kVertexShaderPath);
    // The vertex program is not part of the test, so ready can be true while vertexShader is null.
    ready = targetA.index >= 0 && targetB.index >= 0 && targetS.index >= 0 && depth.index >= 0 && quad >= 0;
    if (!ready) g_Log.WriteLine("Post-processing is not available: its targets could not be made.");
}

bool TPostProcess::AddFilter(const char* pixelShaderPath, float size, float textureExtent, TFilterCallback callback) {
    if (!pixelShaderPath || int(passes.size()) >= kMaxPasses) {
        g_Log.WriteLine("Post-processing: no more than %d passes; %s left out", kMaxPasses,
                        pixelShaderPath ? pixelShaderPath : "");
        return false;
    }
    auto pass = std::make_unique<TFilterPass>();
    // The stored path is cut at 255 characters; the compile below gets the whole one.
    std::snprintf(pass->path, sizeof pass->path, "%s", pixelShaderPath);
    pass->shader = Compile(false, pixelShaderPath);
    pass->size = size;
    pass->extent = textureExtent;
    pass->callback = std::move(callback);
    passes.push_back(std::move(pass));
    return true;
}

void TPostProcess::AddBlurChain(const std::string& folder) {
    const std::string down = folder + "/DownFilter4.psh", up = folder + "/UpFilter4.psh";
    // A down pass reads the whole source and fills 512 x 512 of the 1024 target; the up pass reads
    // just that part (coordinates 0 to 0.5) and spreads it over the full target again.
    for (int i = 0; i < 4; ++i) {
        AddFilter(down.c_str(), 0.5f, 1.0f);
        AddFilter(up.c_str(), 1.0f, 0.5f);
    }
}

void TPostProcess::BeginCapture() {
    if (!ready) return;
    g_Textures.PushRenderTarget();
    g_Textures.SetRenderTarget(targetS, 0, depth);
}

void TPostProcess::ApplyFilters() {
    GfxDevice* dev = g_Device.GetDevice();
    if (!ready || !dev) return;
    // Clamped so that filter samples beyond an edge repeat the border instead of wrapping to the
    // opposite side.
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    g_Buffers.Bind(0, quad);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev->SetVertexShader(vertexShader.get());
    for (size_t i = 0; i < passes.size(); ++i) {
        TFilterPass& pass = *passes[i];
        // Swapping first turns the last pass's output into the source. With textures X in A and Y
        // in B, pass 0 draws into X, pass 1 reads X and draws into Y.
        std::swap(targetA, targetB);
        g_Textures.SetRenderTarget(targetB, 0, depth);
        g_Device.SetViewport(0, 0, kTargetSize, kTargetSize);
        g_Device.Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        g_Buffers.WriteScreenQuad(quad, 0, 0, pass.size, pass.size, 0xFFFFFFFF, 0, 0, pass.extent, pass.extent,
                                  kQuadDepth);
        // The quad is already written, so a size or extent changed by the callback counts from the
        // next ApplyFilters on.
        if (pass.callback) pass.callback(pass);
        dev->SetPixelShader(pass.shader.get());
        g_Textures.Bind(0, i == 0 ? targetS : targetA);
        g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }
    dev->SetVertexDeclaration(nullptr);
    dev->SetVertexShader(nullptr);
    dev->SetPixelShader(nullptr);
    g_Textures.Bind(0, TTextureRef());
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    g_Device.SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    // The last pass drew into targetB; this swap puts its output in targetA, where Composite and
    // OutputTarget look for it.
    std::swap(targetA, targetB);
}

void TPostProcess::Composite() {
    GfxDevice* dev = g_Device.GetDevice();
    if (!ready || !dev) return;
    g_Textures.PopRenderTarget();
    g_Device.SetViewport(savedViewport.X, savedViewport.Y, savedViewport.Width, savedViewport.Height);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // The quad still has the size and extent of the last pass, so it is set back to the full area.
    g_Buffers.WriteScreenQuad(quad, 0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 1, 1, kQuadDepth);
    g_Buffers.Bind(0, quad);
    g_Textures.Bind(0, targetS);
    g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    // A screen blend: the chain's output brightens the frame, never darkens it.
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    // Each channel becomes source + frame x (1 - source): 0.5 over 0.4 gives 0.5 + 0.4 x 0.5 =
    // 0.7.
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCCOLOR);
    g_Textures.Bind(0, targetA);
    g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    g_Textures.Bind(0, TTextureRef());
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void TPostProcess::Release() {
    passes.clear();
    vertexShader.reset();
    for (TTextureRef* ref : {&targetA, &targetB, &targetS, &depth}) {
        // Without a device the references are just dropped, not handed to the cache.
        if (ref->index >= 0 && g_Device.GetDevice()) g_Textures.Release(*ref);
        *ref = TTextureRef();
    }
    ready = false;
}
