// The program's render device (g_Device): adapters and display modes, the
// video settings and their video.ini file, device creation and reset with
// the safe-mode fallback, brightness through the gamma ramp, the current
// world, view and projection matrices, a pool of occlusion queries and the
// untextured debug primitives the editors draw. Every other engine part
// draws through it or through the raw gfx device it exposes.
// Depends on the platform gfx device and window, and on the log.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "platform/GfxDevice.h"
#include "platform/GfxSystem.h"
#include "platform/GfxTypes.h"
#include "platform/Math3D.h"

class PlatformWindow;

struct TVideoMode {
    int width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    // 32 for the 32-bit formats, else 16.
    int Bits() const { return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 32 : 16; }
};

// Number of multisample flags: types 0, 2, 3, ..., 16.
constexpr int kMultiSampleFlags = 16;

struct TAdapterInfo {
    static constexpr int kMaxModes = 150;
    GfxAdapterIdentifier identifier;
    GfxCaps caps;
    TVideoMode modes[kMaxModes];
    int modeCount = 0;
    bool multiSample[kMultiSampleFlags] = {};  // type 0 at [0], type k at [k - 1]
    bool depthD16 = false, depthD24X8 = false, depthD32 = false;
};

// What enumeration learns about one adapter: normally read from the gfx
// system, or handed in by tests.
struct TAdapterDesc {
    GfxAdapterIdentifier identifier;
    std::vector<GfxDisplayMode> modes;  // every format, as the adapter lists them
    GfxDisplayMode desktop;
    GfxCaps caps;
    bool depthD16 = true, depthD24X8 = true, depthD32 = true;
    bool multiSample[kMultiSampleFlags] = {true};  // type 0 only
};

class TRenderDevice {
public:
    static constexpr int kMaxAdapters = 10;
    static constexpr int kMaxCollectedModes = 99;
    static constexpr const char* kSettingsFile = "video.ini";

    TRenderDevice() = default;
    ~TRenderDevice();
    TRenderDevice(const TRenderDevice&) = delete;
    TRenderDevice& operator=(const TRenderDevice&) = delete;

    // Start-up: 0, or an error code after the message box.
    GfxResult CreateDirect3D();
    void LoadVideoSettings();
    // Reads the settings from an open file (the caller closes it).
    void LoadVideoSettings(FILE* file);
    void SaveVideoSettings();
    void ResetVideoSettings();
    void SetVideoMode(int width, int height, int bits, int multiSample);
    TVideoMode NextVideoMode(const TVideoMode& mode) const;
    TVideoMode PrevVideoMode(const TVideoMode& mode) const;

    // 0 or 2.
    int CreateDevice(PlatformWindow* window);
    int ResetDevice(PlatformWindow* window);
    void RecreateQueries();
    void Release();

    GfxResult TestCooperativeLevel();
    GfxResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
    GfxResult BeginScene();
    GfxResult EndScene();
    GfxResult Present();
    void PresentIfPending();

    void SetRenderState(D3DRENDERSTATETYPE state, uint32_t value);
    uint32_t GetRenderState(D3DRENDERSTATETYPE state) const;
    void SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type, uint32_t value);
    // The stage's colour and alpha both become texture times vertex colour:
    // the usual set-up of unlit sprites and blades.
    void SetTextureTimesDiffuse(uint32_t stage);
    void SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value);
    uint32_t GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type) const;
    void SetTexture(uint32_t stage, GfxTexture* texture);
    GfxResult DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t count);
    GfxResult DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                   uint32_t numVertices, uint32_t startIndex, uint32_t count);

    void SetWorld(const Matrix& m);
    void SetView(const Matrix& m);
    void SetProjection(const Matrix& m);
    const Matrix& GetWorld() const { return world; }
    const Matrix& GetView() const { return view; }
    const Matrix& GetInvView() const { return invView; }
    const Matrix& GetProjection() const { return projection; }
    const Matrix& GetWorldViewProj() const { return worldViewProj; }

    GfxViewport GetViewport() const;
    void SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);

    void ApplyBrightness();
    // The ramp entry i for a brightness, as ApplyBrightness writes it.
    static uint16_t BrightnessRampEntry(int brightness, int i);

    uint32_t GetMaxTextureWidth() const;
    bool CheckTextureFormat(D3DFORMAT adapterFormat, D3DFORMAT format) const;
    bool SupportsVertexShader(int major, int minor) const;
    // The current adapter's pixel-shader version is at least major.minor.
    bool SupportsPixelShader(int major, int minor) const;

    // The new query's index, -1 when the device has no occlusion queries.
    // A released position is handed out again.
    int CreateOcclusionQuery();
    // Frees the query at i; its position stays (-1 is ignored).
    void ReleaseOcclusionQuery(int i);
    void BeginQuery(int index);
    void EndQuery(int index);
    // The pixel count, waiting for the GPU to finish the query (0 for an
    // unknown index). A frame never waits: it uses TryGetQueryResult.
    uint32_t GetQueryResult(int index);
    // The count when the GPU has it already, without waiting; false (count
    // untouched) while it is not ready or for an unknown or unissued index.
    bool TryGetQueryResult(int index, uint32_t* count);

    void DrawSphere(float x, float y, float z, float radius, uint32_t colour);
    void DrawSphereZone(float x, float y, float z, float fromDegrees, float toDegrees, const Matrix& m,
                        uint32_t colour);
    void DrawCircle(float x, float y, float z, float radius, int plane, uint32_t nearColour, uint32_t farColour,
                    bool highlight);
    void DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t colour);

    // The raw device (null before CreateDevice) and system.
    GfxDevice* GetDevice() const { return device.get(); }
    GfxSystem* GetD3D() const { return d3d.get(); }
    uint32_t GetBackBufferWidth() const { return presentParams.BackBufferWidth; }
    uint32_t GetBackBufferHeight() const { return presentParams.BackBufferHeight; }
    const GfxPresentParams& GetPresentParams() const { return presentParams; }
    const TAdapterInfo& GetAdapter(int i) const { return adapters[i]; }
    int GetAdapterCount() const { return adapterCount; }
    const GfxDisplayMode& GetDesktopMode() const { return desktopMode; }
    bool IsPresentPending() const { return presentParity; }

    // Tests hand in the adapters instead of the display's.
    void SetAdapterListForTest(std::vector<TAdapterDesc> list) { injectedAdapters = std::move(list); }

    // Video settings.
    int Width = 0, Height = 0;
    D3DFORMAT BackBufferFormat = D3DFMT_UNKNOWN;
    D3DFORMAT DepthFormat = D3DFMT_D16;  // stored choice; feeds video.ini only
    int MultiSampleType = 0;
    int Windowed = 0;
    int BitCount = 32;
    int Brightness = 100;
    // A windowed device moves its window to (0, 0) and sizes it 800 x 600
    // (the editors' window). The screensaver's test window and the windows
    // it is handed keep their own size and place: it sets this.
    bool KeepWindowGeometry = false;
    // The back buffer at this fraction (0.25 to 1) of the size it would
    // take; the present step scales the picture up to the window.
    float BackBufferScale = 1.0f;
    // Presents wait for the vertical blank; the saver turns it off when it
    // runs unpaced.
    bool WaitForVerticalBlank = true;

private:
    bool Enumerate(const std::vector<TAdapterDesc>& descs);
    std::vector<TAdapterDesc> ReadAdapters() const;
    void FillPresentParams(PlatformWindow* window);
    void UseSafeMode();
    void BuildDebugBuffers();
    void FillZoneBuffer(float fromDegrees, float toDegrees);
    void DrawDebugTriangles(GfxBuffer* buffer, const Matrix& worldMatrix, uint32_t colour);
    bool MultiSampleSupported(int type) const;

    std::vector<std::unique_ptr<GfxQuery>> queries;
    std::vector<bool> queryFree;  // per position: released, to be handed out again
    TAdapterInfo adapters[kMaxAdapters];
    int adapterCount = 0;
    int currentAdapter = 0;
    std::unique_ptr<GfxSystem> d3d;
    std::unique_ptr<GfxDevice> device;
    GfxDisplayMode desktopMode;
    GfxPresentParams presentParams;
    uint32_t behaviour = 0;
    bool presentParity = false;
    Matrix world, view, invView, projection, worldViewProj;
    std::unique_ptr<GfxBuffer> sphereBuffer, zoneBuffer, circleBuffer, lineBuffer;
    std::vector<TAdapterDesc> injectedAdapters;
};

extern TRenderDevice g_Device;
