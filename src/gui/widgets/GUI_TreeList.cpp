/*
 * Holds a tree of folders and items and shows it as a flat list of rows, cached until a change
 * marks it stale. Changes to the number of rows end in Relayout, which fits the scroll bar to the
 * new count. The selection, the dragged row and the item walk all point into the tree, so entries
 * are forgotten there before they are erased. The mouse works on row numbers: a press selects,
 * folds or starts a drag, and the release moves the dragged entry.
 */
#include "gui/widgets/GUI_TreeList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "engine/TInputDevices.h"
#include "gui/GUI_Skin.h"
#include "gui/widgets/GUI_ScrollBar.h"

namespace {
// The path's folder names (either separator; empty names dropped).
std::vector<std::string> Split(const char* path) {
    // A null path gives no names, and "a//b\c" gives a, b and c. Long names are cut to what a
    // folder's name array holds, so lookups match the stored names.
    std::vector<std::string> parts;
    std::string cur;
    for (const char* p = path ? path : ""; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else if (cur.size() < GUI_TreeList::kNameLength - 1) {
            cur.push_back(*p);
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    // Levels beyond the limit are dropped, so a path that is too deep leads to its ancestor at
    // kMaxDepth.
    if (parts.size() > size_t(GUI_TreeList::kMaxDepth)) parts.resize(GUI_TreeList::kMaxDepth);
    return parts;
}
}  // namespace

// The root must be open: a closed one would leave the list without rows, as RowsOf stops at a
// closed folder.
GUI_TreeList::GUI_TreeList() { root.open = true; }
GUI_TreeList::~GUI_TreeList() = default;

void GUI_TreeList::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (const GUI_SkinElement* e = skin.Element(22)) SetMargins(e->left, e->top, e->right, e->bottom);
    if (skin.PartWidth(20, 0) > 0) scrollWidth = skin.PartWidth(20, 0);
    // Made once, at the first skin. It must remain the first child, because ScrollBar() casts
    // children[0] without a check.
    if (children.empty()) {
        auto* bar = new GUI_ScrollBar;
        AddChild(bar);
        bar->ApplySkin(skin);
        bar->SetStyle(1);
    }
    Relayout();
}

GUI_ScrollBar* GUI_TreeList::ScrollBar() const {
    return children.empty() ? nullptr : static_cast<GUI_ScrollBar*>(children[0]);
}

void GUI_TreeList::SetSize(float nw, float nh) {
    Base_Widget::SetSize(nw, nh);
    Relayout();
}

// Half a row is held back: room for 10.4 rows counts as 9, and room for 10.6 as 10. A very low
// list gives 0.
int GUI_TreeList::VisibleRows() const { return std::max(0, int((h - marginTop - marginBottom) / rowHeight - 0.5f)); }

int GUI_TreeList::FirstRow() const {
    const GUI_ScrollBar* bar = ScrollBar();
    return bar && bar->IsVisible() ? bar->GetPos() : 0;
}

void GUI_TreeList::Relayout() {
    GUI_ScrollBar* bar = ScrollBar();
    if (!bar) return;
    bar->SetPosition(w - marginLeft - marginRight - scrollWidth, 0);
    bar->SetSize(scrollWidth, h - marginTop - marginBottom);
    // SetRange returns the position to 0, so it is saved here and put back afterwards, where
    // SetPos clamps it to the new range.
    const int keep = bar->GetPos();
    // With 30 rows and 12 visible the maximum is 18, and the last position shows rows 18 to 29.
    const int max = RowCount() - VisibleRows();
    bar->SetRange(std::max(0, max));
    bar->SetPos(keep);
    if (max < 1) bar->Hide(); else bar->Show();
}

// Compares names alone, so items of equal name count as equivalent and a key with just a name is
// enough for a lookup.
bool GUI_TreeList::ItemOrder::operator()(const Item& a, const Item& b) const { return std::strcmp(a.name, b.name) < 0; }

// True when the folder and all its ancestors are open, which means that its direct contents have
// rows.
bool GUI_TreeList::Expanded(const Folder* f) {
    for (; f; f = f->parent)
        if (!f->open) return false;
    return true;
}

// A folder's row comes before its contents, and its subfolders come before its items. The root
// gets no row of its own.
void GUI_TreeList::RowsOf(Folder* f, std::vector<Row>& out) const {
    if (f != &root) out.push_back({f, nullptr});
    if (!f->open) return;
    for (auto& sub : f->folders) RowsOf(sub.second.get(), out);
    for (const Item& item : f->items) out.push_back({f, &item});
}

const std::vector<GUI_TreeList::Row>& GUI_TreeList::Rows() const {
    if (rowsStale) {
        rows.clear();
        RowsOf(const_cast<Folder*>(&root), rows);
        rowsStale = false;
    }
    return rows;
}

// Counts from scratch, for changes that can add or remove many rows at once. Adding or removing a
// single entry adjusts rowCount by one instead.
void GUI_TreeList::Recount() {
    rowsStale = true;
    rowCount = Rows().size();
}

std::string GUI_TreeList::RowText(int row) const {
    const std::vector<Row>& all = Rows();
    if (row < 0 || row >= int(all.size())) return "";
    const Row& r = all[size_t(row)];
    return r.item ? r.item->name : r.folder->name;
}

int GUI_TreeList::SelectedRow() const {
    if (!selected.folder) return -1;
    const std::vector<Row>& all = Rows();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == selected) return int(i);
    // The selection can lie inside a closed folder; it is kept, but has no row.
    return -1;
}

GUI_TreeList::Folder* GUI_TreeList::Find(const char* path, bool create) {
    Folder* f = &root;
    for (const std::string& name : Split(path)) {
        auto at = f->folders.find(name);
        if (at == f->folders.end()) {
            // When the limit is reached halfway, the folders made so far remain: with room for one
            // entry, "a/b" creates a and returns null.
            if (!create || entries >= kMaxEntries) return nullptr;
            auto made = std::make_unique<Folder>();
            CopyText(made->name, name.c_str(), kNameLength);
            std::snprintf(made->id, kNameLength, "id%i", ++folderCounter);
            CopyText(made->parentId, f->id, kNameLength);
            made->depth = f->depth + 1;
            made->parent = f;
            at = f->folders.emplace(name, std::move(made)).first;
            ++entries;
            // Asks about the parent, since the new folder has a row only if everything above it is
            // open.
            if (Expanded(f)) ++rowCount;
            rowsStale = true;
        }
        f = at->second.get();
    }
    return f;
}

const GUI_TreeList::Folder* GUI_TreeList::FindConst(const char* path) const {
    return const_cast<GUI_TreeList*>(this)->Find(path, false);
}

std::string GUI_TreeList::PathOf(const Folder* f) const {
    std::string path;
    // Built from the inside out: "c", then "b/c", then "a/b/c". The root gives an empty path.
    for (; f && f != &root; f = f->parent) path = path.empty() ? std::string(f->name) : f->name + ("/" + path);
    return path;
}

// Counts what is below the folder but not the folder itself, so DeleteFolder adds one.
size_t GUI_TreeList::CountEntries(const Folder* f) {
    size_t n = f->items.size();
    for (const auto& sub : f->folders) n += 1 + CountEntries(sub.second.get());
    return n;
}

// Call this before erasing, as it compares pointers and climbs the parents of the rows. With an
// item given, rows of that item are affected; otherwise everything in or below the folder. The
// walk is dropped entirely, since it may point to what is going away.
void GUI_TreeList::Forget(const Folder* removed, const Item* removedItem) {
    auto gone = [&](const Row& r) {
        if (!r.folder) return false;
        if (removedItem) return r.item == removedItem;
        for (const Folder* f = r.folder; f; f = f->parent)
            if (f == removed) return true;
        return false;
    };
    if (gone(selected)) selected = Row();
    if (dragging && gone(dragRow)) dragging = false;
    walk.clear();
    walkAt = 0;
}

void GUI_TreeList::ResetContent() {
    // The root itself stays, and folderCounter runs on, so new folders do not repeat earlier ids.
    root.folders.clear();
    root.items.clear();
    entries = 0;
    selected = Row();
    dragging = false;
    walk.clear();
    walkAt = 0;
    Recount();
    Relayout();
}

void GUI_TreeList::AddFolder(const char* path) {
    Find(path, true);
    Relayout();
}

bool GUI_TreeList::RenameFolder(const char* path, const char* newName) {
    Folder* f = Find(path, false);
    // A name with a separator is refused because Split would take it apart, and no path could
    // reach the folder again.
    if (!f || f == &root || !newName || !newName[0] || std::strchr(newName, '/') || std::strchr(newName, '\\'))
        return false;
    char name[kNameLength];
    CopyText(name, newName, kNameLength);
    auto& siblings = f->parent->folders;
    // Checked with the shortened name, since two long names may become equal once cut. Renaming a
    // folder to its own name is allowed.
    if (siblings.count(name) && siblings.at(name).get() != f) return false;
    // The folder object itself moves to its new place among its siblings.
    auto node = siblings.extract(f->name);
    // The key and the folder's own name must stay equal, because deleting and moving look the
    // folder up by its name.
    node.key() = name;
    CopyText(f->name, name, kNameLength);
    siblings.insert(std::move(node));
    rowsStale = true;
    return true;
}

bool GUI_TreeList::IsFolderOpen(const char* path) const {
    const Folder* f = FindConst(path);
    return f && f->open;
}

void GUI_TreeList::SetFolderOpen(const char* path, int open) {
    if (Folder* f = Find(path, false)) {
        // Any value other than 1 closes the folder, except for the root, which stays open.
        f->open = open == 1 || f == &root;
        Recount();
        Relayout();
    }
}

void GUI_TreeList::AddItem(const char* folderPath, const char* name, GUI_ItemValue value) {
    Folder* f = Find(folderPath, true);
    // Checked again after Find, which may have used up the last free entries for new folders.
    if (!f || entries >= kMaxEntries) return;
    Item item;
    CopyText(item.name, name, kNameLength);
    item.value = value;
    // After the items of the same name, as the list keeps them.
    f->items.insert(item);
    ++entries;
    if (Expanded(f)) {
        ++rowCount;
        rowsStale = true;
    }
    Relayout();
}

void GUI_TreeList::DeleteFolder(const char* path) {
    Folder* f = Find(path, false);
    if (!f || f == &root) return;
    // The subtree must still exist for counting and for Forget, so the erase comes after both.
    entries -= 1 + CountEntries(f);
    Forget(f, nullptr);
    f->parent->folders.erase(f->name);
    Recount();
    Relayout();
}

// Both buffers may be null; otherwise they need room for kNameLength and kPathLength characters.
// For an item the path is that of its folder, for a folder its own.
GUI_Selection GUI_TreeList::GetSelection(char* itemName, char* folderPath, GUI_ItemValue& value) const {
    Base_Widget::GetSelection(itemName, folderPath, value);
    if (!selected.folder) return GUI_SelNothing;
    if (folderPath) CopyText(folderPath, PathOf(selected.folder).c_str(), kPathLength);
    if (!selected.item) return GUI_SelFolder;
    if (itemName) CopyText(itemName, selected.item->name, kNameLength);
    value = selected.item->value;
    return GUI_SelItem;
}

void GUI_TreeList::RemoveItem(const char* itemName, const char* folderPath) {
    Folder* f = Find(folderPath, false);
    if (!f || !itemName) return;
    Item key;
    CopyText(key.name, itemName, kNameLength);
    auto it = f->items.lower_bound(key);
    // lower_bound may stop at the next greater name, hence the comparison. Among items of equal
    // name, the first one is removed.
    if (it == f->items.end() || std::strcmp(it->name, key.name) != 0) return;
    Forget(nullptr, &*it);
    f->items.erase(it);
    --entries;
    if (Expanded(f)) --rowCount;
    rowsStale = true;
    Relayout();
}

// Starts the walk that NextItem continues. The list is a snapshot: items added later are not in
// it, and an unknown path leaves it empty.
void GUI_TreeList::SetCurrentFolder(const char* path) {
    walk.clear();
    walkAt = 0;
    Folder* f = Find(path, false);
    if (!f) return;
    // Every item below, depth first, regardless of what is open.
    std::function<void(Folder*)> visit = [&](Folder* d) {
        for (auto& sub : d->folders) visit(sub.second.get());
        for (const Item& item : d->items) walk.push_back({d, &item});
    };
    visit(f);
}

bool GUI_TreeList::NextItem(char* itemName, char* folderPath, GUI_ItemValue& value) {
    if (walkAt >= walk.size()) return false;
    const Row& r = walk[walkAt++];
    if (itemName) CopyText(itemName, r.item->name, kNameLength);
    if (folderPath) CopyText(folderPath, PathOf(r.folder).c_str(), kPathLength);
    value = r.item->value;
    return true;
}

void GUI_TreeList::DrawRows(GUI_Skin& skin, const GUI_Rect& area, const GUI_Rect& clip) {
    const std::vector<Row>& all = Rows();
    const GUI_Rect inside = Intersect(area, clip);
    const int first = FirstRow(), chosen = SelectedRow();
    const float indent = 0.75f * rowHeight;
    for (int i = first; i < int(all.size()); ++i) {
        const float ry = area.y + float(i - first) * rowHeight;
        // Stops at the first row that starts below the area, so a partly visible last row is still
        // drawn and then clipped.
        if (ry >= area.y + area.h) break;
        const Row& r = all[size_t(i)];
        // Items stand one indent to the right of their folder: a folder of depth 2 is drawn at
        // indent 1, its items at indent 2.
        const int depth = r.item ? r.folder->depth : r.folder->depth - 1;
        if (i == chosen || (dragging && i == hoverRow))
            skin.DrawElement(24, area.x, ry, area.w, rowHeight, inside, WithAlpha(0xFFFFFF));
        const float x0 = area.x + float(depth) * indent;
        char label[kNameLength + 4];
        if (!r.item)
            std::snprintf(label, sizeof label, "%s %s", r.folder->open ? "-" : "+", r.folder->name);
        else
            std::snprintf(label, sizeof label, "%s", r.item->name);
        skin.font.DrawTextInRect(label, inside.x, inside.y, inside.w, inside.h, x0 + 0.0075f, ry, rowHeight,
                                 WithAlpha(i == chosen ? 0x379B9B : 0x37379B), false, GUI_Skin::kDepth);
    }
}

void GUI_TreeList::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    GUI_Rect in = ScreenRect(true);
    if (ScrollBar() && ScrollBar()->IsVisible()) in.w -= scrollWidth;
    skin.DrawElement(22, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
    DrawRows(skin, in, clip);
    skin.DrawElement(23, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
}

bool GUI_TreeList::RowRect(int row, GUI_Rect& out) const {
    const int first = FirstRow();
    if (row < 0 || row >= RowCount() || row < first || row >= first + VisibleRows()) return false;
    GUI_Rect in = ScreenRect(true);
    if (ScrollBar() && ScrollBar()->IsVisible()) in.w -= scrollWidth;
    out = {in.x, in.y + float(row - first) * rowHeight, in.w, rowHeight};
    return true;
}

void GUI_TreeList::ScrollToRow(int row) {
    GUI_Rect shown;
    GUI_ScrollBar* bar = ScrollBar();
    // A row already in full view causes no scrolling; another one goes to the top, as far as the
    // bar's range allows.
    if (!bar || !bar->IsVisible() || RowRect(row, shown)) return;
    bar->SetPos(row);
}

// The result can be negative or past the last row, so callers clamp or check it. With first row 5,
// a point 2.3 rows down gives 7.
int GUI_TreeList::RowAt(float py) const {
    const float top = ScreenRect(true).y;
    return FirstRow() + int(std::floor((py - top) / rowHeight));
}

void GUI_TreeList::OnLButtonDown(float px, float py) {
    TakeFocusOnPress();
    GUI_ScrollBar* bar = ScrollBar();
    // The bar is tried first, before the list takes the capture for itself.
    if (bar && bar->IsVisible() && bar->HitTest(px, py)) {
        bar->OnLButtonDown(px, py);
        return;
    }
    const std::vector<Row>& all = Rows();
    SetModalChild(this);
    selecting = true;
    if (all.empty()) return;
    // A press below the last row selects the last row.
    const int row = std::clamp(RowAt(py), 0, int(all.size()) - 1);
    // A copy, because folding below rebuilds the vector that the row came from.
    const Row r = all[size_t(row)];
    const bool changed = !(r == selected);
    selected = r;
    // With shift held, the press starts a drag and does not fold the folder.
    if (g_Input.IsKeyDown(DIK_LSHIFT) || g_Input.IsKeyDown(DIK_RSHIFT)) {
        dragging = true;
        dragRow = r;
        hoverRow = row;
    } else if (!r.item) {
        const float depth = float(r.folder->depth - 1), indent = 0.75f * rowHeight;
        const float left = ScreenRect(true).x, at = px - left;
        // Folds only when the press is within one indent of where the label starts. At depth 2 and
        // a row height of 0.03, that is from 0.0225 to 0.045.
        if (at >= depth * indent && at < (depth + 1) * indent) {
            GUI_ScrollBar* b = ScrollBar();
            const int keep = b ? b->GetPos() : 0;
            r.folder->open = !r.folder->open;
            Recount();
            Relayout();
            if (b) b->SetPos(keep);
        }
    }
    if (changed) Raise(9);
}

void GUI_TreeList::OnMouseMove(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnMouseMove(px, py);
        return;
    }
    if (dragging) hoverRow = RowAt(py);
}

void GUI_TreeList::OnHidden() {
    dragging = selecting = false;
}

void GUI_TreeList::OnLButtonUp(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnLButtonUp(px, py);
        return;
    }
    if (selecting) ReleaseModalChild(this);
    selecting = false;
    if (!dragging) return;
    dragging = false;
    const std::vector<Row>& all = Rows();
    const int row = RowAt(py);
    if (row >= 0 && row < int(all.size())) {
        MoveDragged(all[size_t(row)]);
        return;
    }
    // Below the last row, inside the list: the root.
    GUI_Rect in = ScreenRect(true);
    if (ScrollBar() && ScrollBar()->IsVisible()) in.w -= scrollWidth;
    if (row >= int(all.size()) && px > in.x && px < in.x + in.w && py < in.y + in.h) MoveDragged({&root, nullptr});
}

void GUI_TreeList::MoveDragged(const Row& onto) {
    // Dropped on an item: into that item's folder.
    Folder* target = onto.folder;
    Folder* source = dragRow.folder;
    if (dragRow.item) {
        if (target == source) return;
        // The dragged item itself among those of its name; its node moves, so it stays selected.
        auto [it, stop] = source->items.equal_range(*dragRow.item);
        while (it != stop && &*it != dragRow.item) ++it;
        if (it == stop) return;
        auto node = source->items.extract(it);
        target->items.insert(std::move(node));
        // The item's address survives the move, but a row also names its folder; without this
        // update SelectedRow would find no match.
        if (selected == dragRow) selected.folder = target;
        dragRow.folder = target;
    } else {
        // Never into itself or below itself; never onto the folder it is in already.
        for (Folder* f = target; f; f = f->parent)
            if (f == source) return;
        if (source->parent == target) return;
        // The tree stays within its depth limit (and so within the stack).
        if (target->depth + Height(source) > kMaxDepth) return;
        // A folder holds one subfolder per name, so a clash cancels the move.
        if (target->folders.count(source->name)) return;
        auto node = source->parent->folders.extract(source->name);
        if (node.empty()) return;
        source->parent = target;
        target->folders.insert(std::move(node));
        // Needs the new parent set above, from which it takes the id and depth.
        Renumber(source);
    }
    // The walk stores folders beside items, and a move can make those pairs wrong.
    walk.clear();
    walkAt = 0;
    Recount();
    Relayout();
}

// Includes the folder itself, so one without subfolders has height 1. Added to the target's depth,
// this gives the deepest level after a move: 3 + 2 reaches 5.
int GUI_TreeList::Height(const Folder* f) {
    int tallest = 0;
    for (const auto& sub : f->folders) tallest = std::max(tallest, Height(sub.second.get()));
    return tallest + 1;
}

void GUI_TreeList::Renumber(Folder* f) {
    // The folder is updated before its subfolders, which copy its new id and depth.
    std::snprintf(f->id, kNameLength, "id%i", ++folderCounter);
    CopyText(f->parentId, f->parent->id, kNameLength);
    f->depth = f->parent->depth + 1;
    for (auto& sub : f->folders) Renumber(sub.second.get());
}

void GUI_TreeList::OnDoubleClick(float, float) { Raise(11); }

void GUI_TreeList::OnMouseWheel(float delta) {
    const std::vector<Row>& all = Rows();
    if (all.empty()) return;
    const int at = SelectedRow();
    // A positive delta moves up: from row 4, a delta of -1 picks row 5. With no selected row the
    // start is -1, and the clamp makes a single step either way land on row 0.
    const int pick = std::clamp(at - int(std::lround(delta)), 0, int(all.size()) - 1);
    if (pick == at) return;
    selected = all[size_t(pick)];
    GUI_ScrollBar* bar = ScrollBar();
    if (bar && bar->IsVisible()) {
        const int first = bar->GetPos(), v = std::max(1, VisibleRows());
        if (pick < first) bar->SetPos(pick);
        // Scrolls just far enough: with first row 3 and 10 visible, picking row 13 sets the
        // position to 4.
        if (pick >= first + v) bar->SetPos(pick - v + 1);
    }
    Raise(9);
}
