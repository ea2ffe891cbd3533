// The node list "IDD_NODELIST": every scene node in the folders of the
// scene, shown in the tree list "IDNL_LIST". Folders are made, renamed
// (through the text dialog) and deleted in the tree only; the scene takes
// the result when the list is accepted ("IDNL_Sel") and nothing of it when
// it is cancelled ("IDNL_Cancel"), so Cancel leaves folders and nodes
// exactly as they were.
// Depends on the scene manager and the GUI manager.
#pragma once

#include <vector>

#include "gui/widgets/GUI_TreeList.h"

class TScene;
class TNode;
class TSceneEditing;

class TNodeListDialog {
public:
    explicit TNodeListDialog(TScene& scene) : scene(scene) {}

    void Open();
    // The dialog's commands of this frame; editing deletes and selects on accept.
    void Poll(TSceneEditing& editing);
    void Close();
    bool IsOpen() const { return open; }
    // A node gone from the scene while the list is open.
    void Forget(TNode* node);
    const std::vector<TNode*>& PendingDeletes() const { return pendingDeletes; }

private:
    void NewFolder();
    void RenameFolder();
    void DeleteSelected();
    void Accept(TSceneEditing& editing);
    TNode* NodeOf(int value) const;

    TScene& scene;
    bool open = false;
    int folderIndexAtOpening = 0;
    bool renaming = false;
    // The rows' values index this list: the nodes as they were at opening.
    std::vector<TNode*> listed;
    std::vector<TNode*> pendingDeletes;
    char renameFolder[256] = {};
    char renameText[GUI_TreeList::kNameLength] = {};
};
