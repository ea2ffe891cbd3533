// The Sound node's panel "IDD_Sound": the sample file, the 3-D and loop
// toggles, the two fall-off distances (read back every frame) and the
// volume slider.
// Depends on the sound node, the sound manager and the panel controls.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TSoundPanel : public TNodePanel {
public:
    // The farthest fall-off a panel gives a sound, in scene units.
    static constexpr float kMaxDistance = 1000000;

    const char* TypeName() const override { return "Sound"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    // The distance boxes' texts as last written or read: a box is read
    // back only once its text changed, so showing a distance rounded to
    // three decimals never rounds the node's own.
    std::string shownDistance, shownFallDistance;
};
