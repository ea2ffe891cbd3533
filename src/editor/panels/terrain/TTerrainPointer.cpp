/*
 * Turns the pointer position into a world ray and a grid vertex, and decides which button presses
 * the terrain panels may use.
 */
#include "editor/panels/terrain/TTerrainPointer.h"

#include "editor/TFlyCamera.h"
#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TTerrainSculpt.h"
#include "platform/InputKeys.h"
#include "scene/TScene.h"

void TTerrainPointer::Ray(TPanelContext& ctx, const TPanelMouse& mouse, Vec3& origin, Vec3& direction) {
    Matrix invView;
    // A view matrix that cannot be inverted is replaced by a default Matrix, so the ray is still
    // computed from defined values.
    if (!MatrixInverse(invView, ctx.camera.View())) invView = Matrix();
    TTerrainSculpt::PointerRay(mouse.nx, mouse.ny, g_Device.GetProjection(), invView, origin, direction);
}

bool TTerrainPointer::VertexUnder(TPanelContext& ctx, const TNode_Terra& terra, const TPanelMouse& mouse, int& col,
                                  int& row) {
    Vec3 origin, direction;
    Ray(ctx, mouse, origin, direction);
    return TTerrainSculpt::PickVertex(terra.grid, terra.world, origin, direction, col, row);
}

bool TTerrainPointer::LeftPressed(bool& leftWas, bool& down) {
    down = g_Input.IsMouseButtonDown(0);
    const bool pressed = down && !leftWas;
    // Each call overwrites the old state, so a second call with the same leftWas during one press
    // reports no new press.
    leftWas = down;
    return pressed;
}

bool TTerrainPointer::ViewTakesPress(TPanelContext& ctx, const TPanelMouse& mouse) {
    return !mouse.overGui && !ctx.scene.manipulator.IsEngaged() && !g_Input.IsKeyDown(DIK_LCONTROL);
}
