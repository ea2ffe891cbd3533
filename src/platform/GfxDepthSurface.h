// A depth (and stencil) surface that can be paired with any colour target.
// Created and owned by whoever asked GfxDevice for it.
// Depends on the device's GL state cache (platform-internal).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/GfxTypes.h"

class GfxDevice;

class GfxDepthSurface {
public:
    ~GfxDepthSurface();
    GfxDepthSurface(const GfxDepthSurface&) = delete;
    GfxDepthSurface& operator=(const GfxDepthSurface&) = delete;
    uint32_t Width() const { return width; }
    uint32_t Height() const { return height; }
    D3DFORMAT Format() const { return format; }
    unsigned GlName() const { return name; }
    uint64_t Serial() const { return serial; }  // never shared with a later surface
    bool HasStencil() const { return format == D3DFMT_D24S8; }

private:
    friend class GfxDevice;
    GfxDepthSurface() = default;
    bool Create(GfxDevice* device, std::shared_ptr<bool> alive, uint32_t w, uint32_t h, D3DFORMAT format,
                uint32_t samples);
    GfxDevice* device = nullptr;  // told when the surface goes
    std::shared_ptr<bool> contextAlive;
    uint32_t width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    unsigned name = 0;
    uint64_t serial = 0;
};

// A colour surface: the back buffer, or one level (and face) of a texture.
// Plain value; the texture must outlive it.
class GfxTexture;
struct GfxSurface {
    GfxTexture* texture = nullptr;  // none: the back buffer
    uint32_t level = 0;
    uint32_t face = 0;
    bool operator==(const GfxSurface& o) const {
        return texture == o.texture && level == o.level && face == o.face;
    }
};
