// The scene editor's undo: every change a user makes to the scene becomes
// one step of the undo history (TUndoHistory). Changes are found, not
// announced: the selected node with its modifiers is kept as the text the
// scene file holds for it, and a frame whose text differs makes a step once
// the change is over (no mouse button held, no modal dialog open, no text
// field being typed into), so a drag, a transform dialog or a typed value
// is one step. Nodes made, copied and deleted, and the node list's accept,
// are told by the editing. A terrain's vertices are kept as an array beside
// its text, and a step stores only the vertices that changed. Undo puts the
// node back from its stored text as the scene loader reads it, so the file
// written after an undo is the file written before the change.
// Depends on the undo history, the scene manager and the terrain node.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/authoring/TUndoHistory.h"

class TScene;
class TNode;
struct TSceneFolder;

class TSceneHistory {
public:
    // A terrain vertex as the scene file holds it.
    struct Vertex {
        int32_t material = 0;
        float height = 0;
    };
    // A node as the history stores it: its text (a terrain's without its
    // vertices) and a terrain's vertices.
    struct Image {
        std::string text;
        std::vector<Vertex> vertices;
        bool terrain = false;
    };
    // Where a node stands: 0 the objects, 1 the controllers.
    struct Place {
        int list = 0;
        int index = -1;
    };
    class Op;

    explicit TSceneHistory(TScene& scene);
    ~TSceneHistory();

    // Called by the editing around its changes.
    // The selected node's change so far joins the open step (before the
    // selection changes, or anything else happens to the node).
    void Flush();
    // Baseline for the new selection (after the selection changed).
    void Rebase();
    void NodeInserted(TNode* node);
    void NodeRemoving(TNode* node);
    // End of the editor's frame: finds the selected node's change, follows
    // the node list (opened: remembered; closed: what it changed), and
    // closes the open step when quiet (the change is over).
    void EndFrame(bool quiet, bool interaction, bool nodeListOpen);

    // Undo and redo select the node the step changed; false when there is
    // nothing to undo or redo or the change is not over.
    bool Undo();
    bool Redo();
    // A new or loaded scene: no steps, saved.
    void Clear();
    void MarkSaved() { history.MarkSaved(); }
    bool IsModified() const { return history.IsModified() || !open.empty(); }
    // Undo and redo run (no changes are recorded meanwhile).
    bool Applying() const { return applying; }
    TUndoHistory& Steps() { return history; }

    // Node image and restore operations (public for the steps).
    Image Take(TNode* node) const;
    // A new node from an image (null when it does not read).
    TNode* Make(const Image& image) const;
    TNode* At(const Place& p) const;
    Place Find(const TNode* node) const;
    std::vector<TNode*>& List(int list) const;
    // Replaces the node at p (destroying the old one).
    void Replace(const Place& p, TNode* node);
    void Insert(const Place& p, TNode* node);
    void Remove(const Place& p);
    TScene& Scene() const { return scene; }
    // The node the last undo or redo touched.
    void Touched(const Place& p) { touched = p; }

private:
    void CloseStep();
    void AddOp(std::unique_ptr<Op> op);
    // The node lists as the history knows them; a difference at a frame's
    // end is a change no step recorded (the steps are dropped then).
    void Sync();
    bool Known() const;
    std::vector<TNode*> known[2];
    void Select(const Place& p);
    // One undo (back) or redo step with the selection and the scene kept in step.
    bool Step(bool back);

    TScene& scene;
    TUndoHistory history;
    std::vector<std::unique_ptr<Op>> open;
    // The selected node as last recorded.
    TNode* base = nullptr;
    Image baseImage;
    bool bigNode = false;
    // The node list's scene at its opening: folders, counter, nodes' texts.
    bool listWasOpen = false;
    std::vector<TSceneFolder> listFolders;
    int32_t listFolderIndex = 0;
    std::vector<std::pair<TNode*, std::string>> listTexts;
    bool applying = false;
    Place touched;
};
