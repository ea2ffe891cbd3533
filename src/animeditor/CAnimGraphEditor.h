// The animation-graph editor's application on the editors' core: the graph
// of one model laid out on a flat canvas (boxes for animation nodes,
// diamonds for logic nodes, links as lines with an arrow mark at their
// middle), the mouse and the keys that edit it, the three node dialogs of
// "Data\Editor\AnimGraph_GUI.txt", and loading and saving the .eap the
// engine plays. The graph itself lives in one TAnimGraphProject; the rest
// is the view (pan, selection, the link being dragged).
// Depends on the application core, the GUI manager, the engine font,
// screen quads and lines,.
#pragma once

#include <memory>
#include <string>

#include "animeditor/TAnimGraphPreview.h"
#include "animeditor/TAnimGraphProject.h"
#include "animeditor/TGraphEditorWork.h"
#include "app/ICore.h"
#include "app/TEditorShell.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"

class CAnimGraphEditor : public ICore {
public:
    static constexpr uint32_t kBackground = 0xFF2B4442;
    // Half the node box (the hit zone of both kinds of node).
    static constexpr float kHalfW = 0.075f, kHalfH = 0.045f;

    CAnimGraphEditor();
    ~CAnimGraphEditor() override;

    void SetupRenderStates() override;
    void InitApp() override;
    void HandleKeys() override;
    void HandleMouse() override;
    void HandleDialogs() override;
    void Update(float dtMs) override;
    void RenderFrame() override;
    void Shutdown() override;
    bool CreateAppWindow() override;

    virtual void ClearProject();
    virtual bool LoadProject(const char* path);
    // Written to a temporary file beside path, read back and renamed over
    // it; false (and the status line says why) when any step fails.
    virtual bool SaveProject(const char* path);
    // The file choosers' Load and Save (false when cancelled or failed).
    bool LoadWithDialog();
    bool SaveWithDialog();
    // An empty graph (the history forgotten).
    void NewProject();
    // The graph from its text without touching the history or the file
    // name (an undo step); the selection is kept only where it still exists.
    void PutGraph(const std::string& text);
    // A recovery copy's graph, named after the file it was made from.
    void RestoreGraph(const std::string& text, const std::string& path);
    bool Undo();
    bool Redo();
    bool MayClose() override;
    void OnTerminate() override;

    void AddNode();
    void AddLogicNode();
    void CopyNode();
    void DeleteNode();
    void DeleteLink();
    bool AddClip(const char* path);
    // Index of the first node named name (without regard to case); -1 none.
    int FindEditNode(const char* name) const { return project.FindNode(name); }
    void RefreshLogicDialog();
    void StoreLogicLink();

    // The node under the cursor (last in the list first); -1 none.
    int NodeAt(float cx, float cy) const;
    // The link whose arrow zone is under the cursor: true with node and link.
    bool LinkAt(float cx, float cy, int& node, int& link) const;
    // Direction in degrees (0..360) from the midpoint of a link to its node.
    static float ArrowAngle(float nodeX, float nodeY, float targetX, float targetY);

    TAnimGraphProject project;
    // Undo, unsaved changes, recovery, recent graphs and the keys overlay.
    TGraphEditorWork work{*this};
    float viewX = 0, viewY = 0;  // the pan
    int selectedNode = -1, selectedLink = -1;
    int linkSource = -1, linkTarget = -1;
    float lastMouseX = -1, lastMouseY = 0;
    char clipName[kAnimNameLength] = "", clipFolder[kAnimNameLength] = "";
    int logicLink = -1;
    // The last message of the status line.
    const std::string& Status() const { return status; }
    // The graph tried on its model ("IDCP_Preview"), in the lower right corner.
    TAnimGraphPreview preview;
    const std::string& GraphPath() const { return graphPath; }

protected:
    const char* ProgramName() const override { return "velmor-animeditor"; }
    const char* Description() const override { return "The animation-graph editor"; }
    int TakeAppOption(int argc, char** argv, int& i, std::string& error) override;
    const char* AppOptionsHelp() const override;
    void GuiMouse() override;
    void GuiKeys() override;

private:
    void Say(const std::string& text);
    void ClearSelection() { selectedNode = linkSource = linkTarget = -1; }
    void MouseStep(int state);
    void OpenNodeDialog();
    void ApplyAnimNodeDialog();
    void PollLogicDialog();
    bool Pressed(const char* id) const;
    bool ChooseFile(bool save, const char* title, const char* preset, std::string& path) const;
    void DrawCanvas();
    void DrawNodeTexts(int i, float x, float y);
    std::string CurrentFolder() const;
    bool ReadText(const std::string& text, std::string& why);
    // A change going on that an undo must not cut: a drag, a link being
    // drawn, an open node dialog.
    bool ChangeGoingOn() const;
    void KeepSelectionValid();
    void EndDrag();
    void DialogClosed();

    TEditorShell shell;
    std::string startGraph;  // from the command line
    std::string graphPath;   // the file last loaded or saved
    std::string status;
    std::string dragBefore, dialogBefore;  // the graph when the drag / dialog began
    TBufferRef quad = -1;
    TTextureRef nodePicture, arrowPicture;
};
