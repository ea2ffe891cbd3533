/*
 * Scoped guard over g_Device's sampler states: the initialisers read both old modes before the
 * body overwrites them, and nested guards on one sampler unwind in reverse order.
 */
#include "engine/render/TSamplerAddressing.h"

#include "engine/render/TRenderDevice.h"

TSamplerAddressing::TSamplerAddressing(uint32_t s, uint32_t address)
    : sampler(s),
      addressU(g_Device.GetSamplerState(s, D3DSAMP_ADDRESSU)),
      addressV(g_Device.GetSamplerState(s, D3DSAMP_ADDRESSV)) {
    g_Device.SetSamplerState(sampler, D3DSAMP_ADDRESSU, address);
    g_Device.SetSamplerState(sampler, D3DSAMP_ADDRESSV, address);
}

TSamplerAddressing::~TSamplerAddressing() {
    g_Device.SetSamplerState(sampler, D3DSAMP_ADDRESSU, addressU);
    g_Device.SetSamplerState(sampler, D3DSAMP_ADDRESSV, addressV);
}
