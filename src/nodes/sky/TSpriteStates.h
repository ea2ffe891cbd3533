// The device states the sky's sprites draw with (sun corona and flares,
// billboards, the fade's screen passes): the fixed stage, unlit, texture
// times vertex colour in colour and alpha, no depth writes, blending on,
// the identity world. Set for the lifetime of the object; what it changed
// among the render states and the world goes back as it was found, so a
// sprite never leaves its blending to whatever draws next.
// Depends on the render device and the shader cache.
#pragma once

#include <cstdint>

#include "platform/Math3D.h"

class TSpriteStates {
public:
    // depthTest: world-space sprites hide behind nearer geometry; screen
    // passes and the sky draw over everything.
    explicit TSpriteStates(bool depthTest);
    ~TSpriteStates();
    TSpriteStates(const TSpriteStates&) = delete;
    TSpriteStates& operator=(const TSpriteStates&) = delete;

    // Additive blending (source one, destination one), the glow of the
    // sun's sprites and of billboards. Added light covers nothing, so the
    // target's alpha (how much of a water reflection is covered) is not
    // written.
    static void Additive();
    // A 0..1 value as a colour channel: trunc(v x 255), clamped, 0 for
    // not-a-number.
    static uint32_t Byte(float v);

private:
    uint32_t zEnable, zWrite, blend, srcBlend, destBlend, lighting, colourWrite;
    Matrix world;
};
