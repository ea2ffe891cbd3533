/*
 * Wraps Direct3D: lists adapters and video modes, keeps the video settings, creates and resets the
 * device, forwards states and draws, and manages occlusion queries and debug shapes.
 * CreateDirect3D comes first, because it fills the adapter table that the settings and
 * CreateDevice rely on. The settings then feed FillPresentParams, shared by CreateDevice and
 * ResetDevice, each with one retry in a plain mode. Without a device the forwards do nothing or
 * return an error code or a default. World, view and projection are also stored here, so that they
 * can be combined, restored after debug draws and sent again after a reset.
 */
#include "engine/render/TRenderDevice.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "log/TLogFile.h"
#include "platform/MessageBox.h"
#include "platform/PlatformWindow.h"

TRenderDevice g_Device;

namespace {
constexpr int kSphereBands = 9, kSphereSegments = 10;
// 9 bands x 10 segments x 6 vertices = 540 vertices, or 180 triangles. The sphere and the zone
// buffer both have this size, which lets one draw routine serve them.
constexpr int kSphereVertices = kSphereBands * kSphereSegments * 6;
constexpr int kCircleSegments = 36;
constexpr uint32_t kFvfPositionColour = D3DFVF_XYZ | D3DFVF_DIFFUSE;
constexpr uint32_t kFvfScreenColour = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr int kLineLimit = 255;  // characters per video.ini line

// The field order has to match kFvfPositionColour: position, then the packed colour, 16 bytes in
// all.
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
};
// Matches kFvfScreenColour: a position already in pixels with its rhw, then the colour, 20 bytes
// in all.
struct ScreenColourVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

const char* kNoDirect3D =
    "Could not initialize Direct3D. You may\n"
    "want to check that the latest version of\n"
    "DirectX is correctly installed on your\n"
    "system.";
const char* kNoDevices =
    "Could not find any compatible Direct3D\n"
    "devices.";

// Reads "<key><number>" at the start of a line, as the settings file is
// written; numbers beyond the int range are held at its ends. Base 10, or
// 0 for C-style prefixes (0x.., 0..).
bool ScanSetting(const char* line, const char* key, int base, int* out) {
    size_t n = std::strlen(key);
    if (std::strncmp(line, key, n) != 0) return false;
    const char* start = line + n;
    char* end = nullptr;
    long long v = std::strtoll(start, &end, base);
    // No digits after the key: the result is false and *out keeps its value, so callers can preset
    // a default. Text after the number, such as the newline, is ignored.
    if (end == start) return false;
    *out = int(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
    return true;
}

// Packs the types 0 and 2 to 16 into the slots 0 to 15: type 2 goes to slot 1, type 16 to slot 15.
// Type 1 would share slot 0, so ValidMultiSample has to be asked first.
int MultiSampleIndex(int type) { return type == 0 ? 0 : type - 1; }
bool ValidMultiSample(int type) { return type == 0 || (type >= 2 && type <= 16); }

// A point of the unit sphere with a grey shade baked in, brightest towards (1, 1, 1). The shade
// runs from 125 on the side turned away to 233 at the brightest point, so it fits the byte it is
// shifted into.
ColourVertex SphereVertex(float latDeg, float lonDeg) {
    float lat = latDeg * kDegToRad, lon = lonDeg * kDegToRad;
    float x = std::cos(lat) * std::cos(lon), y = std::sin(lat), z = std::cos(lat) * std::sin(lon);
    uint32_t g = uint32_t((std::max(0.0f, (x + y + z) / 2) + 1) * 0.5f * 250);
    return {x, y, z, 0xFF000000u | g << 16 | g << 8 | g};
}

// Two triangles per cell of latitude band [lat0, lat1] and the ten longitude
// segments, clockwise seen from outside.
void WriteBand(ColourVertex* out, float lat0, float lat1) {
    // Writes 60 vertices, which out must have room for. In a band that touches a pole two corners
    // of each cell meet, and one of its two triangles shrinks to practically nothing.
    for (int s = 0; s < kSphereSegments; ++s) {
        float lon0 = 36.0f * float(s), lon1 = 36.0f * float(s + 1);
        ColourVertex a = SphereVertex(lat0, lon0), b = SphereVertex(lat1, lon0), c = SphereVertex(lat0, lon1),
                     d = SphereVertex(lat1, lon1);
        ColourVertex cell[6] = {a, b, c, c, b, d};
        std::memcpy(out + s * 6, cell, sizeof(cell));
    }
}
}  // namespace

TRenderDevice::~TRenderDevice() { Release(); }

// ---- adapters -----------------------------------------------------------

std::vector<TAdapterDesc> TRenderDevice::ReadAdapters() const {
    // Injected adapters replace the real ones entirely; d3d is not asked in that case.
    if (!injectedAdapters.empty()) return injectedAdapters;
    std::vector<TAdapterDesc> list;
    for (uint32_t a = 0; a < d3d->GetAdapterCount(); ++a) {
        TAdapterDesc desc;
        d3d->GetAdapterIdentifier(a, &desc.identifier);
        d3d->GetAdapterDisplayMode(a, &desc.desktop);
        d3d->GetDeviceCaps(a, &desc.caps);
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            for (uint32_t i = 0; i < d3d->GetAdapterModeCount(a, f); ++i) {
                GfxDisplayMode m;
                if (d3d->EnumAdapterModes(a, f, i, &m) == D3D_OK) desc.modes.push_back(m);
            }
        }
        // A depth format counts as usable when it works with at least one of the two colour
        // formats, not necessarily with both.
        auto depthOk = [&](D3DFORMAT depth) {
            for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                if (d3d->CheckDeviceFormat(a, f, D3DUSAGE_DEPTHSTENCIL, depth) == D3D_OK &&
                    d3d->CheckDepthStencilMatch(a, f, f, depth) == D3D_OK)
                    return true;
            return false;
        };
        desc.depthD16 = depthOk(D3DFMT_D16);
        desc.depthD24X8 = depthOk(D3DFMT_D24X8);
        desc.depthD32 = depthOk(D3DFMT_D32);
        for (int k = 0; k < kMultiSampleFlags; ++k) {
            // The inverse of MultiSampleIndex: slot 0 is type 0, slot 1 is type 2, slot 15 would
            // be type 16. Support in either colour format sets the flag, and the test is for full
            // screen; FillPresentParams therefore asks again for the format and window mode really
            // used.
            int type = k == 0 ? 0 : k + 1;
            desc.multiSample[k] = false;
            for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
                if (d3d->CheckDeviceMultiSampleType(a, f, false, uint32_t(type)) == D3D_OK) desc.multiSample[k] = true;
        }
        list.push_back(desc);
    }
    return list;
}

// Turns raw descriptions into the adapter table in three steps: modes are filtered and freed of
// duplicates, sorted by size, then copied into the fixed array. False means that no adapter had a
// usable mode; the settings are then left as they were.
bool TRenderDevice::Enumerate(const std::vector<TAdapterDesc>& descs) {
    adapterCount = 0;
    for (const TAdapterDesc& desc : descs) {
        if (adapterCount >= kMaxAdapters) break;
        TAdapterInfo& info = adapters[adapterCount];
        info = TAdapterInfo();
        info.identifier = desc.identifier;
        std::vector<TVideoMode> kept;
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5}) {
            for (const GfxDisplayMode& m : desc.modes) {
                if (m.Format != f || m.Width < 640 || m.Height < 480) continue;
                // The comparison is exact: 1024 x 768 passes because 0.75 x 1024 = 768. 1280 x
                // 1024 is 5:4 (0.75 x 1280 = 960) and needs the exception below.
                bool fourThree = double(m.Height) == 0.75 * double(m.Width);
                if (!fourThree && !(m.Width == 1280 && m.Height == 1024)) continue;
                // Refresh rates are not part of a mode here.
                bool seen = std::any_of(kept.begin(), kept.end(), [&](const TVideoMode& k) {
                    return k.width == int(m.Width) && k.height == int(m.Height) && k.format == f;
                });
                if (seen || int(kept.size()) >= kMaxCollectedModes) continue;
                kept.push_back({int(m.Width), int(m.Height), f});
            }
        }
        // Width decides, then height. The sort must be stable: 32-bit modes were collected first,
        // so at equal size they stay ahead of the 16-bit ones, which is the order the swap further
        // down expects.
        std::stable_sort(kept.begin(), kept.end(), [](const TVideoMode& a, const TVideoMode& b) {
            return a.width != b.width ? a.width < b.width : a.height < b.height;
        });
        info.caps = desc.caps;
        info.depthD16 = desc.depthD16;
        info.depthD24X8 = desc.depthD24X8;
        info.depthD32 = desc.depthD32;
        std::copy(desc.multiSample, desc.multiSample + kMultiSampleFlags, info.multiSample);
        for (const TVideoMode& m : kept) {
            // The list is sorted by now, so the limit cuts off the largest modes.
            if (info.modeCount >= TAdapterInfo::kMaxModes) break;
            int i = info.modeCount++;
            info.modes[i] = m;
            // At equal size the 16-bit entry comes first.
            if (i > 0 && info.modes[i - 1].width == m.width && info.modes[i - 1].height == m.height &&
                info.modes[i - 1].Bits() == 32 && m.Bits() == 16)
                std::swap(info.modes[i - 1], info.modes[i]);
        }
        // An adapter without modes is not counted and its slot is overwritten by the next one. A
        // counted adapter thus has at least one mode, which the stepping through modes depends on.
        if (info.modeCount > 0) ++adapterCount;
    }
    if (adapterCount == 0) return false;
    // Defaults until the settings are loaded: full screen in the first adapter's smallest mode,
    // 16-bit if that size is offered so, and the deepest depth format reported, with D16 as the
    // fallback.
    currentAdapter = 0;
    Windowed = 0;
    MultiSampleType = 0;
    const TAdapterInfo& a0 = adapters[0];
    Width = a0.modes[0].width;
    Height = a0.modes[0].height;
    BackBufferFormat = a0.modes[0].format;
    BitCount = a0.modes[0].Bits();
    Brightness = 100;
    DepthFormat = a0.depthD32 ? D3DFMT_D32 : a0.depthD24X8 ? D3DFMT_D24X8 : D3DFMT_D16;
    return true;
}

GfxResult TRenderDevice::CreateDirect3D() {
    d3d = GfxSystem::Create();
    if (!d3d) {
        g_Log.WriteLine("%s", kNoDirect3D);
        ShowMessageBox(kNoDirect3D, "Error!", MB_ICON_ERROR);
        return E_FAIL;
    }
    g_Log.WriteLine("\xD1reate D3D complete");
    std::vector<TAdapterDesc> descs = ReadAdapters();
    bool found = Enumerate(descs);
    // The desktop format of the first adapter later becomes the back buffer format in a window.
    if (!descs.empty()) desktopMode = descs[0].desktop;
    if (!found) {
        g_Log.WriteLine("Cant Enumerate Device List");
        // Dropping d3d makes a later CreateDevice return its failure code instead of going on
        // without adapters.
        d3d.reset();
        g_Log.WriteLine("%s", kNoDevices);
        ShowMessageBox(kNoDevices, "Error!", MB_ICON_ERROR);
        return E_FAIL;
    }
    g_Log.WriteLine("Enumerate Device List complete");
    return D3D_OK;
}

bool TRenderDevice::MultiSampleSupported(int type) const {
    // The validity test comes first because it keeps the slot inside the table, even for a wild
    // number from the settings file.
    if (!ValidMultiSample(type) || adapterCount == 0) return false;
    return adapters[currentAdapter].multiSample[MultiSampleIndex(type)];
}

// ---- video settings -----------------------------------------------------

void TRenderDevice::SetVideoMode(int width, int height, int bits, int multiSample) {
    if (adapterCount == 0) return;
    // Multisampling is judged apart from the mode: a supported type is taken over even when the
    // size below is not found.
    if (MultiSampleSupported(multiSample)) MultiSampleType = multiSample;
    const TAdapterInfo& a = adapters[currentAdapter];
    for (int i = 0; i < a.modeCount; ++i) {
        // Size and depth have to match a listed mode together. If none does, the current mode
        // stays.
        if (a.modes[i].width == width && a.modes[i].height == height && a.modes[i].Bits() == bits) {
            Width = width;
            Height = height;
            BitCount = bits;
            BackBufferFormat = a.modes[i].format;
            return;
        }
    }
}

TVideoMode TRenderDevice::NextVideoMode(const TVideoMode& mode) const {
    if (adapterCount == 0) return mode;
    const TAdapterInfo& a = adapters[currentAdapter];
    // Steps through the list in a circle: with 5 modes, index 4 is followed by (4 + 1) % 5 = 0. A
    // mode that is not listed leads to the first one.
    for (int i = 0; i < a.modeCount; ++i)
        if (a.modes[i].width == mode.width && a.modes[i].height == mode.height && a.modes[i].Bits() == mode.Bits())
            return a.modes[(i + 1) % a.modeCount];
    return a.modes[0];
}

TVideoMode TRenderDevice::PrevVideoMode(const TVideoMode& mode) const {
    if (adapterCount == 0) return mode;
    const TAdapterInfo& a = adapters[currentAdapter];
    // Adding modeCount before the modulo avoids a negative index: with 5 modes, index 0 leads to
    // (0 + 5 - 1) % 5 = 4. A mode that is not listed leads to the last one.
    for (int i = 0; i < a.modeCount; ++i)
        if (a.modes[i].width == mode.width && a.modes[i].height == mode.height && a.modes[i].Bits() == mode.Bits())
            return a.modes[(i + a.modeCount - 1) % a.modeCount];
    return a.modes[a.modeCount - 1];
}

// Also run when there is no settings file, and it writes one at once. Brightness keeps its value,
// and if 800 x 600 in 32 bits is not offered, so does the mode.
void TRenderDevice::ResetVideoSettings() {
    Windowed = 0;
    if (MultiSampleSupported(0)) MultiSampleType = 0;
    if (adapterCount > 0 && adapters[currentAdapter].depthD24X8) DepthFormat = D3DFMT_D24X8;
    SetVideoMode(800, 600, 32, MultiSampleType);
    SaveVideoSettings();
}

void TRenderDevice::LoadVideoSettings() {
    FILE* f = std::fopen(kSettingsFile, "r");
    if (!f) {
        ResetVideoSettings();
        return;
    }
    LoadVideoSettings(f);
    // The overload leaves the file open, so it is closed here, where it was opened.
    std::fclose(f);
}

void TRenderDevice::LoadVideoSettings(FILE* f) {
    // Each setting is read from its own line, in a fixed order; keys are
    // not searched for.
    char line[kLineLimit + 1];
    auto next = [&]() -> const char* {
        // At the end of the file the empty text matches no key, so a short file leaves the
        // remaining settings as they are. A line too long for the buffer comes back in pieces,
        // each taking the turn of one setting.
        if (!std::fgets(line, sizeof(line), f)) return "";
        return line;
    };
    int fullScreen = 1;
    // A missing or unreadable entry means full screen. A number other than 0 or 1 leaves Windowed
    // unchanged further down.
    if (!ScanSetting(next(), "FullScreen=", 0, &fullScreen)) fullScreen = 1;
    int width = Width, height = Height, bits = BitCount, depth = 0, multi = MultiSampleType, bright = Brightness;
    // Each call uses up one line whether or not the key matches, so one extra line in the file
    // shifts the settings after it. Unmatched ones keep the current values they were preset with.
    ScanSetting(next(), "Width=", 10, &width);
    // The spelling of this key belongs to the file format: SaveVideoSettings writes it the same
    // way, and changing it in one place would stop the height from being read.
    ScanSetting(next(), "Heigth=", 10, &height);
    ScanSetting(next(), "BitCount=", 10, &bits);
    bool haveDepth = ScanSetting(next(), "ZBuffer_Depth=", 10, &depth);
    ScanSetting(next(), "MultiSampleType=", 10, &multi);
    ScanSetting(next(), "Brightness=", 0, &bright);
    if (fullScreen == 1) Windowed = 0;
    if (fullScreen == 0) Windowed = 1;
    if (haveDepth) {
        if (depth == 16) DepthFormat = D3DFMT_D16;
        if (depth == 24) DepthFormat = D3DFMT_D24X8;
        if (depth == 32) DepthFormat = D3DFMT_D32;
    }
    Brightness = bright;
    // Goes through SetVideoMode so that a size the adapter does not list, or an unsupported
    // multisample type, is ignored rather than stored.
    SetVideoMode(width, height, bits, multi);
}

void TRenderDevice::SaveVideoSettings() {
    FILE* f = std::fopen(kSettingsFile, "w");
    if (!f) return;
    int depth = DepthFormat == D3DFMT_D32 ? 32 : DepthFormat == D3DFMT_D24X8 ? 24 : 16;
    // These lines have to keep the order and the keys in which LoadVideoSettings reads them.
    std::fprintf(f, "FullScreen=%s\n", Windowed ? "0" : "1");
    std::fprintf(f, "Width=%i\n", Width);
    std::fprintf(f, "Heigth=%i\n", Height);
    std::fprintf(f, "BitCount=%i\n", BitCount);
    std::fprintf(f, "ZBuffer_Depth=%i\n", depth);
    std::fprintf(f, "MultiSampleType=%i\n", MultiSampleType);
    std::fprintf(f, "Brightness=%i\n", Brightness);
    std::fclose(f);
}

// ---- device life --------------------------------------------------------

void TRenderDevice::FillPresentParams(PlatformWindow* window) {
    // Starts from blank parameters, so nothing that UseSafeMode put in at an earlier failure lives
    // on.
    presentParams = GfxPresentParams();
    if (Windowed) {
        if (!KeepWindowGeometry) {
            window->SetPosition(0, 0);
            window->SetClientSize(800, 600);
        }
        window->Show(true);
        int w = 0, h = 0;
        // The back buffer follows the client area the window reports after being placed and shown,
        // whatever was asked for. A side of 0 is raised to 1.
        window->GetClientSize(w, h);
        presentParams.Windowed = true;
        presentParams.BackBufferWidth = uint32_t(std::max(w, 1));
        presentParams.BackBufferHeight = uint32_t(std::max(h, 1));
        // A 24-bit desktop format is replaced by a 16-bit one, and an unknown one by 32-bit.
        presentParams.BackBufferFormat = desktopMode.Format == D3DFMT_R8G8B8 ? D3DFMT_R5G6B5 : desktopMode.Format;
        if (presentParams.BackBufferFormat == D3DFMT_UNKNOWN) presentParams.BackBufferFormat = D3DFMT_X8R8G8B8;
    } else {
        presentParams.Windowed = false;
        presentParams.BackBufferWidth = uint32_t(std::max(Width, 1));
        presentParams.BackBufferHeight = uint32_t(std::max(Height, 1));
        presentParams.BackBufferFormat = BackBufferFormat;
    }
    const float scale = std::clamp(BackBufferScale, 0.25f, 1.0f);
    if (scale < 1.0f) {
        // Rounds to the nearest pixel: 1366 at scale 0.25 is 341.5 and becomes 342. The clamp
        // above limits the scale to 0.25 to 1, so the buffer is never enlarged.
        auto scaled = [scale](uint32_t n) { return std::max(1u, uint32_t(float(n) * scale + 0.5f)); };
        presentParams.BackBufferWidth = scaled(presentParams.BackBufferWidth);
        presentParams.BackBufferHeight = scaled(presentParams.BackBufferHeight);
    }
    presentParams.BackBufferCount = 1;
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    presentParams.FullScreen_RefreshRateInHz = 0;
    presentParams.WaitForVerticalBlank = WaitForVerticalBlank;
    presentParams.EnableAutoDepthStencil = true;
    D3DFORMAT bb = presentParams.BackBufferFormat;
    // D24S8 is preferred for its stencil bits; D16 is taken when it does not match the back buffer
    // format.
    presentParams.AutoDepthStencilFormat =
        d3d->CheckDepthStencilMatch(0, bb, bb, D3DFMT_D24S8) == D3D_OK ? D3DFMT_D24S8 : D3DFMT_D16;
    presentParams.MultiSampleType = uint32_t(MultiSampleType);
    if (d3d->CheckDeviceMultiSampleType(0, bb, presentParams.Windowed, uint32_t(MultiSampleType)) != D3D_OK)
        presentParams.MultiSampleType = 0;
    const GfxCaps& caps = adapters[currentAdapter].caps;
    // Vertex processing runs in hardware only if all three conditions hold. 0x200 is version 2.0,
    // packed as in SupportsVertexShader.
    bool hardware = caps.VertexShaderVersion >= 0x200 && (caps.DevCaps & D3DDEVCAPS_TLVERTEXSYSTEMMEMORY) &&
                    caps.MaxVertexBlendMatrices != 0;
    behaviour = hardware ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

// Lowers the parameters of the pending attempt to 640 x 480 in 16 bits without multisampling. The
// settings themselves are untouched, so the next FillPresentParams tries the chosen mode again.
void TRenderDevice::UseSafeMode() {
    g_Log.WriteLine("Cant create HAL D3D_Device, try use safe mode.");
    presentParams.MultiSampleType = 0;
    presentParams.AutoDepthStencilFormat = D3DFMT_D16;
    presentParams.BackBufferFormat = D3DFMT_R5G6B5;
    presentParams.BackBufferWidth = 640;
    presentParams.BackBufferHeight = 480;
    behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

int TRenderDevice::CreateDevice(PlatformWindow* window) {
    if (!d3d || !window || adapterCount == 0) return 2;
    // The previous device is given up before a new one is requested, so a failure does not bring
    // it back. The result is 0 on success and 2 on failure.
    device.reset();
    FillPresentParams(window);
    if (GfxFailed(d3d->CreateDevice(0, window, behaviour, presentParams, &device))) {
        UseSafeMode();
        if (GfxFailed(d3d->CreateDevice(0, window, behaviour, presentParams, &device))) {
            g_Log.WriteLine("Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    ApplyBrightness();
    BuildDebugBuffers();
    presentParity = false;
    return 0;
}

int TRenderDevice::ResetDevice(PlatformWindow* window) {
    if (!device || !window) return 2;
    // Direct3D refuses a reset while queries exist. Their slots stay marked as taken, so
    // RecreateQueries can fill them again under the same numbers.
    for (auto& q : queries) q.reset();
    presentParity = false;
    FillPresentParams(window);
    if (GfxFailed(device->Reset(presentParams))) {
        UseSafeMode();
        if (GfxFailed(device->Reset(presentParams))) {
            g_Log.WriteLine("Cant create any HAL D3D_Device!");
            return 2;
        }
    }
    // A reset puts the device's transforms back to identity.
    device->SetTransform(D3DTS_WORLD, world);
    device->SetTransform(D3DTS_VIEW, view);
    device->SetTransform(D3DTS_PROJECTION, projection);
    return 0;
}

void TRenderDevice::RecreateQueries() {
    if (!device) return;
    // To be called after a successful ResetDevice. Filling the same slots keeps the numbers that
    // callers hold valid; until then BeginQuery and EndQuery skip the empty slots.
    for (size_t i = 0; i < queries.size(); ++i)
        if (!queryFree[i]) queries[i] = device->CreateQuery();
}

void TRenderDevice::Release() {
    if (device) {
        GfxGammaRamp ramp;
        // Puts a plain linear ramp back while the device still exists: entry i is i x 256, so the
        // last one is 65280. Otherwise the brightness set here could stay on the display.
        for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 256);
        device->SetGammaRamp(ramp);
    }
    // Queries and buffers were made by the device and the device by d3d, so they go in the reverse
    // order.
    queries.clear();
    queryFree.clear();
    sphereBuffer.reset();
    zoneBuffer.reset();
    circleBuffer.reset();
    lineBuffer.reset();
    device.reset();
    d3d.reset();
}

GfxResult TRenderDevice::TestCooperativeLevel() { return device ? device->TestCooperativeLevel() : D3DERR_INVALIDCALL; }

GfxResult TRenderDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
    return device ? device->Clear(flags, argb, z, stencil) : D3DERR_INVALIDCALL;
}

GfxResult TRenderDevice::BeginScene() { return device ? device->BeginScene() : D3DERR_INVALIDCALL; }
GfxResult TRenderDevice::EndScene() { return device ? device->EndScene() : D3DERR_INVALIDCALL; }

GfxResult TRenderDevice::Present() {
    if (!device) return D3DERR_INVALIDCALL;
    // Remembers whether the number of presents is odd, for PresentIfPending.
    presentParity = !presentParity;
    return device->Present();
}

// Rounds the presents up to an even number: after three calls of Present it adds a fourth, after
// four it does nothing.
void TRenderDevice::PresentIfPending() {
    if (!device || !presentParity) return;
    device->Present();
    presentParity = false;
}

// ---- forwards -----------------------------------------------------------

void TRenderDevice::SetRenderState(D3DRENDERSTATETYPE s, uint32_t v) {
    if (device) device->SetRenderState(s, v);
}

uint32_t TRenderDevice::GetRenderState(D3DRENDERSTATETYPE s) const {
    // Without a device the answer is 0, which cannot be told from a state that really is 0.
    uint32_t v = 0;
    if (device) device->GetRenderState(s, &v);
    return v;
}

void TRenderDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE t, uint32_t v) {
    if (device) device->SetTextureStageState(stage, t, v);
}

void TRenderDevice::SetTextureTimesDiffuse(uint32_t stage) {
    SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

void TRenderDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE t, uint32_t v) {
    if (device) device->SetSamplerState(sampler, t, v);
}

uint32_t TRenderDevice::GetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE t) const {
    uint32_t v = 0;
    if (device) device->GetSamplerState(sampler, t, &v);
    return v;
}

void TRenderDevice::SetTexture(uint32_t stage, GfxTexture* texture) {
    if (device) device->SetTexture(stage, texture);
}

GfxResult TRenderDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t start, uint32_t count) {
    return device ? device->DrawPrimitive(type, start, count) : D3DERR_INVALIDCALL;
}

GfxResult TRenderDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                              uint32_t numVertices, uint32_t startIndex, uint32_t count) {
    return device ? device->DrawIndexedPrimitive(type, baseVertex, minIndex, numVertices, startIndex, count)
                  : D3DERR_INVALIDCALL;
}

void TRenderDevice::SetWorld(const Matrix& m) {
    world = m;
    // Vectors are rows, so world applies first and projection last. The three setters each rebuild
    // this product, so it never lags behind the matrix just set.
    worldViewProj = world * view * projection;
    if (device) device->SetTransform(D3DTS_WORLD, m);
}

void TRenderDevice::SetView(const Matrix& m) {
    view = m;
    // A view that cannot be inverted gives a default matrix instead of the inverse of an earlier
    // camera.
    if (!MatrixInverse(invView, m)) invView = Matrix();
    worldViewProj = world * view * projection;
    if (device) device->SetTransform(D3DTS_VIEW, m);
}

void TRenderDevice::SetProjection(const Matrix& m) {
    projection = m;
    worldViewProj = world * view * projection;
    if (device) device->SetTransform(D3DTS_PROJECTION, m);
}

GfxViewport TRenderDevice::GetViewport() const {
    GfxViewport vp;
    if (device) device->GetViewport(&vp);
    return vp;
}

void TRenderDevice::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
    // The depth range is set to 0 to 1 every time, replacing whatever range was active.
    if (device) device->SetViewport(GfxViewport{x, y, width, height, 0.0f, 1.0f});
}

uint16_t TRenderDevice::BrightnessRampEntry(int b, int i) {
    // Worked in 64 bits and cut to 16 at the end, so a wild value from the
    // settings file wraps like the original arithmetic instead of overflowing.
    int64_t value;
    if (b <= 100) {
        // Up to 100 the ramp is a straight line through 0. At 100 the factor is 256 and entry 255
        // is 65280; at 50 it is 156 and the same entry is 39780.
        value = (2 * int64_t(b) + 56) * i;
    } else {
        // Above 100 the bright end is fixed at 65355 and the dark end rises. For b = 200, k = 256
        // - 150 = 106, and entry 0 becomes 65355 - 255 x 106 = 38325.
        double k = std::trunc(256.0 - (double(b) - 100.0) * 1.5);
        value = 65355 - int64_t(255 - i) * int64_t(k);
    }
    return uint16_t(uint64_t(value) & 0xFFFF);
}

// Brightness is read only when this runs, so a changed value shows after the next call.
// CreateDevice makes one itself.
void TRenderDevice::ApplyBrightness() {
    if (!device) return;
    GfxGammaRamp ramp;
    device->GetGammaRamp(ramp);
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = BrightnessRampEntry(Brightness, i);
    device->SetGammaRamp(ramp);
}

uint32_t TRenderDevice::GetMaxTextureWidth() const {
    // The device's own limits win; before it exists the adapter table answers, and with neither
    // the default caps do.
    GfxCaps caps;
    if (device) device->GetDeviceCaps(&caps);
    else if (adapterCount > 0) caps = adapters[currentAdapter].caps;
    return caps.MaxTextureWidth;
}

bool TRenderDevice::CheckTextureFormat(D3DFORMAT adapterFormat, D3DFORMAT format) const {
    // Usage 0 asks about a plain texture. This needs d3d but no device, so it can be answered
    // before CreateDevice.
    return d3d && d3d->CheckDeviceFormat(0, adapterFormat, 0, format) == D3D_OK;
}

bool TRenderDevice::SupportsVertexShader(int major, int minor) const {
    if (adapterCount == 0) return false;
    // Major and minor share one number, so a plain comparison orders versions: 1.4 is 0x104 and
    // lies below 2.0, which is 0x200.
    return adapters[currentAdapter].caps.VertexShaderVersion >= uint32_t(major << 8 | minor);
}

bool TRenderDevice::SupportsPixelShader(int major, int minor) const {
    if (adapterCount == 0) return false;
    // Packed and compared in the same way as the vertex shader version.
    return adapters[currentAdapter].caps.PixelShaderVersion >= uint32_t(major << 8 | minor);
}

// ---- occlusion queries --------------------------------------------------

int TRenderDevice::CreateOcclusionQuery() {
    if (!device) return -1;
    std::unique_ptr<GfxQuery> q = device->CreateQuery();
    if (!q) return -1;
    // A freed slot is used again before the list grows. Existing queries do not move, so the
    // number returned stays valid until it is released or the whole device is.
    for (size_t i = 0; i < queries.size(); ++i)
        if (queryFree[i]) {
            queries[i] = std::move(q);
            queryFree[i] = false;
            return int(i);
        }
    queries.push_back(std::move(q));
    queryFree.push_back(false);
    return int(queries.size()) - 1;
}

void TRenderDevice::ReleaseOcclusionQuery(int i) {
    // Out-of-range numbers are ignored, so the -1 of a failed creation may be passed in directly,
    // as TOcclusionPairs::Create does with its probe.
    if (i < 0 || i >= int(queries.size())) return;
    queries[size_t(i)].reset();
    // The slot is marked free rather than erased, since erasing would shift the numbers of the
    // queries behind it.
    queryFree[size_t(i)] = true;
}

void TRenderDevice::BeginQuery(int i) {
    if (i >= 0 && i < int(queries.size()) && queries[size_t(i)]) queries[size_t(i)]->Issue(D3DISSUE_BEGIN);
}

void TRenderDevice::EndQuery(int i) {
    if (i >= 0 && i < int(queries.size()) && queries[size_t(i)]) queries[size_t(i)]->Issue(D3DISSUE_END);
}

uint32_t TRenderDevice::GetQueryResult(int i) {
    if (i < 0 || i >= int(queries.size()) || !queries[size_t(i)]) return 0;
    // Waits for the GPU, unlike TryGetQueryResult. A failure gives 0, the same as a shape of which
    // no pixel passed.
    uint32_t count = 0;
    return queries[size_t(i)]->WaitData(&count) == D3D_OK ? count : 0;
}

bool TRenderDevice::TryGetQueryResult(int i, uint32_t* count) {
    if (i < 0 || i >= int(queries.size()) || !queries[size_t(i)]) return false;
    uint32_t n = 0;
    // The flush sends the query on its way without waiting for it.
    if (queries[size_t(i)]->GetData(&n, D3DGETDATA_FLUSH) != D3D_OK) return false;
    // Written only on success, so the caller's value stands when the counts are not ready. A null
    // count just asks whether they are.
    if (count) *count = n;
    return true;
}

// ---- debug primitives ---------------------------------------------------

void TRenderDevice::BuildDebugBuffers() {
    uint32_t sphereBytes = kSphereVertices * sizeof(ColourVertex);
    sphereBuffer = device->CreateVertexBuffer(sphereBytes, kFvfPositionColour);
    zoneBuffer = device->CreateVertexBuffer(sphereBytes, kFvfPositionColour);
    circleBuffer = device->CreateVertexBuffer(kCircleSegments * 2 * sizeof(ColourVertex), kFvfPositionColour);
    lineBuffer = device->CreateVertexBuffer(2 * sizeof(ScreenColourVertex), kFvfScreenColour);
    void* p = nullptr;
    // A buffer that could not be made stays null, and the routines that fill or draw it then
    // return early.
    if (sphereBuffer && sphereBuffer->Lock(0, 0, &p) == D3D_OK) {
        // The sphere never changes, so it is written once here: band 0 spans -90 to -70 degrees of
        // latitude and band 8 spans 70 to 90. The zone and circle buffers are filled at each draw.
        for (int band = 0; band < kSphereBands; ++band)
            WriteBand(static_cast<ColourVertex*>(p) + band * kSphereSegments * 6, -90.0f + 20.0f * float(band),
                      -70.0f + 20.0f * float(band));
        sphereBuffer->Unlock();
    }
}

void TRenderDevice::FillZoneBuffer(float from, float to) {
    void* p = nullptr;
    if (!zoneBuffer || zoneBuffer->Lock(0, 0, &p) != D3D_OK) return;
    // Every band is written, those outside the zone flattened to no height, so the vertex count
    // stays the same. From 30 to 70, band 0 becomes 30 to 30, band 1 is 30 to 40, band 3 is 60 to
    // 70 and the later ones 70 to 70. from must not be greater than to, as std::clamp requires.
    for (int band = 0; band < kSphereBands; ++band) {
        // Degrees from the south pole.
        float a = std::clamp(20.0f * float(band), from, to), b = std::clamp(20.0f * float(band + 1), from, to);
        WriteBand(static_cast<ColourVertex*>(p) + band * kSphereSegments * 6, a - 90.0f, b - 90.0f);
    }
    zoneBuffer->Unlock();
}

void TRenderDevice::DrawDebugTriangles(GfxBuffer* buffer, const Matrix& worldMatrix, uint32_t colour) {
    if (!device || !buffer) return;
    // SetWorld is used rather than the device call so that the combined matrix follows too; the
    // copy brings both back at the end.
    Matrix saved = world;
    SetWorld(worldMatrix);
    // The colour travels as the texture factor and is multiplied by the grey shade of the
    // vertices, so one buffer serves all colours. The vertices' alpha is full, which leaves the
    // opacity to the alpha of colour.
    device->SetRenderState(D3DRS_TEXTUREFACTOR, colour);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(kFvfPositionColour);
    device->SetStreamSource(0, buffer, 0, sizeof(ColourVertex));
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kSphereVertices / 3);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // The states go to fixed values, not to those found on entry: blending off, with source alpha
    // and one as factors. A caller that needs others has to set them again.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    SetWorld(saved);
}

void TRenderDevice::DrawSphere(float x, float y, float z, float radius, uint32_t colour) {
    Matrix m = MatrixScaling(radius, radius, radius);
    // The last row holds the translation, so the unit sphere is scaled first and then moved to its
    // centre.
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    DrawDebugTriangles(sphereBuffer.get(), m, colour);
}

void TRenderDevice::DrawSphereZone(float x, float y, float z, float from, float to, const Matrix& matrix,
                                   uint32_t colour) {
    // All zones share one buffer, so it has to be filled right before its draw. The position
    // replaces any translation in matrix; rotation and size come from its other rows.
    FillZoneBuffer(from, to);
    Matrix m = matrix;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    DrawDebugTriangles(zoneBuffer.get(), m, colour);
}

void TRenderDevice::DrawCircle(float x, float y, float z, float r, int plane, uint32_t nearColour,
                               uint32_t farColour, bool highlight) {
    if (!device || !circleBuffer) return;
    Vec3 centre{x, y, z};
    // The two axes that span the circle: Y and Z for plane 0, X and Y for plane 2, X and Z for
    // other values.
    Vec3 axisA = plane == 0 ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 axisB = plane == 2 ? Vec3{0, 1, 0} : Vec3{0, 0, 1};
    auto point = [&](int k) {
        // Steps of 10 degrees, starting at 45 degrees between the axes: k = 0 gives 0.7r along
        // both. The distance from the centre is r x sqrt(0.98), about 0.99r, and point 36 falls on
        // point 0 again, which closes the ring.
        float t = float(k) * 10.0f * kDegToRad;
        return centre + axisA * (r * 0.7f * (std::cos(t) + std::sin(t))) +
               axisB * (r * 0.7f * (std::cos(t) - std::sin(t)));
    };
    float centreDepth = Vec3TransformCoord(centre, view).z;
    void* p = nullptr;
    if (circleBuffer->Lock(0, 0, &p) != D3D_OK) return;
    auto* v = static_cast<ColourVertex*>(p);
    for (int k = 0; k < kCircleSegments; ++k) {
        Vec3 a = point(k), b = point(k + 1);
        // Depth is compared in view space, where a smaller z is closer to the eye. One closer end
        // is enough for the segment to count as near; without highlight all segments get
        // farColour.
        bool nearer = Vec3TransformCoord(a, view).z < centreDepth || Vec3TransformCoord(b, view).z < centreDepth;
        uint32_t c = highlight && nearer ? nearColour : farColour;
        v[k * 2] = {a.x, a.y, a.z, c};
        v[k * 2 + 1] = {b.x, b.y, b.z, c};
    }
    circleBuffer->Unlock();
    Matrix saved = world;
    // The points are already world positions, so the current world matrix must not move them
    // again.
    SetWorld(Matrix());
    device->SetRenderState(D3DRS_LIGHTING, 0);
    // Lets the circle show through whatever lies in front of it. The usual comparison returns
    // after the draw, while lighting stays off and texture stage 0 stays empty.
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(kFvfPositionColour);
    device->SetStreamSource(0, circleBuffer.get(), 0, sizeof(ColourVertex));
    device->DrawPrimitive(D3DPT_LINELIST, 0, kCircleSegments);
    device->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    SetWorld(saved);
}

void TRenderDevice::DrawScreenLine(float x0, float y0, float x1, float y1, uint32_t colour) {
    if (!device || !lineBuffer) return;
    GfxViewport vp = GetViewport();
    void* p = nullptr;
    if (lineBuffer->Lock(0, 0, &p) != D3D_OK) return;
    auto* v = static_cast<ScreenColourVertex*>(p);
    // The ends are fractions of the viewport: with X = 100 and a width of 800, x0 = 0.5 lands on
    // pixel 500. The vertices are already in screen space, so no matrix has to be saved or set.
    v[0] = {float(vp.X) + float(vp.Width) * x0, float(vp.Y) + float(vp.Height) * y0, 0.99f, 0.5f, colour};
    v[1] = {float(vp.X) + float(vp.Width) * x1, float(vp.Y) + float(vp.Height) * y1, 0.99f, 0.5f, colour};
    lineBuffer->Unlock();
    device->SetTexture(0, nullptr);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    device->SetFVF(kFvfScreenColour);
    device->SetStreamSource(0, lineBuffer.get(), 0, sizeof(ScreenColourVertex));
    device->DrawPrimitive(D3DPT_LINELIST, 0, 1);
}
