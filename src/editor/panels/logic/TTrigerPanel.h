// The Triger's panel "IDD_Triger": the delay before sending, the list of
// command records (by target name) and the fields of the selected record,
// which are read back into it every frame; Add and Delete edit the list.
// Depends on the trigger node and the shared panel controls.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TNode_Triger;

class TTrigerPanel : public TNodePanel {
public:
    // The longest wait a panel gives a trigger, in seconds (a day).
    static constexpr float kMaxDelay = 86400;

    const char* TypeName() const override { return "Triger"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    // The delay box's text as last written or read: read back only once it
    // changed, so showing the delay to three decimals never rounds it.
    std::string shownDelay;

    static void RefreshCommandList(TNode_Triger& t);
    static void FillFields(TNode_Triger& t);
};
