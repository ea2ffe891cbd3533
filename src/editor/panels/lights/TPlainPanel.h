// The panel of a type that has nothing to set ("IDD_PPLight" of the
// lighting modifier, "IDD_Reflection"): a caption that says what the type
// does, shown and hidden with it.
// Depends on the GUI manager.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"

class TPlainPanel : public TNodePanel {
public:
    TPlainPanel(const char* typeName, const char* dialog) : typeName(typeName), dialog(dialog) {}
    const char* TypeName() const override { return typeName.c_str(); }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;

private:
    std::string typeName, dialog;
};
