// The panel of the Track modifier ("IDD_GFXTrack"): the track its owner
// travels along, chosen from the scene's tracks; the node activated at the
// end of each run; a turn added to the direction of travel; and a test run
// in the editor, after which the owner is back where it was.
// Depends on the GUI manager, the Track modifier and the type index.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TNode_GFX_Track;

class TGFXTrackPanel : public TNodePanel {
public:
    // The slider runs 0..100 over a full turn.
    static constexpr int kRotateRange = 100;
    static constexpr float kDegreesPerStep = 3.6f;

    const char* TypeName() const override { return "Track"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // The names the track list shows: every "Track" node, in type-index order.
    static void FillTrackList(const char* selectedName);

private:
    void ShowRotate(TNode_GFX_Track& g);
    std::string shownTriger;  // the text the trigger box was given
};
