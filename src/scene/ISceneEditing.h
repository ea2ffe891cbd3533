// What the scene editor adds to the scene manager: an editing object the
// editor application installs into g_Scene (TScene::SetEditing). The scene
// manager hands it its editor steps (the reset, the mouse, the keys, the
// dialogs, the panels, the selection and the overlays drawn over the
// scene); without one installed (the screensaver, tools, tests of the
// scene) the manager does the GUI-free part of those steps itself. The
// interface keeps the scene free of the GUI: the editing object lives in
// the editor and reaches the GUI from there.
#pragma once

class TNode;
class TNode_GFX;

class ISceneEditing {
public:
    virtual ~ISceneEditing() = default;

    // The editor steps of Reset: panels, rollouts, type panel, grid.
    virtual void EditorReset() = 0;
    virtual void EditorMouse(float nx, float ny, float px, float py, float width, float height, float factor) = 0;
    virtual void EditorKeys() = 0;
    virtual void EditorDialogs() = 0;
    virtual void RefreshEditorPanels() = 0;
    // The whole selection procedure, panels included; it reaches the
    // scene's own part through TScene::SelectWithoutPanels.
    virtual void SelectNode(TNode* node, TNode_GFX* gfx) = 0;
    // Called before a node leaves the scene for good (deleted, cleared),
    // so nothing the editor keeps points at it.
    virtual void ForgetNode(TNode* node) = 0;
    // Drawn after the scene while not playing (grid, icons' switch...).
    virtual void RenderOverlays() = 0;
};
