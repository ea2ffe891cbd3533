/*
 * Sets up blended sprite drawing for the length of a scope: the constructor records the device
 * states and world matrix before changing them, and the destructor puts them back. Blend factors
 * are left to the caller, directly or through Additive, and must be set while the object lives.
 * The shaders and texture stage set here are not recorded.
 */
#include "nodes/sky/TSpriteStates.h"

#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"

TSpriteStates::TSpriteStates(bool depthTest)
    : zEnable(g_Device.GetRenderState(D3DRS_ZENABLE)),
      zWrite(g_Device.GetRenderState(D3DRS_ZWRITEENABLE)),
      blend(g_Device.GetRenderState(D3DRS_ALPHABLENDENABLE)),
      srcBlend(g_Device.GetRenderState(D3DRS_SRCBLEND)),
      destBlend(g_Device.GetRenderState(D3DRS_DESTBLEND)),
      lighting(g_Device.GetRenderState(D3DRS_LIGHTING)),
      colourWrite(g_Device.GetRenderState(D3DRS_COLORWRITEENABLE)),
      world(g_Device.GetWorld()) {
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Device.SetWorld(Matrix());
    g_Device.SetRenderState(D3DRS_LIGHTING, 0);
    g_Device.SetTextureTimesDiffuse(0);
    g_Device.SetRenderState(D3DRS_ZENABLE, depthTest ? 1 : 0);
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, 0);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
}

TSpriteStates::~TSpriteStates() {
    g_Device.SetRenderState(D3DRS_ZENABLE, zEnable);
    g_Device.SetRenderState(D3DRS_ZWRITEENABLE, zWrite);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, blend);
    g_Device.SetRenderState(D3DRS_SRCBLEND, srcBlend);
    g_Device.SetRenderState(D3DRS_DESTBLEND, destBlend);
    g_Device.SetRenderState(D3DRS_LIGHTING, lighting);
    g_Device.SetRenderState(D3DRS_COLORWRITEENABLE, colourWrite);
    g_Device.SetWorld(world);
}

// Alpha has no weight here, so brightness must be in the colour itself. The mask stops alpha
// writes and leaves colour channels already off as they were.
void TSpriteStates::Additive() {
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_COLORWRITEENABLE, g_Device.GetRenderState(D3DRS_COLORWRITEENABLE) & 0x7u);
}

// Not-a-number gives 0 through the negated test. Fractions are cut, not rounded: 0.5 gives 127.
uint32_t TSpriteStates::Byte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint32_t>(v * 255);
}
