// The sun's panel "IDD_Sun": shown and hidden only; the sun is placed and
// turned with the manipulator.
#pragma once

#include "editor/panels/TNodePanel.h"

class TSunPanel : public TNodePanel {
public:
    const char* TypeName() const override { return "Sun"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
};
