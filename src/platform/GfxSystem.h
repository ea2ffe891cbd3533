// The entry to the gfx device: what the displays offer (adapters, display
// modes, formats, depth and multisample support, capabilities) and the
// creation of a device on a window. Each display is one adapter. Its mode
// list is the display's own modes plus the usual 4:3 sizes (and 1280 x 1024)
// that fit the desktop, each at 32 and 16 bits: full screen keeps the
// desktop's mode and scales the back buffer to it, so any of them can run.
// Depends on SDL2 (in the .cpp only).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/GfxDevice.h"
#include "platform/GfxTypes.h"

class PlatformWindow;

class GfxSystem {
public:
    // Null when the video system cannot start.
    static std::unique_ptr<GfxSystem> Create();
    ~GfxSystem();
    GfxSystem(const GfxSystem&) = delete;
    GfxSystem& operator=(const GfxSystem&) = delete;

    uint32_t GetAdapterCount() const;
    GfxResult GetAdapterIdentifier(uint32_t adapter, GfxAdapterIdentifier* out) const;
    uint32_t GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) const;
    GfxResult EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t index, GfxDisplayMode* out) const;
    GfxResult GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* out) const;
    GfxResult GetDeviceCaps(uint32_t adapter, GfxCaps* out) const;
    // usage D3DUSAGE_DEPTHSTENCIL asks about depth formats, otherwise about
    // texture formats. Once a device runs on a renderer that decodes DXT
    // blocks in software, the DXT formats answer "not available", as on a
    // Direct3D device without them, so callers keep pictures uncompressed.
    GfxResult CheckDeviceFormat(uint32_t adapter, D3DFORMAT adapterFormat, uint32_t usage, D3DFORMAT format) const;
    GfxResult CheckDepthStencilMatch(uint32_t adapter, D3DFORMAT adapterFormat, D3DFORMAT targetFormat,
                                     D3DFORMAT depthFormat) const;
    GfxResult CheckDeviceMultiSampleType(uint32_t adapter, D3DFORMAT format, bool windowed, uint32_t type) const;

    // The device renders into the window; params are completed (sizes of 0
    // take the window's client size).
    GfxResult CreateDevice(uint32_t adapter, PlatformWindow* window, uint32_t behaviour, GfxPresentParams& params,
                           std::unique_ptr<GfxDevice>* out);

    // Test switch: the next `count` CreateDevice calls fail.
    void FailNextDeviceCreations(int count) { failCreations = count; }
    // Test and benchmark switch: DXT formats stay available on a software
    // renderer too (they still work there, only slowly).
    void KeepBlockFormatsInSoftware(bool keep) { keepSoftwareBlocks = keep; }
    // Whether the last device created decodes DXT blocks in software.
    bool BlocksDecodedInSoftware() const { return softwareBlocks; }

private:
    GfxSystem() = default;
    struct Adapter {
        GfxAdapterIdentifier id;
        GfxDisplayMode desktop;
        std::vector<GfxDisplayMode> modes;  // both formats
    };
    std::vector<Adapter> adapters;
    int failCreations = 0;
    bool softwareBlocks = false;
    bool keepSoftwareBlocks = false;
};
