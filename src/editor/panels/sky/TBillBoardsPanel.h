// The panel of the BillBoards ("IDD_BillBoards") and their editing in the
// view: the texture (button and picture), adding, deleting and stepping
// through the billboards, the selected one's size and power in edit boxes
// (and "Apply" to give them to all), the overall brightness at the start
// of play (slider), and picking a billboard with a left click in the view.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TNode_BillBoards;

class TBillBoardsPanel : public TNodePanel {
public:
    // The largest size or power the boxes take.
    static constexpr float kMaxValue = 1.0e6f;

    const char* TypeName() const override { return "BillBoards"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override;

private:
    // The selected billboard's size and power into the boxes (and the
    // selection line); what they show is remembered, so only a change the
    // user typed goes back into the billboard.
    void ShowSelection(TNode_BillBoards& b);
    std::string shownSize, shownPower;
    bool leftWasDown = false;
};
