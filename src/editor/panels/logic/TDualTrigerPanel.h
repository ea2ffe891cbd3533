// The DualTriger's panel "IDD_DualTriger": the target list, the selected
// target's name (read back into it every frame), the "send both" toggle,
// Add and Delete. The two commands and the delays are the type's values,
// edited in the value rollouts the editor builds into the same dialog.
// Depends on the trigger node and the shared panel controls.
#pragma once

#include "editor/panels/TNodePanel.h"

class TNode_DualTriger;

class TDualTrigerPanel : public TNodePanel {
public:
    const char* TypeName() const override { return "DualTriger"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

private:
    static void RefreshTargetList(TNode_DualTriger& t);
};
