/*
 * Lists what the displays offer and creates devices on windows. Create starts the platform and
 * asks SDL about each display once; the adapter and mode queries then read the stored lists, so
 * displays plugged in later do not appear. The format, depth and multisample checks need no device
 * object. CreateDevice feeds one fact back: whether the renderer decodes DXT blocks in software,
 * which changes what CheckDeviceFormat answers from then on.
 */
#include "platform/GfxSystem.h"

#include <SDL2/SDL.h>

#include <cstdio>

#include "platform/GfxFormatGL.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformWindow.h"
#include "platform/TextUtil.h"

namespace {
struct Size {
    uint32_t w, h;
};
constexpr uint32_t kMaxMultiSample = 4;
// Sizes offered besides the display's own modes.
const Size kStandardSizes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864}, {1280, 960},
                               {1280, 1024}, {1400, 1050}, {1600, 1200}, {1920, 1440}};
}  // namespace

std::unique_ptr<GfxSystem> GfxSystem::Create() {
    if (!PlatformInit()) return nullptr;
    // From here on the destructor undoes PlatformInit. When the start fails no object exists, so
    // PlatformShutdown is not called.
    std::unique_ptr<GfxSystem> sys(new GfxSystem());
    int displays = SDL_GetNumVideoDisplays();
    for (int d = 0; d < displays; ++d) {
        Adapter a;
        // SDL returns null when it has no name for the display, hence the fallback.
        const char* name = SDL_GetDisplayName(d);
        CopyText(a.id.Description, name ? name : "Display");
        CopyText(a.id.Driver, SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "");
        // SDL counts displays from 0, the device names from 1: display 0 becomes DISPLAY1.
        std::snprintf(a.id.DeviceName, sizeof(a.id.DeviceName), "DISPLAY%d", d + 1);
        SDL_DisplayMode dm;
        if (SDL_GetDesktopDisplayMode(d, &dm) == 0) {
            a.desktop.Width = uint32_t(dm.w);
            a.desktop.Height = uint32_t(dm.h);
            a.desktop.RefreshRate = uint32_t(dm.refresh_rate);
            // Only a 16-bit desktop is reported as R5G6B5. Other depths, including the 24 bits SDL
            // gives for formats with an unused byte, count as X8R8G8B8.
            a.desktop.Format = SDL_BITSPERPIXEL(dm.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
        }
        std::vector<Size> sizes;
        int n = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(d, i, &m) == 0 && m.w > 0 && m.h > 0)
                sizes.push_back({uint32_t(m.w), uint32_t(m.h)});
        }
        // Keeps the desktop size on offer even when SDL lists no modes for the display.
        if (a.desktop.Width > 0) sizes.push_back({a.desktop.Width, a.desktop.Height});
        // Both sides must fit: a 1920 x 1080 desktop takes the sizes up to 1400 x 1050, but not
        // 1600 x 1200 or 1920 x 1440, which are too high.
        for (const Size& s : kStandardSizes)
            if (s.w <= a.desktop.Width && s.h <= a.desktop.Height) sizes.push_back(s);
        // The whole size list goes in once per format, 32-bit first, with the rate given as 60
        // whatever the display runs at. Sizes that came from more than one source are not merged,
        // so a mode can appear twice and counts include the repeats.
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
            for (const Size& s : sizes) a.modes.push_back({s.w, s.h, 60, f});
        sys->adapters.push_back(a);
    }
    return sys;
}

GfxSystem::~GfxSystem() { PlatformShutdown(); }

uint32_t GfxSystem::GetAdapterCount() const { return uint32_t(adapters.size()); }

GfxResult GfxSystem::GetAdapterIdentifier(uint32_t adapter, GfxAdapterIdentifier* out) const {
    if (adapter >= adapters.size() || !out) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].id;
    return D3D_OK;
}

uint32_t GfxSystem::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format) const {
    if (adapter >= adapters.size()) return 0;
    uint32_t n = 0;
    for (const GfxDisplayMode& m : adapters[adapter].modes) n += m.Format == format ? 1 : 0;
    return n;
}

GfxResult GfxSystem::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t index, GfxDisplayMode* out) const {
    if (adapter >= adapters.size() || !out) return D3DERR_INVALIDCALL;
    for (const GfxDisplayMode& m : adapters[adapter].modes) {
        if (m.Format != format) continue;
        // The index counts down on modes of the asked format only: index 2 passes over two matches
        // and returns the third. An index past the last match falls out of the loop and fails, in
        // step with GetAdapterModeCount.
        if (index-- == 0) {
            *out = m;
            return D3D_OK;
        }
    }
    return D3DERR_INVALIDCALL;
}

GfxResult GfxSystem::GetAdapterDisplayMode(uint32_t adapter, GfxDisplayMode* out) const {
    if (adapter >= adapters.size() || !out) return D3DERR_INVALIDCALL;
    *out = adapters[adapter].desktop;
    return D3D_OK;
}

GfxResult GfxSystem::GetDeviceCaps(uint32_t adapter, GfxCaps* out) const {
    if (adapter >= adapters.size() || !out) return D3DERR_INVALIDCALL;
    *out = GfxCaps();
    out->DevCaps = D3DDEVCAPS_TLVERTEXSYSTEMMEMORY;
    out->VertexShaderVersion = 0x300;
    out->PixelShaderVersion = 0x300;
    out->MaxVertexBlendMatrices = 4;
    // The least an OpenGL 3.3 implementation may offer is 1024; every one
    // in use offers 4096 or more. The device reports the real figure.
    out->MaxTextureWidth = out->MaxTextureHeight = 4096;
    out->MaxUserClipPlanes = GfxDevice::kClipPlanes;
    out->MaxSimultaneousTextures = GfxDevice::kStages;
    return D3D_OK;
}

GfxResult GfxSystem::CheckDeviceFormat(uint32_t adapter, D3DFORMAT, uint32_t usage, D3DFORMAT format) const {
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    // Depth usage is settled here, so the DXT rule below affects texture queries only. The adapter
    // format has no influence on the answer.
    if (usage & D3DUSAGE_DEPTHSTENCIL) return GfxFormatIsDepth(format) ? D3D_OK : D3DERR_NOTAVAILABLE;
    if (GfxFormatIsCompressed(format) && softwareBlocks && !keepSoftwareBlocks) return D3DERR_NOTAVAILABLE;
    GfxFormatGL gl;
    return GfxFormatToGL(format, gl) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

GfxResult GfxSystem::CheckDepthStencilMatch(uint32_t adapter, D3DFORMAT, D3DFORMAT, D3DFORMAT depth) const {
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    return GfxFormatIsDepth(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

GfxResult GfxSystem::CheckDeviceMultiSampleType(uint32_t adapter, D3DFORMAT, bool, uint32_t type) const {
    // Accepts 0 (no multisampling) and 2 to 4; a type of 1 is refused.
    if (adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    // Every OpenGL 3.3 implementation offers at least 4 samples.
    return type == 0 || (type >= 2 && type <= kMaxMultiSample) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

GfxResult GfxSystem::CreateDevice(uint32_t adapter, PlatformWindow* window, uint32_t, GfxPresentParams& params,
                                  std::unique_ptr<GfxDevice>* out) {
    if (!out || !window || !window->NativeHandle() || adapter >= adapters.size()) return D3DERR_INVALIDCALL;
    // A device the caller still holds in out is destroyed before the new one is made, and out
    // stays empty if a later step fails. A call refused by the check above leaves it untouched.
    out->reset();
    // Counted after the argument check, so a call with bad arguments does not use up one of the
    // requested failures.
    if (failCreations > 0) {
        --failCreations;
        return D3DERR_NOTAVAILABLE;
    }
    if (CheckDeviceMultiSampleType(adapter, params.BackBufferFormat, params.Windowed, params.MultiSampleType) != D3D_OK)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<GfxDevice> device(new GfxDevice());
    GfxResult r = device->Init(window, params);
    if (GfxFailed(r)) return r;
    // The renderer's name is read after Init has succeeded, so a failed creation leaves the
    // earlier answer in force.
    softwareBlocks = GfxDecodesBlocksInSoftware(device->RendererName().c_str());
    *out = std::move(device);
    return D3D_OK;
}
