// An occlusion query: counts the samples that pass the depth test between
// Issue(D3DISSUE_BEGIN) and Issue(D3DISSUE_END). Created and owned by
// whoever asked GfxDevice for it.
// Depends on GfxTypes.h.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/GfxTypes.h"

class GfxDevice;

class GfxQuery {
public:
    ~GfxQuery();
    GfxQuery(const GfxQuery&) = delete;
    GfxQuery& operator=(const GfxQuery&) = delete;

    GfxResult Issue(uint32_t flags);
    // D3D_OK with the count, S_FALSE while the answer is not ready; never waits.
    GfxResult GetData(uint32_t* visiblePixels, uint32_t flags);
    // The count, waiting inside the driver until the GPU has it (no polling
    // loop); for tools and tests, never for a frame.
    GfxResult WaitData(uint32_t* visiblePixels);

private:
    friend class GfxDevice;
    GfxQuery() = default;
    GfxDevice* device = nullptr;
    std::shared_ptr<bool> contextAlive;
    unsigned name = 0;
    bool issued = false, active = false;
};
