// The gfx device: everything the engine draws goes through it. Its
// interface keeps the engine's conventions (row vectors, left-handed space,
// clip depth 0..1, texture v and screen y growing downward, pre-transformed
// vertices in pixels with reciprocal w, the render, texture-stage and
// sampler states of GfxTypes.h); underneath it is OpenGL 3.3 core. Images
// are kept top row first in GL textures, so uploaded pictures and render
// targets are sampled the same way round; the present step flips the
// finished image into the window and applies the gamma ramp on the way.
// The fixed-function stages are GLSL programs generated per state
// combination (GfxProgramCache). States are recorded here and reach GL only
// when a draw needs them, through one state cache that drops unchanged
// settings.
// Resources it creates belong to the caller and must be released before the
// device; the window must outlive it. Made by GfxSystem::CreateDevice.
// Depends on SDL2 and libepoxy (in the .cpp files only).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/GfxBuffer.h"
#include "platform/GfxDepthSurface.h"
#include "platform/GfxQuery.h"
#include "platform/GfxShader.h"
#include "platform/GfxTexture.h"
#include "platform/GfxTypes.h"
#include "platform/GfxVertexDeclaration.h"

class GfxStateCache;
class GfxProgramCache;
class PlatformWindow;
struct GfxLinkedProgram;

class GfxDevice {
public:
    static constexpr int kStages = 8;
    static constexpr int kSamplers = 8;
    static constexpr int kClipPlanes = 6;

    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // Device life.
    GfxResult TestCooperativeLevel();
    GfxResult Reset(GfxPresentParams& params);
    GfxResult Present();
    GfxResult BeginScene();
    GfxResult EndScene();
    // Clears the viewport's rectangle of the current targets.
    GfxResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    void SetGammaRamp(const GfxGammaRamp& ramp);
    void GetGammaRamp(GfxGammaRamp& ramp) const;
    const GfxPresentParams& PresentParams() const { return params; }
    void GetDeviceCaps(GfxCaps* caps) const;
    // The GL renderer string ("llvmpipe (LLVM 15.0.6, 256 bits)", ...).
    const std::string& RendererName() const { return rendererName; }
    PlatformWindow* Window() const { return window; }

    // States.
    GfxResult SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    GfxResult GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) const;
    GfxResult SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    GfxResult GetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t* value) const;
    GfxResult SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    GfxResult GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t* value) const;
    // The texture stays owned by the caller; null unbinds.
    GfxResult SetTexture(uint32_t stage, GfxTexture* texture);
    GfxTexture* GetTexture(uint32_t stage) const;
    GfxResult SetTransform(D3DTRANSFORMSTATETYPE type, const Matrix& m);
    GfxResult GetTransform(D3DTRANSFORMSTATETYPE type, Matrix* m) const;
    GfxResult SetViewport(const GfxViewport& vp);
    GfxResult GetViewport(GfxViewport* vp) const;
    // a, b, c, d: world space for the fixed pipeline, clip space with programs.
    GfxResult SetClipPlane(uint32_t index, const float* plane);

    // Geometry.
    std::unique_ptr<GfxBuffer> CreateVertexBuffer(uint32_t bytes, uint32_t fvf);
    std::unique_ptr<GfxBuffer> CreateIndexBuffer(uint32_t bytes);  // 16-bit indices
    std::unique_ptr<GfxVertexDeclaration> CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements);
    GfxResult SetVertexDeclaration(GfxVertexDeclaration* decl);
    GfxResult SetFVF(uint32_t fvf);  // takes precedence over the declaration while non-zero
    uint32_t GetFVF() const { return fvf; }
    GfxResult SetStreamSource(uint32_t stream, GfxBuffer* buffer, uint32_t offset, uint32_t stride);
    GfxResult SetIndices(GfxBuffer* buffer);
    GfxResult DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount);
    GfxResult DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                   uint32_t numVertices, uint32_t startIndex, uint32_t primitiveCount);

    // Textures and targets. levels 0 means the whole mip chain.
    std::unique_ptr<GfxTexture> CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                              D3DFORMAT format);
    std::unique_ptr<GfxTexture> CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format);
    std::unique_ptr<GfxTexture> CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                    D3DFORMAT format);
    std::unique_ptr<GfxDepthSurface> CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format);
    GfxSurface GetRenderTarget() const { return renderTarget; }
    // Only target 0 exists. Resets the viewport to the whole target.
    GfxResult SetRenderTarget(uint32_t index, const GfxSurface& surface);
    GfxDepthSurface* GetDepthStencilSurface() const { return depthSurface; }
    GfxResult SetDepthStencilSurface(GfxDepthSurface* surface);  // null: none
    GfxDepthSurface* AutoDepthStencil() const { return autoDepth.get(); }
    void GetSurfaceSize(const GfxSurface& s, uint32_t& width, uint32_t& height) const;

    // Programs (see GfxShader.h for the conventions). Null and the
    // compiler's text in errors when the source does not compile.
    std::unique_ptr<GfxShader> CreateVertexShader(const std::string& source, std::string* errors);
    std::unique_ptr<GfxShader> CreatePixelShader(const std::string& source, std::string* errors);
    GfxResult SetVertexShader(GfxShader* shader);  // null: fixed function
    GfxResult SetPixelShader(GfxShader* shader);
    GfxShader* GetVertexShader() const { return vertexShader; }
    GfxShader* GetPixelShader() const { return pixelShader; }

    // An occlusion query; null when the device has none (a driver that
    // counts no samples, or the test switch below).
    std::unique_ptr<GfxQuery> CreateQuery();
    // Test switch: the device behaves as one without occlusion queries.
    void SimulateNoOcclusionQueries(bool on) { noOcclusionQueries = on; }
    // Test switch: query results stay "not ready" (as on a GPU far behind)
    // until switched off again.
    void SimulatePendingQueries(bool on) { pendingQueries = on; }
    bool QueriesHeldPending() const { return pendingQueries; }

    // Reading back: the current render target's pixels as A8R8G8B8 values,
    // rows top first.
    bool ReadRenderTarget(std::vector<uint32_t>& argb, uint32_t& width, uint32_t& height);
    // Whether frames go straight into the window: the back buffer is then
    // the window's own, with its depth buffer, and Present only swaps. It
    // takes an identity gamma ramp, no multisampling, a back buffer of the
    // window's size and a window with depth and stencil; otherwise the back
    // buffer is an image of the device's own that the present step copies
    // into the window (applying the ramp, scaling it). Decided when the
    // device is reset and after each Present, for the next frame.
    bool DrawsIntoWindow() const { return intoWindow; }
    // Test switch: always the device's own image.
    void KeepOffscreenBackBuffer(bool keep);

    // When on, Present keeps a copy of the image it put into the window
    // (after the gamma ramp), rows top first.
    void KeepPresentedImage(bool on) { keepPresented = on; }
    const std::vector<uint32_t>& PresentedImage() const { return presented; }
    void PresentedSize(uint32_t& w, uint32_t& h) const { w = presentedW; h = presentedH; }

    // Test switch: the next TestCooperativeLevel answers "lost", later ones
    // "not reset" until Reset succeeds.
    void SimulateDeviceLoss();

    // Redundant-state filtering figures: GL state calls issued and saved.
    uint64_t StateCallsIssued() const;
    uint64_t StateCallsFiltered() const;
    void ResetStateCounters();
    size_t ProgramCount() const;

    // For GfxQuery: only one query counts at a time.
    void BeginActiveQuery(GfxQuery* q);
    void EndActiveQuery(GfxQuery* q);
    // For the resources: one is going, so nothing may refer to it any more
    // (bindings, cached framebuffers; a render target falls back to the back
    // buffer).
    void ForgetResource(GfxBuffer* b);
    void ForgetResource(GfxTexture* t);
    void ForgetResource(GfxDepthSurface* d);

private:
    friend class GfxSystem;
    GfxDevice();
    GfxResult Init(PlatformWindow* window, GfxPresentParams& params);
    bool CreateBackBuffer();
    void ReleaseBackBuffer();
    void SetDefaultStates();
    void BindTargets();
    unsigned FramebufferFor(const GfxSurface& colour, GfxDepthSurface* depth);
    // Deletes the cached framebuffers of a texture or depth surface (serial
    // 0: none).
    void DropFramebuffers(uint64_t colourSerial, uint64_t depthSerial);
    bool PrepareDraw();
    // The fog of the current states: 0 off, 1 linear, 2 exp, 3 exp2.
    int FogMode() const;
    void ApplyRasterState();
    void ApplySamplers();
    void ApplyVertexLayout();
    void UploadTransforms(GfxLinkedProgram* p);
    void UploadConstants(GfxLinkedProgram* p);
    void DrawPresentPass(int width, int height);
    void ResolveBackBuffer();
    // Chooses the window or the image as back buffer for the next frame.
    void ChooseBackBuffer();
    // Whether the current targets are the window's own framebuffer.
    bool TargetIsWindow() const;
    // Window framebuffer rows count from the bottom: the GL row of y.
    int WindowRow(int y, int height) const { return int(params.BackBufferHeight) - y - height; }

    PlatformWindow* window = nullptr;
    uint32_t windowId = 0;
    void* glContext = nullptr;
    std::shared_ptr<bool> alive;
    std::unique_ptr<GfxStateCache> cache;
    std::unique_ptr<GfxProgramCache> programs;
    bool clipControl = false;
    std::string rendererName;
    GfxPresentParams params;
    enum class Loss { None, Lost, NotReset } loss = Loss::None;
    bool noOcclusionQueries = false;
    bool pendingQueries = false;

    // Recorded states.
    uint32_t renderStates[kGfxRenderStateCount] = {};
    uint32_t stageStates[kStages][kGfxStageStateCount] = {};
    uint32_t samplerStates[kSamplers][kGfxSamplerStateCount] = {};
    GfxTexture* textures[kStages] = {};
    Matrix world, view, projection;
    GfxViewport viewport;
    float clipPlanes[kClipPlanes][4] = {};
    uint32_t fvf = 0;
    GfxVertexDeclaration* declaration = nullptr;
    GfxBuffer* stream = nullptr;
    uint64_t streamSerial = 0;
    uint32_t streamOffset = 0, streamStride = 0;
    GfxBuffer* indices = nullptr;
    GfxShader* vertexShader = nullptr;
    GfxShader* pixelShader = nullptr;
    GfxSurface renderTarget;
    GfxDepthSurface* depthSurface = nullptr;
    GfxQuery* activeQuery = nullptr;

    // What changed since the last draw.
    bool rasterDirty = true, programDirty = true, layoutDirty = true, texturesDirty = true, targetsDirty = true;
    uint32_t samplerDirty = ~0u;
    uint64_t constantsSerial = 1, transformSerial = 1;
    GfxLinkedProgram* program = nullptr;

    // GL objects of the device itself.
    unsigned vao = 0, emptyVao = 0, whiteTexture = 0, lutTexture = 0, presentProgram = 0,
             presentPlainProgram = 0;
    unsigned samplers[kSamplers] = {};
    unsigned backBufferTexture = 0;
    unsigned msaaColour = 0, resolveFbo = 0;  // multisampled back buffer only
    uint32_t samples = 0;
    std::unique_ptr<GfxDepthSurface> autoDepth;
    // (colour serial, level, face, depth serial) -> framebuffer
    std::map<std::tuple<uint64_t, uint32_t, uint32_t, uint64_t>, unsigned> framebuffers;
    GfxGammaRamp gamma;
    bool gammaDirty = true;
    bool gammaIdentity = true;
    bool keepPresented = false;
    bool intoWindow = false, keepOffscreen = false, windowHasDepth = false;
    bool frontIsClockwise = false;
    bool fixedSurface = false;  // the window's drawable keeps its first size
    int surfaceWidth = 0, surfaceHeight = 0;
    std::vector<uint32_t> presented;
    uint32_t presentedW = 0, presentedH = 0;
};
