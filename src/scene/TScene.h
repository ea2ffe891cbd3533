// The scene manager: owns the running scene's two node lists (controllers
// and objects), starts and stops the scene, updates every node and modifier
// once per frame, draws the scene through the render layers, finds nodes by
// name for commands, and reads and writes the scene file. One program-wide
// instance, g_Scene; tests may build their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Manipulator.h"
#include "platform/GfxTypes.h"  // result codes
#include "scene/TNode.h"

class TNode_GFX;
class ISceneEditing;

constexpr int kFolderPathSize = 512;

struct TSceneFolder {
    char path[kFolderPathSize] = {};
    int32_t state = 0;
};

// What LoadScene passed over, for tools and diagnostics.
struct TSceneLoadReport {
    std::vector<std::string> skippedNodeTypes;  // one per skipped node
    std::vector<std::string> skippedGFXTypes;   // unknown or incompatible
    // What the readers dropped, changed or refused (SceneReadLoss.h), one
    // line each naming the node: a scene written again would lose it.
    std::vector<std::string> lost;
};

class TScene {
public:
    TScene() = default;
    ~TScene();
    TScene(const TScene&) = delete;
    TScene& operator=(const TScene&) = delete;

    // Prepares for a scene, once per run before the first load: declares
    // the value containers, empties the lists (without releasing), clears
    // the remembered scene path.
    void Reset();
    // 0, or E_FAIL (nonzero) when the file cannot be read or parsed or has
    // no "Scene" element; the scene is unchanged then.
    int LoadScene(const char* path, TSceneLoadReport* report = nullptr);
    // Always 0; a file that cannot be created is not written.
    int SaveScene(const char* path);
    // The save that never loses the file it replaces: the scene is written
    // beside it, read back, and only then renamed over it. 0, or E_FAIL
    // with a one-line reason in why (logged) and the old file untouched.
    int SaveSceneSafely(const char* path, std::string& why);
    // The scene file's text, in memory (the editors' recovery copies).
    std::string SceneText();
    // One node's <Node> element as the scene file holds it, and a new node
    // read from such text as the loader reads it (null when the text holds
    // none or its type is unknown or refused); the editors' undo.
    std::string NodeText(TNode* node);
    TNode* NodeFromText(const std::string& text);
    void Play();
    void Stop();
    void Update(float dt);
    void RenderPass(bool editorOverlays);
    TNode* FindNode(const char* name) const;
    int32_t CountNodes() const;
    // Releases and deletes every node and modifier.
    void ClearScene();

    // The editor's steps of the frame: the mouse (the manipulator while a
    // node is selected, then the selected modifier or node; every controller
    // while playing), the keys (EditorUpdate of the selection, or of every
    // controller while playing) and the panels (RefreshPanel of the
    // selection).
    void EditorMouse(float nx, float ny, float px, float py, float width, float height, float factor);
    void EditorKeys();
    // The editor's dialogs (control panel, node panel, transform dialogs,
    // node list); nothing without an editing object.
    void EditorDialogs();
    void RefreshEditorPanels();
    // Makes node (and modifier) the selection: the previous one drops the
    // manipulator, the new one takes it and syncs it. With an editing
    // object installed, the editor's panels follow.
    void SelectNode(TNode* node, TNode_GFX* gfx = nullptr);
    // The scene's part of the selection alone (no panels).
    void SelectWithoutPanels(TNode* node, TNode_GFX* gfx);

    // The editor's editing object (ISceneEditing.h); null to remove it.
    // It must outlive its installation.
    void SetEditing(ISceneEditing* e) { editing = e; }
    ISceneEditing* Editing() const { return editing; }

    // The editor's transform handles, drawn for the selected node.
    Manipulator manipulator;

    std::vector<TNode*> controllers;  // "SceneControllers"
    std::vector<TNode*> objects;      // "SceneObjects"
    std::vector<TSceneFolder> folders;
    int32_t folderIndex = 0;
    char sceneFolder[kFolderPathSize] = {};
    char sceneFile[kFolderPathSize] = {};
    bool playing = false;
    bool showAllIcons = false;
    float savedCamera[5] = {};
    TNode* selectedNode = nullptr;
    TNode_GFX* selectedGFX = nullptr;

private:
    ISceneEditing* editing = nullptr;
    void RememberPath(const char* path);
    void WriteScene(class SceneWriter& w);
    void WriteNodeList(class SceneWriter& w, const std::vector<TNode*>& list);
    void ReadNodeList(const class TiXmlElement* section, std::vector<TNode*>& list, TSceneLoadReport* report);
};

extern TScene g_Scene;

// Draws one node outside the render pass (reflections): its own entries,
// and with modifiers those of its modifiers, under the usual visibility rules.
void RenderNodeOnly(TNode* node, bool withModifiers);
