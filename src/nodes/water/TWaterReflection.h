// The mirrored view a water surface shows: every node that carries the
// "Reflection" modifier drawn into a 512 x 512 target with the view
// reflected in the plane y = 0 and clipped at the water, so nothing under
// the surface shows in the mirror. Each water node owns one.
// Depends on the render device (g_Device), the texture and shader caches,
// the node type index and the scene manager's single-node drawing.
#pragma once

#include <cstdint>

#include "engine/render/TTextureManager.h"
#include "platform/Math3D.h"

class TNode;

class TWaterReflection {
public:
    static constexpr int kSize = 512;
    static constexpr const char* kIndexName = "ReflectedGeometry";

    // The colour target and the depth surface; nothing without a device.
    void Create(bool reuseDepth);
    // clearColour fills what no reflected node covers; the clip plane
    // passes through (0, planeY, 0). reflectionPassFlag also tells the
    // shader cache to cull every effect pass clockwise.
    void Render(uint32_t clearColour, float planeY, bool reflectionPassFlag);

    // The plane handed to shader-drawn nodes: P in the clip space of the
    // mirrored view and the projection.
    static Plane ClipSpacePlane(const Plane& p, const Matrix& mirroredView, const Matrix& projection);
    // Whether the node draws through programs, whose clip planes are given
    // in clip space (models, terrain, a model emitter's copies), rather
    // than on the fixed stage, which takes world planes.
    static bool DrawsWithPrograms(TNode* node);
    // The view seen in the mirror of the plane y = 0.
    static Matrix MirroredView(const Matrix& view);

    TTextureRef colour, depth;
    int lastDrawn = 0;  // reflected nodes drawn by the last Render
};
