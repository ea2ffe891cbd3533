// "Track" names both a node type (the path) and a modifier type (what
// travels along a path); the panel table holds one panel a name, so this
// one hands each call to the path's panel or, for a selected modifier, to
// the modifier's.
// Depends on the two panels.
#pragma once

#include "editor/panels/tracks/TGFXTrackPanel.h"
#include "editor/panels/tracks/TTrackPanel.h"

class TTrackTypePanel : public TNodePanel {
public:
    const char* TypeName() const override { return "Track"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override {
        For(gfx).ShowPanel(ctx, node, gfx, on);
    }
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override {
        For(gfx).RefreshPanel(ctx, node, gfx);
    }
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override {
        For(gfx).OnPanelEvent(ctx, node, gfx);
    }
    void EditorUpdate(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override {
        For(gfx).EditorUpdate(ctx, node, gfx);
    }
    void OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) override {
        For(gfx).OnMouse(ctx, node, gfx, mouse);
    }
    void RenderEditor(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override {
        For(gfx).RenderEditor(ctx, node, gfx);
    }

private:
    TNodePanel& For(TNode_GFX* gfx) { return gfx ? static_cast<TNodePanel&>(modifier) : path; }
    TTrackPanel path;
    TGFXTrackPanel modifier;
};
