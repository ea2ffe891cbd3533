// Where the pointer meets a terrain in the 3-D view, and what the terrain
// types' panels ask of the mouse: a fresh press of the left button in the
// view with nothing else taking it (no dialog under the pointer, the
// manipulator idle, no Ctrl for picking).
// Depends on the render device (projection), the fly camera, the input
// devices and the terrain's sculpting helpers.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "platform/Math3D.h"

class TNode_Terra;

class TTerrainPointer {
public:
    // The grid vertex under the pointer (the brush centre: the first corner
    // of the cell the ray meets nearest); false when the ray misses.
    static bool VertexUnder(TPanelContext& ctx, const TNode_Terra& terra, const TPanelMouse& mouse, int& col,
                            int& row);
    // The pointer's ray in world space.
    static void Ray(TPanelContext& ctx, const TPanelMouse& mouse, Vec3& origin, Vec3& direction);
    // Whether the left button is down, and whether it went down this call
    // (leftWas keeps the last state; the caller owns it).
    static bool LeftPressed(bool& leftWas, bool& down);
    // A press that belongs to the view: not over the GUI, the manipulator
    // not engaged and no Ctrl held.
    static bool ViewTakesPress(TPanelContext& ctx, const TPanelMouse& mouse);
};
