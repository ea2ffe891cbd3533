// The scene editing of the scene editor: the editing object the editor
// application installs into g_Scene (TScene::SetEditing). It builds the
// editor's panels at the scene's reset (every type's panel, the value
// rollouts, the type panel with one tab sheet per category and one button
// per type, the grid), answers the control panel, the node editor panel
// "IDD_NODEED" and the editing keys, creates, copies, deletes, selects and
// picks nodes, runs the play test and loads and saves scene files. The one
// selection lives in the scene (selectedNode, selectedGFX); every panel
// follows it through SelectNode.
// Depends on the scene manager, the GUI manager, the input devices, the
// render device and the platform's file chooser.
#pragma once

#include <string>
#include <vector>

#include "editor/TEditorGrid.h"
#include "editor/TNodeListDialog.h"
#include "editor/TSceneHistory.h"
#include "editor/TTransformDialogs.h"
#include "editor/TUnsavedWork.h"
#include "app/authoring/TShortcutsOverlay.h"
#include "editor/panels/TNodePanels.h"
#include "export/TSaverExport.h"
#include "scene/ISceneEditing.h"

class TScene;
class TFlyCamera;
class PlatformWindow;

class TSceneEditing : public ISceneEditing {
public:
    static constexpr int kButtonIdSize = 64, kTypeNameSize = 32;
    struct TypeButton {
        char id[kButtonIdSize] = {};
        char typeName[kTypeNameSize] = {};
    };
    struct PickHit {
        TNode* node = nullptr;
        float distance = 0;
    };

    TSceneEditing(TScene& scene, TFlyCamera& camera);
    ~TSceneEditing() override;
    TSceneEditing(const TSceneEditing&) = delete;
    TSceneEditing& operator=(const TSceneEditing&) = delete;

    void EditorReset() override;
    void EditorMouse(float nx, float ny, float px, float py, float width, float height, float factor) override;
    void EditorKeys() override;
    void EditorDialogs() override;
    void RefreshEditorPanels() override;
    void SelectNode(TNode* node, TNode_GFX* gfx) override;
    void ForgetNode(TNode* node) override;
    void RenderOverlays() override;

    // Null when the type has no descriptor.
    TNode* AddNodeOfType(const char* typeName);
    TNode* CopySelectedNode();
    void DeleteSelectedNode();
    // Deletes one node of the scene (the selection is cleared first when it
    // is that node).
    void DeleteNode(TNode* node);
    // 1 move, 2 rotate, 3 scale; the buttons' check states follow.
    void SetTransformMode(int mode);
    void StartPlay();
    void StopPlay();
    // The scene from the fly camera into the six 256 x 256 faces of a cube
    // map, saved as a DDS file (icons off meanwhile); false, said, when the
    // device cannot make the targets or the file cannot be written.
    bool CaptureCubeMap(const char* path = "cubemap.dds");
    // The scene file dialogs' work without the dialogs.
    bool LoadSceneFile(const std::string& path);
    bool SaveSceneFile(const std::string& path);
    // "%s_%i" from the type name and the first free number counted from the
    // list's size.
    static std::string FreeName(const std::vector<TNode*>& list, const char* typeName);
    // The scene objects under a ray, nearest first.
    std::vector<PickHit> Pick(const Vec3& origin, const Vec3& direction) const;

    // Undo and redo of the user's changes (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z;
    // "IDCP_Undo", "IDCP_Redo"); false when there is nothing to do or a
    // change is still going on (a drag, an open dialog).
    bool Undo();
    bool Redo();
    // The scene differs from its file (the title shows a "*").
    bool Modified() const { return history.IsModified(); }
    // An empty scene without a file name ("IDCP_New"); no questions asked.
    void NewScene();
    TSceneHistory& History() { return history; }
    // The change going on, if any, ends (before a save or a quit).
    bool ChangeGoingOn() const;

    // New, Load and Quit asking first; recovery copies; recent scenes.
    TUnsavedWork& Work() { return work; }
    TShortcutsOverlay& Shortcuts() { return shortcuts; }
    // The scene's text as a save would write it (the fly camera as its camera).
    std::string SceneText();
    // The scene read from file, standing for the document at documentPath
    // (may be empty) with unsaved changes: a restored recovery copy.
    bool RestoreScene(const std::string& file, const std::string& documentPath);
    // The file dialogs: load (the file chosen is loaded), save (asking for a
    // name when none is known or askName); true when the scene was loaded / saved.
    bool LoadWithDialog();
    bool SaveWithDialog(bool askName);
    PlatformWindow* Window() const { return window; }

    // Where the window's title goes (null: nowhere).
    void SetWindow(PlatformWindow* w) { window = w; }
    // Tells whether the cursor is over the GUI in the frame's mouse step.
    void SetGuiMode(bool on) { guiMode = on; }
    // A modal dialog of the application (the options) holds the input.
    void SetAppDialogOpen(bool on) { appDialogOpen = on; }
    // A panel looking through a camera of the scene (a camera track's
    // preview): the editor's view then comes from g_Camera and its
    // projection from here. Null ends it.
    void SetCameraPreview(const Matrix* projection) {
        cameraPreview = projection != nullptr;
        if (projection) previewProjection = *projection;
    }
    const Matrix* CameraPreview() const { return cameraPreview ? &previewProjection : nullptr; }

    const std::vector<TypeButton>& TypeButtons() const { return typeButtons; }
    int TransformMode() const { return transformMode; }
    const std::string& SceneFileName() const { return sceneFileName; }
    // The scene loaded or saved last, absolute; empty before.
    const std::string& ScenePath() const { return scenePath; }
    // The editor's own tree beside the program (see TSaverExport::fallbackRoot).
    void SetOwnDataRoot(const std::string& root) { ownDataRoot = root; }
    // The loaded scene as a saver program with the settings file (absolute,
    // or relative to the project, the working folder), and its files copied
    // into the project's Out folder; the result is said on the status line.
    TExportReport ExportSaver(const std::string& settingsFile);
    TExportReport ExportData();
    const std::string& LastMessage() const { return lastMessage; }
    // One line on the status line and in the log (panels say their
    // refusals and results here; toLog false when the log has it already).
    void Say(const std::string& text, bool toLog = true);
    int PickIndex() const { return pickIndex; }
    TNodeListDialog& NodeList() { return nodeList; }
    TNodePanels& Panels() { return panels; }
    TFlyCamera& Camera() { return camera; }
    TScene& Scene() { return scene; }
    TTransformDialogs& Transforms() { return transforms; }

private:
    void ControlPanel();
    void NodePanel();
    void OpenTransformDialog(int mode);
    void PickAt(float nx, float ny);
    void ExportWithDialog();
    void UpdateTitle();
    void SayExport(const TExportReport& r, const char* what);
    std::string ScenesFolder() const;
    TPanelContext PanelContext() { return TPanelContext{scene, camera, *this}; }
    // The type panel of the node (gfx null) or of its modifier shown or hidden.
    void ShowTypePanel(TNode* node, TNode_GFX* gfx, bool on);

    TScene& scene;
    TFlyCamera& camera;
    PlatformWindow* window = nullptr;
    std::vector<TypeButton> typeButtons;
    TEditorGrid grid;
    TNodeListDialog nodeList;
    TTransformDialogs transforms;
    TNodePanels panels;
    TSceneHistory history{scene};
    TUnsavedWork work{*this};
    TShortcutsOverlay shortcuts;
    bool titleModified = false;
    int lastButtons = 0;
    // The frame's end for the history: a change found, a step closed.
    void RecordFrame();
    int transformMode = 1;
    bool guiMode = true;
    bool appDialogOpen = false;
    std::string sceneFileName;
    std::string scenePath;
    std::string ownDataRoot;
    std::string lastMessage;
    std::vector<PickHit> pickHits;
    int pickIndex = -1;
    float lastPickX = -1, lastPickY = -1;
    bool copyDragDone = false;
    bool leftWasDown = false;
    float savedCamera[5] = {};
    bool panelsBuilt = false;
    bool cameraPreview = false;
    Matrix previewProjection;
};
