/*
 * Edits become undo steps here by comparing a stored image of the selected node with the node as
 * it stands. Flush turns a difference into an operation, NodeInserted and NodeRemoving add their
 * own, and all of them wait in the open list until EndFrame or Step closes it into one SceneStep.
 * Undo runs a step's operations backwards and redo forwards, because each addresses its node by
 * list and index, which hold only for the lists as they were at that moment. While a step runs,
 * the applying flag keeps the recording calls from recording the step's own effects.
 */
#include "editor/TSceneHistory.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "log/TLogFile.h"
#include "nodes/terrain/TNode_Terra.h"
#include "scene/ISceneEditing.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

class TSceneHistory::Op {
public:
    virtual ~Op() = default;
    virtual void Undo(TSceneHistory& h) = 0;
    virtual void Redo(TSceneHistory& h) = 0;
    virtual size_t Bytes() const = 0;
};

namespace {
using Vertex = TSceneHistory::Vertex;
using Image = TSceneHistory::Image;
using Place = TSceneHistory::Place;

// Compares bytes, so a height of 0.0 differs from -0.0 and a NaN equals an identical NaN. The
// empty test keeps memcmp from being handed null pointers.
bool SameVertices(const std::vector<Vertex>& a, const std::vector<Vertex>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Vertex)) == 0);
}

// The vertices a step writes back, gathered into the one rectangle the
// terrain remakes (and whether any height was among them).
class ChangedRegion {
public:
    explicit ChangedRegion(TNode_Terra& t) : terra(t) {}
    // Writes one vertex and widens the rectangle around it; an index beyond the grid or an
    // unchanged vertex does nothing. Cells run row by row: with 5 columns, index 13 is column 13 %
    // 5 = 3 and row 13 / 5 = 2.
    void Put(size_t index, const Vertex& v) {
        std::vector<TLandCell>& cells = terra.grid.Cells();
        const int numX = terra.grid.NumX();
        if (index >= cells.size() || numX <= 0) return;
        TLandCell& c = cells[index];
        const bool material = c.TextIndex != v.material;
        const bool height = std::memcmp(&c.Height, &v.height, sizeof c.Height) != 0;
        if (!material && !height) return;
        c.TextIndex = v.material;
        c.Height = v.height;
        const int col = int(index % size_t(numX)), row = int(index / size_t(numX));
        col0 = std::min(col0, col), col1 = std::max(col1, col);
        row0 = std::min(row0, row), row1 = std::max(row1, row);
        heights = heights || height;
    }
    // Nothing when no vertex changed.
    void Rebuild() const {
        if (col1 >= col0) terra.RebuildRegion(col0, row0, col1, row1, heights);
    }

private:
    TNode_Terra& terra;
    // An empty rectangle: the first changed vertex sets both ends of each range, and until then
    // col1 stays below col0, which is how Rebuild knows there is nothing to do.
    int col0 = INT_MAX, row0 = INT_MAX, col1 = -1, row1 = -1;
    bool heights = false;
};

// The array must match the grid cell for cell; with another size nothing is written.
void PutVertices(TNode_Terra& t, const std::vector<Vertex>& v) {
    if (t.grid.Cells().size() != v.size()) return;
    ChangedRegion region(t);
    for (size_t i = 0; i < v.size(); ++i) region.Put(i, v[i]);
    region.Rebuild();
}

// One node changed in place: its text as the part between the common
// beginning and end of before and after, and a terrain's vertices as the
// ones that changed (all of them when the grid changed its size).
class NodeChange : public TSceneHistory::Op {
public:
    // Keeps only what differs. From "size 10;" to "size 120;" the common beginning is "size 1" (6)
    // and the common end "0;" (2), so beforeMid is empty and afterMid is "2".
    NodeChange(const Place& p, const Image& before, const Image& after) : place(p), terrain(after.terrain) {
        const std::string& a = before.text;
        const std::string& b = after.text;
        size_t pre = 0;
        while (pre < a.size() && pre < b.size() && a[pre] == b[pre]) ++pre;
        // The end is counted only in what the beginning left over, so the two never overlap and
        // the middle lengths cannot go negative. From "aa" to "aaa" the beginning takes 2, the end
        // 0, and the middle is "a".
        size_t suf = 0;
        while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf]) ++suf;
        prefix = pre, suffix = suf;
        beforeMid = a.substr(pre, a.size() - pre - suf);
        afterMid = b.substr(pre, b.size() - pre - suf);
        if (before.vertices.size() != after.vertices.size()) {
            fullBefore = before.vertices, fullAfter = after.vertices;
            whole = true;
        } else {
            for (size_t i = 0; i < after.vertices.size(); ++i)
                if (std::memcmp(&before.vertices[i], &after.vertices[i], sizeof(Vertex)) != 0)
                    changes.push_back({uint32_t(i), before.vertices[i], after.vertices[i]});
        }
    }
    void Undo(TSceneHistory& h) override { Apply(h, true); }
    void Redo(TSceneHistory& h) override { Apply(h, false); }
    size_t Bytes() const override {
        return sizeof *this + beforeMid.size() + afterMid.size() + changes.size() * sizeof(Change) +
               (fullBefore.size() + fullAfter.size()) * sizeof(Vertex);
    }

private:
    struct Change {
        uint32_t index;
        Vertex before, after;
    };
    // Puts one side of the change back, by one of two ways: vertices alone are written into the
    // living node, while a changed text means a new node made from the patched text and put in the
    // old one's place.
    void Apply(TSceneHistory& h, bool back) {
        TNode* node = h.At(place);
        if (!node) return;
        // A stroke: the changed vertices written back, the text untouched.
        if (!whole && beforeMid == afterMid) {
            if (TNode_Terra* t = dynamic_cast<TNode_Terra*>(node)) {
                ChangedRegion region(*t);
                for (const Change& c : changes) region.Put(c.index, back ? c.before : c.after);
                region.Rebuild();
            }
            h.Touched(place);
            return;
        }
        Image now = h.Take(node);
        // Also keeps the subtraction for the tail below from wrapping around when the text is too
        // short.
        if (prefix + suffix > now.text.size()) return;  // not the node this step changed
        Image target;
        target.terrain = now.terrain;
        // Beginning and end come from the node's present text, since the step stores only their
        // lengths. This gives the right text only when the node is in the state the step left it
        // in, which the order of undo and redo provides.
        target.text = now.text.substr(0, prefix) + (back ? beforeMid : afterMid) +
                      now.text.substr(now.text.size() - suffix);
        if (whole) {
            target.vertices = back ? fullBefore : fullAfter;
        } else {
            target.vertices = std::move(now.vertices);
            for (const Change& c : changes)
                if (c.index < target.vertices.size()) target.vertices[c.index] = back ? c.before : c.after;
        }
        if (target.text != now.text) {
            // The old node is destroyed here, so the local node pointer must not be used after
            // this; the operations refer to places rather than pointers for the same reason.
            if (TNode* made = h.Make(target)) h.Replace(place, made);
        } else if (TNode_Terra* t = dynamic_cast<TNode_Terra*>(node)) {
            PutVertices(*t, target.vertices);
        }
        h.Touched(place);
    }

    Place place;
    bool terrain = false;
    bool whole = false;
    size_t prefix = 0, suffix = 0;
    std::string beforeMid, afterMid;
    std::vector<Change> changes;
    std::vector<Vertex> fullBefore, fullAfter;
};

// A node made (inserted) or deleted (the reverse).
class NodeExists : public TSceneHistory::Op {
public:
    NodeExists(const Place& p, Image image, bool inserted) : place(p), image(std::move(image)), inserted(inserted) {}
    void Undo(TSceneHistory& h) override { Set(h, !inserted); }
    void Redo(TSceneHistory& h) override { Set(h, inserted); }
    size_t Bytes() const override { return sizeof *this + image.text.size() + image.vertices.size() * sizeof(Vertex); }

private:
    // Insertion and deletion are one operation with the flag turned round: undoing a deletion
    // makes the node again from its image, and redoing it removes the node.
    void Set(TSceneHistory& h, bool present) {
        if (present) {
            if (TNode* n = h.Make(image)) {
                h.Insert(place, n);
                h.Touched(place);
            }
        } else {
            h.Remove(place);
            // Index -1 names no node, so nothing is selected after a removal unless a later
            // operation of the step touches one.
            h.Touched({place.list, -1});
        }
    }
    Place place;
    Image image;
    bool inserted;
};

// The scene's folders and folder counter (the node list's accept).
class FoldersChange : public TSceneHistory::Op {
public:
    // Holds both complete folder lists rather than a difference. It touches no place, so it leaves
    // the selection to the step's other operations.
    FoldersChange(std::vector<TSceneFolder> b, int32_t bi, std::vector<TSceneFolder> a, int32_t ai)
        : before(std::move(b)), after(std::move(a)), beforeIndex(bi), afterIndex(ai) {}
    void Undo(TSceneHistory& h) override {
        h.Scene().folders = before;
        h.Scene().folderIndex = beforeIndex;
    }
    void Redo(TSceneHistory& h) override {
        h.Scene().folders = after;
        h.Scene().folderIndex = afterIndex;
    }
    size_t Bytes() const override { return sizeof *this + (before.size() + after.size()) * sizeof(TSceneFolder); }

private:
    std::vector<TSceneFolder> before, after;
    int32_t beforeIndex, afterIndex;
};

// One user's change: the operations in the order they were made.
class SceneStep : public TUndoStep {
public:
    SceneStep(TSceneHistory& h, std::vector<std::unique_ptr<TSceneHistory::Op>> ops) : h(h), ops(std::move(ops)) {
        // The parameter has been moved from by now, so the sizes must be read from the member.
        for (const auto& op : this->ops) bytes += op->Bytes();
    }
    void Undo() override {
        // Last made, first undone. If C and then D were deleted at index 2, D goes back to 2 first
        // and then C to 2, which gives C, D again; forwards they would end up swapped.
        for (size_t i = ops.size(); i-- > 0;) ops[i]->Undo(h);
    }
    void Redo() override {
        for (auto& op : ops) op->Redo(h);
    }
    size_t Bytes() const override { return bytes + sizeof *this; }

private:
    TSceneHistory& h;
    std::vector<std::unique_ptr<TSceneHistory::Op>> ops;
    size_t bytes = 0;
};

// Past this many bytes of text a node is looked at only in frames with input.
constexpr size_t kBigNodeText = 256 * 1024;
}  // namespace

TSceneHistory::TSceneHistory(TScene& s) : scene(s) {}
// Defined here because destroying the open operations needs the complete Op, which the header only
// declares.
TSceneHistory::~TSceneHistory() = default;

std::vector<TNode*>& TSceneHistory::List(int list) const { return list == 1 ? scene.controllers : scene.objects; }

TNode* TSceneHistory::At(const Place& p) const {
    const std::vector<TNode*>& l = List(p.list);
    return p.index >= 0 && size_t(p.index) < l.size() ? l[size_t(p.index)] : nullptr;
}

// Compares pointers without following them, so it may be asked about a node that has since been
// destroyed. Index -1 means it is in neither list.
TSceneHistory::Place TSceneHistory::Find(const TNode* node) const {
    for (int list = 0; list < 2; ++list) {
        const std::vector<TNode*>& l = List(list);
        auto at = std::find(l.begin(), l.end(), node);
        if (at != l.end()) return {list, int(at - l.begin())};
    }
    return {0, -1};
}

TSceneHistory::Image TSceneHistory::Take(TNode* node) const {
    Image image;
    TNode_Terra* t = dynamic_cast<TNode_Terra*>(node);
    if (!t) {
        image.text = scene.NodeText(node);
        return image;
    }
    // The vertices are kept as an array; the text goes without them.
    image.terrain = true;
    std::vector<TLandCell> cells;
    // The cells are swapped out while the text is written, so the text carries no vertices, and
    // swapped back before they are read below. Until then the terrain has an empty grid.
    cells.swap(t->grid.Cells());
    image.text = scene.NodeText(node);
    cells.swap(t->grid.Cells());
    image.vertices.resize(t->grid.Cells().size());
    for (size_t i = 0; i < image.vertices.size(); ++i)
        image.vertices[i] = {t->grid.Cells()[i].TextIndex, t->grid.Cells()[i].Height};
    return image;
}

// The new node stands in no list yet; the caller has to place or destroy it.
TNode* TSceneHistory::Make(const Image& image) const {
    TNode* node = scene.NodeFromText(image.text);
    if (!node) {
        g_Log.WriteLine("Undo: a node of the history does not read back");
        return nullptr;
    }
    if (TNode_Terra* t = dynamic_cast<TNode_Terra*>(node)) PutVertices(*t, image.vertices);
    node->dirty = 2;
    return node;
}

// Takes over the new node: if the place does not exist, the node is destroyed. The list keeps its
// length, so the places other operations hold stay right.
void TSceneHistory::Replace(const Place& p, TNode* node) {
    TNode* old = At(p);
    if (!old) {
        DestroyNode(node);
        return;
    }
    List(p.list)[size_t(p.index)] = node;
    // The editing is told while the old node still exists, and after the list has stopped holding
    // it.
    if (scene.Editing()) scene.Editing()->ForgetNode(old);
    DestroyNode(old);
}

void TSceneHistory::Insert(const Place& p, TNode* node) {
    std::vector<TNode*>& l = List(p.list);
    // Clamps the place into the list: -1 becomes 0, and 9 in a list of 4 becomes 4, its end.
    const size_t at = std::min(size_t(std::max(p.index, 0)), l.size());
    l.insert(l.begin() + long(at), node);
}

void TSceneHistory::Remove(const Place& p) {
    TNode* old = At(p);
    if (!old) return;
    std::vector<TNode*>& l = List(p.list);
    l.erase(l.begin() + p.index);
    if (scene.Editing()) scene.Editing()->ForgetNode(old);
    DestroyNode(old);
}

void TSceneHistory::AddOp(std::unique_ptr<Op> op) { open.push_back(std::move(op)); }

void TSceneHistory::Sync() {
    known[0] = scene.objects;
    known[1] = scene.controllers;
}

// Order counts as well: the same nodes in another order are a difference.
bool TSceneHistory::Known() const { return known[0] == scene.objects && known[1] == scene.controllers; }

void TSceneHistory::CloseStep() {
    if (open.empty()) return;
    history.Push(std::make_unique<SceneStep>(*this, std::move(open)));
    // A moved-from vector has no promised content, so it is emptied explicitly before the next
    // step gathers in it.
    open.clear();
}

void TSceneHistory::Flush() {
    if (applying || !base) return;
    const Place p = Find(base);
    // The node left the scene, so its pointer must not be followed; Find comes before Take for
    // this reason.
    if (p.index < 0) {
        base = nullptr;
        return;
    }
    Image now = Take(base);
    if (now.text == baseImage.text && SameVertices(now.vertices, baseImage.vertices)) return;
    AddOp(std::make_unique<NodeChange>(p, baseImage, now));
    bigNode = now.text.size() > kBigNodeText;
    // The baseline moves on with each recorded change, so a second Flush finds only what came
    // after the first.
    baseImage = std::move(now);
}

// Forgets any difference not yet recorded, so Flush has to run first where that difference
// matters.
void TSceneHistory::Rebase() {
    if (applying) return;
    base = scene.selectedNode;
    baseImage = base ? Take(base) : Image{};
    bigNode = baseImage.text.size() > kBigNodeText;
}

// Call it once the node is in its list, as its place is looked up there. Sync then keeps EndFrame
// from taking the new node for an unrecorded change.
void TSceneHistory::NodeInserted(TNode* node) {
    if (applying || !node) return;
    const Place p = Find(node);
    if (p.index >= 0) AddOp(std::make_unique<NodeExists>(p, Take(node), true));
    Sync();
}

// Call it while the node is still in its list, since its place and image are taken now.
void TSceneHistory::NodeRemoving(TNode* node) {
    if (applying || !node) return;
    if (node == base) {
        // The pending edit goes in ahead of the deletion, so undo first brings the node back as
        // edited and then takes the edit back.
        Flush();
        base = nullptr;
    }
    const Place p = Find(node);
    if (p.index >= 0) AddOp(std::make_unique<NodeExists>(p, Take(node), false));
    // Takes the node out of the known lists ahead of the caller's own removal, so both agree at
    // the frame's end.
    for (std::vector<TNode*>& l : known) l.erase(std::remove(l.begin(), l.end(), node), l.end());
}

void TSceneHistory::EndFrame(bool quiet, bool interaction, bool nodeListOpen) {
    if (applying) return;
    if (!Known()) {
        // Nodes came or went past the editing's operations: no step can
        // say what the scene was, so none is kept.
        if (history.UndoCount() + history.RedoCount() + open.size() > 0)
            g_Log.WriteLine("Undo: the scene's nodes changed without a step; the undo history starts again");
        open.clear();
        history.Clear(false);
        listTexts.clear();
        listWasOpen = false;
        Sync();
        Rebase();
    }
    // While playing nothing is recorded; what was edited meanwhile (the
    // node panel stays open) is one step once the play test ends.
    if (scene.playing) return;
    if (nodeListOpen && !listWasOpen) {
        // An edit made before the list opened is recorded on its own, so the texts remembered
        // below already include it.
        Flush();
        listFolders = scene.folders;
        listFolderIndex = scene.folderIndex;
        listTexts.clear();
        for (int list = 0; list < 2; ++list)
            for (TNode* n : List(list)) listTexts.push_back({n, Take(n).text});
    } else if (!nodeListOpen && listWasOpen) {
        // Accepted: the deletes are in the open step; the tree paths and
        // the folders join them.
        for (const auto& [node, text] : listTexts) {
            const Place p = Find(node);
            if (p.index < 0) continue;
            Image now = Take(node);
            if (now.text == text) continue;
            // Copied from the present image so that the vertices are equal and only the text shows
            // up as a difference.
            Image before = now;
            before.text = text;
            AddOp(std::make_unique<NodeChange>(p, before, now));
        }
        listTexts.clear();
        const bool foldersSame =
            listFolders.size() == scene.folders.size() && listFolderIndex == scene.folderIndex &&
            std::equal(listFolders.begin(), listFolders.end(), scene.folders.begin(), [](const auto& a, const auto& b) {
                return a.state == b.state && std::strcmp(a.path, b.path) == 0;
            });
        if (!foldersSame)
            AddOp(std::make_unique<FoldersChange>(listFolders, listFolderIndex, scene.folders, scene.folderIndex));
        // The selected node's text change may have just been recorded above; without a new
        // baseline Flush would record it a second time.
        Rebase();
    }
    listWasOpen = nodeListOpen;
    if (nodeListOpen) return;
    // Flush still works on the old node, because base changes only in Rebase.
    if (scene.selectedNode != base) {
        Flush();
        Rebase();
    }
    // During a drag the operations stay in the open list, so they join the same step as whatever
    // follows until the change is over.
    if (!quiet) return;
    // Taking a big node's text each frame is costly, so without input it is skipped; its change is
    // then found at the next frame with input or the next direct Flush.
    if (base && (!bigNode || interaction)) Flush();
    CloseStep();
}

void TSceneHistory::Select(const Place& p) {
    TNode* n = p.index >= 0 ? At(p) : nullptr;
    scene.SelectNode(n);
}

bool TSceneHistory::Undo() { return Step(true); }

bool TSceneHistory::Redo() { return Step(false); }

bool TSceneHistory::Step(bool back) {
    // An edit not yet closed becomes a step of its own, so undo takes back that edit first rather
    // than the step before it.
    Flush();
    CloseStep();
    if (!(back ? history.CanUndo() : history.CanRedo())) return false;
    applying = true;
    // The selection is dropped before the operations run, since they may destroy the selected
    // node.
    scene.SelectNode(nullptr);
    touched = {0, -1};
    if (back)
        history.Undo();
    else
        history.Redo();
    scene.Update(0.0f);
    // The operations changed the lists themselves; without this EndFrame would see unknown nodes
    // and drop the whole history.
    Sync();
    Select(touched);
    // Must come before Rebase, which does nothing while applying is set and would leave the
    // baseline on the old node.
    applying = false;
    Rebase();
    return true;
}

void TSceneHistory::Clear() {
    open.clear();
    history.Clear();
    Sync();
    listTexts.clear();
    listWasOpen = false;
    Rebase();
}
