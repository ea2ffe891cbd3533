// video.ini reader: any bytes as the settings file of a device whose
// adapter lists the usual modes. The settings must stay on a listed mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/render/TRenderDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TRenderDevice* device = [] {
        auto* d = new TRenderDevice();
        TAdapterDesc a;
        for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
            for (uint32_t w : {640u, 800u, 1024u}) a.modes.push_back({w, w * 3 / 4, 60, f});
        d->SetAdapterListForTest({a});
        if (d->CreateDirect3D() != D3D_OK) std::abort();
        return d;
    }();
    if (size == 0) return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (!f) return 0;
    device->LoadVideoSettings(f);
    std::fclose(f);
    if (device->Width != 640 && device->Width != 800 && device->Width != 1024) std::abort();
    if (device->Height * 4 != device->Width * 3) std::abort();
    for (int i = 0; i < 256; ++i) (void)TRenderDevice::BrightnessRampEntry(device->Brightness, i);
    return 0;
}
