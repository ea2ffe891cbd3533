// The editor input both path panels read: a fresh left press in the view
// that no one else takes (not over the GUI, no Control key, which picks
// nodes, and the manipulator idle), and editor keys pressed without a
// Control key (Ctrl+P, Ctrl+E, Ctrl+O belong to the scene editing).
// Depends on the input devices, the render device and the scene manager.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "platform/Math3D.h"

class TPathPanelInput {
public:
    // Forgets the button: a press that selected the node is not a pick.
    void Reset();
    // True in the frame of a left press that is the path's to pick with.
    bool PickPress(TPanelContext& ctx, const TPanelMouse& mouse);
    // The key (DirectInput code) pressed this frame without a Control key.
    static bool Key(int key);
    // View x projection as the device has them.
    static Matrix ViewProjection();

private:
    bool leftWasDown = true;
};
