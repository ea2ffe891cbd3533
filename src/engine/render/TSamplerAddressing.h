// A sampler's texture addressing for the lifetime of the object: set in U
// and V on construction, put back as it was found on destruction, so a
// draw that needs clamping or wrapping on one stage leaves the next draw
// the addressing the frame set up.
// Depends on the render device (g_Device).
#pragma once

#include <cstdint>

class TSamplerAddressing {
public:
    TSamplerAddressing(uint32_t sampler, uint32_t address);
    ~TSamplerAddressing();
    TSamplerAddressing(const TSamplerAddressing&) = delete;
    TSamplerAddressing& operator=(const TSamplerAddressing&) = delete;

private:
    uint32_t sampler, addressU, addressV;
};
