/*
 * Finds the panel for the current selection by type name. The constructor fills the table, Add
 * takes ownership of each panel, and For asks the modifier or node for its type's name and looks
 * that up with Find.
 */
#include "editor/panels/TNodePanels.h"

#include <cstring>

#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

TNodePanels::TNodePanels() { AddBuiltinPanels(*this); }

void TNodePanels::Add(std::unique_ptr<TNodePanel> panel) {
    if (!panel) return;
    for (auto& p : panels)
        if (std::strcmp(p->TypeName(), panel->TypeName()) == 0) {
            p = std::move(panel);
            return;
        }
    panels.push_back(std::move(panel));
}

TNodePanel* TNodePanels::Find(const char* typeName) const {
    if (!typeName) return nullptr;
    for (const auto& p : panels)
        if (std::strcmp(p->TypeName(), typeName) == 0) return p.get();
    return nullptr;
}

TNodePanel* TNodePanels::For(TNode* node, TNode_GFX* gfx) const {
    // A selected modifier decides alone: if its type has no panel the result is null, not the
    // node's panel.
    if (gfx) {
        TNode_GFX_Desc* d = gfx->GetDesc();
        return d ? Find(d->GetTypeName()) : nullptr;
    }
    TNode_Desc* d = node ? node->GetDesc() : nullptr;
    return d ? Find(d->GetTypeName()) : nullptr;
}
