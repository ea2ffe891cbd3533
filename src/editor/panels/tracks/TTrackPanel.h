// The panel of an object track ("IDD_Track"): add and delete key points,
// the loop, and the speed of the selected key; in the view the points are
// picked with a left click and moved with the manipulator. Keys: P adds a
// key point at the camera eye, Y deletes the selected one, T switches the
// loop.
// Depends on the GUI manager, the track node and the fly camera.
#pragma once

#include "editor/panels/TNodePanel.h"
#include "editor/panels/tracks/TPathPanelInput.h"
#include "editor/panels/tracks/TTypedNumber.h"

class TNode_Track;

class TTrackPanel : public TNodePanel {
public:
    // Highest speed a key takes (world units a tenth of a second); the
    // lowest is the 0.01 the motion is held to.
    static constexpr float kMaxSpeed = 1e6f;

    const char* TypeName() const override { return "Track"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void EditorUpdate(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override;

private:
    // The selected key's values into the boxes (or "0" for a handle).
    void WriteValues(TNode_Track& t);
    void ReadValues(TNode_Track& t);

    TTypedNumber speed{"IDTRK_ESP"};
    TPathPanelInput input;
    int shownPoint = -2;  // the selection the boxes show
};
