/*
 * Turns raw mouse and keyboard state into the presses and keys the path panels act on; Reset
 * primes the button state that PickPress compares with on its next call.
 */
#include "editor/panels/tracks/TPathPanelInput.h"

#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"
#include "platform/InputKeys.h"
#include "scene/TScene.h"

namespace {
bool ControlHeld() { return g_Input.IsKeyDown(DIK_LCONTROL) || g_Input.IsKeyDown(DIK_RCONTROL); }
}  // namespace

void TPathPanelInput::Reset() { leftWasDown = g_Input.IsMouseButtonDown(0); }

bool TPathPanelInput::PickPress(TPanelContext& ctx, const TPanelMouse& mouse) {
    const bool left = g_Input.IsMouseButtonDown(0);
    const bool pressed = left && !leftWasDown;
    // Stored before the refusals, so a press begun over the GUI is not taken as fresh once the
    // held cursor leaves it.
    leftWasDown = left;
    return pressed && !mouse.overGui && !ControlHeld() && !ctx.scene.manipulator.IsEngaged();
}

bool TPathPanelInput::Key(int key) { return !ControlHeld() && g_Input.WasKeyPressed(key); }

Matrix TPathPanelInput::ViewProjection() { return g_Device.GetView() * g_Device.GetProjection(); }
