// What a node type or a modifier type shows in the node editor panel
// "IDD_NODEED" and does in the 3-D view while its node is selected. The
// node types live below the GUI, so their panels live here: one panel
// object per type name, registered in TNodePanels, which the scene editing
// calls beside the node's own (GUI-free) editor operations of the same
// names. A panel keeps no node: every call names the node it works on (and
// the modifier, for a modifier type's panel), so a deleted node leaves
// nothing behind.
// Depends on the scene editing (for the scene, the fly camera and the
// editor's messages) and on nothing of the GUI in this header.
#pragma once

class TNode;
class TNode_GFX;
class TScene;
class TFlyCamera;
class TSceneEditing;

// What the editor lends a panel for one call.
struct TPanelContext {
    TScene& scene;
    TFlyCamera& camera;
    TSceneEditing& editing;
};

// The mouse as the scene editing hands it on: the cursor in screen
// fractions (nx, ny) and back-buffer pixels (px, py), the back buffer's
// size, and the scene's mouse factor.
struct TPanelMouse {
    float nx = 0, ny = 0, px = 0, py = 0, width = 0, height = 0, factor = 1;
    // Whether the cursor is over the GUI (or a dialog holds the input):
    // the view's picks and strokes wait then.
    bool overGui = false;
};

// The node is the selected node; gfx is the selected modifier of a
// modifier type's panel (null for a node type's panel).
class TNodePanel {
public:
    virtual ~TNodePanel() = default;
    // The type name the panel belongs to ("Model", "Attach"...).
    virtual const char* TypeName() const = 0;
    // Shows (filled from the node) or hides the type's dialog.
    virtual void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) = 0;
    // Each frame while selected: what the node changed by itself.
    virtual void RefreshPanel(TPanelContext&, TNode&, TNode_GFX*) {}
    // Each frame while selected: the type's controls' commands.
    virtual void OnPanelEvent(TPanelContext&, TNode&, TNode_GFX*) {}
    // Each frame while selected and editing: the type's editor keys.
    virtual void EditorUpdate(TPanelContext&, TNode&, TNode_GFX*) {}
    // Each frame while selected and editing, after the manipulator.
    virtual void OnMouse(TPanelContext&, TNode&, TNode_GFX*, const TPanelMouse&) {}
    // Drawn over the scene while selected and editing (paths, cones, brushes).
    virtual void RenderEditor(TPanelContext&, TNode&, TNode_GFX*) {}
};
