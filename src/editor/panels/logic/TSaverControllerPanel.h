// The SaverController's panel "IDD_SaverController": shown and hidden
// only; the controller has nothing to set.
#pragma once

#include "editor/panels/TNodePanel.h"

class TSaverControllerPanel : public TNodePanel {
public:
    const char* TypeName() const override { return "SaverController"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
};
