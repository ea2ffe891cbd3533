/*
 * Shows the scene's nodes in a tree and holds back node changes until the list is accepted. Open
 * fills the tree and gives each row an index into listed; Poll turns commands into tree edits, and
 * deletions only gather in pendingDeletes. Accept then deletes those nodes and rebuilds the
 * scene's folders from what the tree holds. The indices have to stay valid while the list is open,
 * so entries of listed are set to null and not removed.
 */
#include "editor/TNodeListDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/TSceneEditing.h"
#include "editor/TypedText.h"
#include "gui/GUI_Manager.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"

namespace {
constexpr const char* kDialog = "IDD_NODELIST";
constexpr const char* kTree = "IDNL_LIST";

// The selected row: its folder's path, and for an item its name and value.
struct Selection {
    char item[256] = {};
    char folder[256] = {};
    int value = -1;
    bool IsItem() const { return item[0] != '\0'; }
    bool IsFolder() const { return !IsItem() && folder[0] != '\0'; }
};

Selection Selected() {
    Selection s;
    g_GUI.GetSelection(kTree, s.item, s.folder, s.value);
    return s;
}
}  // namespace

// Rows are numbered across both lists: with 3 controllers, the first object gets value 3. The
// folder counter is saved because NewFolder advances it in the scene itself.
void TNodeListDialog::Open() {
    if (open) return;
    pendingDeletes.clear();
    listed.clear();
    folderIndexAtOpening = scene.folderIndex;
    g_GUI.ResetContent(kTree);
    for (const TSceneFolder& f : scene.folders) {
        g_GUI.AddFolder(kTree, f.path);
        g_GUI.SetFolderOpen(kTree, f.path, f.state);
    }
    for (const std::vector<TNode*>* list : {&scene.controllers, &scene.objects})
        for (TNode* n : *list) {
            g_GUI.AddItem(kTree, n->GetTreePath(), n->GetName(), int(listed.size()));
            listed.push_back(n);
        }
    g_GUI.ShowWidget(kDialog, true);
    g_GUI.SetActive(kDialog, true);
    g_GUI.SetModal(kDialog, true);
    open = true;
    renaming = false;
}

void TNodeListDialog::Close() {
    if (!open) return;
    g_GUI.SetModal(kDialog, false);
    g_GUI.ShowWidget(kDialog, false);
    open = false;
    renaming = false;
    listed.clear();
    pendingDeletes.clear();
}

// Nulling keeps the later rows' values right, where erasing would shift them to other nodes. The
// pending list is not indexed by rows, so there the node is erased.
void TNodeListDialog::Forget(TNode* node) {
    std::replace(listed.begin(), listed.end(), node, static_cast<TNode*>(nullptr));
    pendingDeletes.erase(std::remove(pendingDeletes.begin(), pendingDeletes.end(), node), pendingDeletes.end());
}

// Null for a value out of range and for a row whose node is gone; callers have to check.
TNode* TNodeListDialog::NodeOf(int value) const {
    return value >= 0 && size_t(value) < listed.size() ? listed[size_t(value)] : nullptr;
}

// While a rename is under way only the text dialog is watched, so no other command can change the
// tree under it.
void TNodeListDialog::Poll(TSceneEditing& editing) {
    if (!open) return;
    if (renaming) {
        if (g_GUI.IsCommand("IDD_EditBoxWin", 12)) {
            renaming = false;
            // The tree's names have a limit of their own: cut at a character boundary.
            const std::string name = WholeCharacters(renameText, GUI_TreeList::kNameLength - 1);
            // A slash would read as a folder level in the path, so such a name, like an empty one,
            // leaves the folder as it was.
            if (!name.empty() && name.find_first_of("/\\") == std::string::npos)
                g_GUI.RenameFolder(kTree, renameFolder, name.c_str());
        } else if (g_GUI.BuiltInMode() == 0) {
            renaming = false;  // closed without OK
        }
        return;
    }
    if (g_GUI.IsCommand("IDNL_NewFolder", 2) || g_GUI.IsCommand("IDNL_NewFolder", 5)) NewFolder();
    else if (g_GUI.IsCommand("IDNL_RenameFolder", 2) || g_GUI.IsCommand("IDNL_RenameFolder", 5) ||
             g_GUI.IsCommand(kTree, 11))
        RenameFolder();
    else if (g_GUI.IsCommand("IDNL_DeleteFolder", 2) || g_GUI.IsCommand("IDNL_DeleteFolder", 5)) DeleteSelected();
    else if (g_GUI.IsCommand("IDNL_Sel", 2)) Accept(editing);
    else if (g_GUI.IsCommand("IDNL_Cancel", 2)) {
        // Even the folder counter: a cancelled list leaves the scene as it was.
        scene.folderIndex = folderIndexAtOpening;
        Close();
    }
}

void TNodeListDialog::NewFolder() {
    char name[64];
    std::snprintf(name, sizeof name, "folder%i", scene.folderIndex++);
    const Selection s = Selected();
    std::string path = s.folder[0] ? std::string(s.folder) + "/" + name : std::string(name);
    // The path must be shorter than the array to leave room for its final zero.
    if (path.size() >= sizeof(TSceneFolder::path)) return;  // too deep to be stored
    g_GUI.AddFolder(kTree, path.c_str());
}

void TNodeListDialog::RenameFolder() {
    const Selection s = Selected();
    if (!s.IsFolder()) return;
    CopyText(renameFolder, s.folder);
    const char* slash = std::strrchr(s.folder, '/');
    // Only the last part is offered for editing: for "props/lamps" the text is "lamps", while
    // renameFolder keeps the full path.
    CopyText(renameText, slash ? slash + 1 : s.folder);
    g_GUI.ShowEditBoxWin("Rename Folder", renameText, sizeof renameText, 0);
    renaming = true;
}

// Takes rows out of the tree and notes their nodes; the nodes stay in the scene until Accept.
void TNodeListDialog::DeleteSelected() {
    const Selection s = Selected();
    if (s.IsItem()) {
        if (TNode* n = NodeOf(s.value)) pendingDeletes.push_back(n);
        g_GUI.RemoveItem(kTree, s.item, s.folder);
    } else if (s.IsFolder()) {
        g_GUI.SetCurrentFolder(kTree, s.folder);
        char item[256], folder[256];
        int value = -1;
        // The nodes are gathered before DeleteFolder, since the rows that lead to them go with the
        // folder.
        while (g_GUI.NextItem(kTree, item, folder, value))
            if (TNode* n = NodeOf(value)) pendingDeletes.push_back(n);
        g_GUI.DeleteFolder(kTree, s.folder);
    }
}

void TNodeListDialog::Accept(TSceneEditing& editing) {
    const Selection chosen = Selected();
    TNode* select = chosen.IsItem() ? NodeOf(chosen.value) : nullptr;
    std::vector<TNode*> doomed;
    // Moved to a local list, so the loop below stays valid even if a deletion leads back to
    // Forget, which erases from pendingDeletes.
    doomed.swap(pendingDeletes);
    // Nothing is selected while nodes are deleted; the chosen one is selected at the end if it
    // survives.
    scene.SelectNode(nullptr);
    for (TNode* n : doomed) {
        if (n == select) select = nullptr;
        std::replace(listed.begin(), listed.end(), n, static_cast<TNode*>(nullptr));
        editing.DeleteNode(n);
    }
    // The folders that hold an item, and each node's folder, from the tree.
    scene.folders.clear();
    g_GUI.SetCurrentFolder(kTree, "");
    char item[256], folder[256];
    int value = -1;
    while (g_GUI.NextItem(kTree, item, folder, value)) {
        TNode* n = NodeOf(value);
        if (!n) continue;
        n->SetTreePath(folder);
        if (!folder[0]) continue;
        const bool known = std::any_of(scene.folders.begin(), scene.folders.end(),
                                       [&](const TSceneFolder& f) { return std::strcmp(f.path, folder) == 0; });
        if (known) continue;
        TSceneFolder f;
        CopyText(f.path, folder);
        f.state = g_GUI.IsFolderOpen(kTree, folder) ? 1 : 0;
        scene.folders.push_back(f);
    }
    Close();
    if (select) scene.SelectNode(select);
}
