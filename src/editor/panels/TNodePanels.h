// The panels of the node and modifier types, by type name (TNodePanel.h).
// The scene editing owns one table filled with every built-in panel.
#pragma once

#include <memory>
#include <vector>

#include "editor/panels/TNodePanel.h"

class TNodePanels {
public:
    // Every built-in type's panel (BuiltinPanels.cpp).
    TNodePanels();
    // An empty table (tests add their own).
    struct Empty {};
    explicit TNodePanels(Empty) {}

    // A second panel for a type name replaces the first.
    void Add(std::unique_ptr<TNodePanel> panel);
    // Null when the type has no panel of its own.
    TNodePanel* Find(const char* typeName) const;
    // The panel of the selected modifier, or else of the node's type.
    TNodePanel* For(TNode* node, TNode_GFX* gfx) const;

private:
    std::vector<std::unique_ptr<TNodePanel>> panels;
};

// Adds every built-in panel; one line per group of types.
void AddBuiltinPanels(TNodePanels& table);
