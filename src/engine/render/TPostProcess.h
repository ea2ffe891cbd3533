// The full-screen filter chain (g_PostProcess): the frame is drawn into a
// capture texture, a list of pixel-program passes ping-pongs between two
// render targets, and the result is screen-blended back over the frame.
// The scene editor adds a blur chain of eight passes (four down-sample /
// up-sample pairs, blurChain below) and runs it while its switch is on.
// Depends on the render device, the texture cache (targets and the target
// stack) and the buffer pool (the screen quad).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"
#include "platform/GfxTypes.h"

class GfxShader;

struct TFilterPass;
using TFilterCallback = std::function<void(TFilterPass&)>;

struct TFilterPass {
    char path[256] = {};
    // Null when the program did not compile: the pass draws with the fixed stage.
    std::unique_ptr<GfxShader> shader;
    // Fraction of the target the pass draws into.
    float size = 1;
    // The largest texture coordinate read from the source.
    float extent = 1;
    // Called with the pass before it draws (to set its constants).
    TFilterCallback callback;
};

class TPostProcess {
public:
    static constexpr uint32_t kTargetSize = 1024;
    static constexpr int kMaxPasses = 100;
    static constexpr const char* kVertexShaderPath = "Data/Shaders/Screen.vsh";

    TPostProcess();
    ~TPostProcess();
    TPostProcess(const TPostProcess&) = delete;
    TPostProcess& operator=(const TPostProcess&) = delete;

    // After the device exists: saves the viewport, makes the targets and
    // the quad, compiles the screen vertex program from the disk; no passes.
    void Init();
    // Compiles the pixel program at path (from the disk) and appends the
    // pass; false when the list is full (nothing added). A program that
    // does not compile is logged and its pass drawn with the fixed stage.
    bool AddFilter(const char* pixelShaderPath, float size, float textureExtent, TFilterCallback callback = nullptr);
    // The editor's blur: four down-sample / up-sample pairs from folder
    // ("Data/Shaders" in the editors).
    void AddBlurChain(const std::string& folder);
    // The frame's target is pushed; the capture texture with the chain's
    // depth surface takes its place.
    void BeginCapture();
    void ApplyFilters();
    // Back to the frame's target: the captured frame, then the chain's
    // output screen-blended over it.
    void Composite();
    // Frees the programs and the targets (before the device goes).
    void Release();

    int PassCount() const { return int(passes.size()); }
    const TFilterPass& Pass(int i) const { return *passes[size_t(i)]; }
    bool IsReady() const { return ready; }
    // A holds the last pass's output, S the captured frame.
    const TTextureRef& OutputTarget() const { return targetA; }
    const TTextureRef& CaptureTarget() const { return targetS; }

private:
    TTextureRef targetA, targetB, targetS, depth;
    TBufferRef quad = -1;
    std::unique_ptr<GfxShader> vertexShader;
    std::vector<std::unique_ptr<TFilterPass>> passes;
    GfxViewport savedViewport{};
    bool ready = false;
};

extern TPostProcess g_PostProcess;
