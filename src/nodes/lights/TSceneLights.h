// What lit drawing reads of the scene's lights, gathered from the node type
// index: the first ambient light's colour, and the colours and directions
// of the first kMaxDirectionLights direction lights in index order (the
// rest of the arrays zero). The effects take them as "Ambient",
// "DirColor" and "Dir".
// Depends on the type index and the light node types.
#pragma once

#include "platform/Math3D.h"

struct TShaderRef;

class TSceneLights {
public:
    static constexpr int kMaxDirectionLights = 4;

    // ambientFallback stands in when the scene has no ambient light.
    static TSceneLights Gather(const Vec4& ambientFallback);
    // Sets "Ambient", "DirColor" and "Dir" on the effect.
    void SetOn(const TShaderRef& effect) const;

    Vec4 ambient;                            // (R, G, B, 1) of the first ambient light
    Vec4 dirColour[kMaxDirectionLights];     // (R, G, B, 0)
    Vec4 direction[kMaxDirectionLights];     // (x, y, z, 0), where the light travels
    int directionCount = 0;
    bool hasAmbient = false;
};
