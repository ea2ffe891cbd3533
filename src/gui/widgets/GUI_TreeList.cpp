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
    if (parts.size() > size_t(GUI_TreeList::kMaxDepth)) parts.resize(GUI_TreeList::kMaxDepth);
    return parts;
}
bool ByName(const std::unique_ptr<GUI_TreeList::Folder>& a, const std::unique_ptr<GUI_TreeList::Folder>& b) {
    return std::strcmp(a->name, b->name) < 0;
}
}  // namespace

GUI_TreeList::GUI_TreeList() { root.open = true; }
GUI_TreeList::~GUI_TreeList() = default;

void GUI_TreeList::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (const GUI_SkinElement* e = skin.Element(22)) SetMargins(e->left, e->top, e->right, e->bottom);
    if (skin.PartWidth(20, 0) > 0) scrollWidth = skin.PartWidth(20, 0);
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
    const int keep = bar->GetPos();
    const int max = RowCount() - VisibleRows();
    bar->SetRange(std::max(0, max));
    bar->SetPos(keep);
    if (max < 1) bar->Hide(); else bar->Show();
}

void GUI_TreeList::RowsOf(Folder* f, std::vector<Row>& out) const {
    if (f != &root) out.push_back({f, -1});
    if (!f->open) return;
    for (auto& sub : f->folders) RowsOf(sub.get(), out);
    for (size_t i = 0; i < f->items.size(); ++i) out.push_back({f, int(i)});
}

void GUI_TreeList::Rows(std::vector<Row>& out) const {
    out.clear();
    RowsOf(const_cast<Folder*>(&root), out);
}

int GUI_TreeList::RowCount() const {
    std::vector<Row> rows;
    Rows(rows);
    return int(rows.size());
}

std::string GUI_TreeList::RowText(int row) const {
    std::vector<Row> rows;
    Rows(rows);
    if (row < 0 || row >= int(rows.size())) return "";
    const Row& r = rows[size_t(row)];
    return r.item < 0 ? r.folder->name : r.folder->items[size_t(r.item)].name;
}

GUI_TreeList::Folder* GUI_TreeList::Find(const char* path, bool create) {
    Folder* f = &root;
    for (const std::string& name : Split(path)) {
        Folder* next = nullptr;
        for (auto& sub : f->folders)
            if (name == sub->name) next = sub.get();
        if (!next) {
            if (!create || entries >= kMaxEntries) return nullptr;
            auto made = std::make_unique<Folder>();
            CopyText(made->name, name.c_str(), kNameLength);
            std::snprintf(made->id, kNameLength, "id%i", ++folderCounter);
            CopyText(made->parentId, f->id, kNameLength);
            made->depth = f->depth + 1;
            made->parent = f;
            next = made.get();
            f->folders.push_back(std::move(made));
            SortFolders(f);
            ++entries;
        }
        f = next;
    }
    return f;
}

const GUI_TreeList::Folder* GUI_TreeList::FindConst(const char* path) const {
    return const_cast<GUI_TreeList*>(this)->Find(path, false);
}

std::string GUI_TreeList::PathOf(const Folder* f) const {
    std::string path;
    for (; f && f != &root; f = f->parent) path = path.empty() ? std::string(f->name) : f->name + ("/" + path);
    return path;
}

void GUI_TreeList::SortFolders(Folder* f) { std::stable_sort(f->folders.begin(), f->folders.end(), ByName); }

void GUI_TreeList::ResetContent() {
    root.folders.clear();
    root.items.clear();
    entries = 0;
    selectedFolderId[0] = 0;
    selectedItem = selectedRow = -1;
    walk.clear();
    Relayout();
}

void GUI_TreeList::AddFolder(const char* path) {
    Find(path, true);
    Relayout();
}

bool GUI_TreeList::RenameFolder(const char* path, const char* newName) {
    Folder* f = Find(path, false);
    if (!f || f == &root || !newName || !newName[0] || std::strchr(newName, '/') || std::strchr(newName, '\\'))
        return false;
    for (auto& sib : f->parent->folders)
        if (sib.get() != f && std::strncmp(sib->name, newName, kNameLength - 1) == 0) return false;
    CopyText(f->name, newName, kNameLength);
    SortFolders(f->parent);
    return true;
}

bool GUI_TreeList::IsFolderOpen(const char* path) const {
    const Folder* f = FindConst(path);
    return f && f->open;
}

void GUI_TreeList::SetFolderOpen(const char* path, int open) {
    if (Folder* f = Find(path, false)) {
        f->open = open == 1 || f == &root;
        Relayout();
    }
}

void GUI_TreeList::AddItem(const char* folderPath, const char* name, int value) {
    Folder* f = Find(folderPath, true);
    if (!f || entries >= kMaxEntries) return;
    Item item;
    CopyText(item.name, name, kNameLength);
    item.value = value;
    auto at = std::upper_bound(f->items.begin(), f->items.end(), item,
                               [](const Item& a, const Item& b) { return std::strcmp(a.name, b.name) < 0; });
    f->items.insert(at, item);
    ++entries;
    Relayout();
}

void GUI_TreeList::DeleteFolder(const char* path) {
    Folder* f = Find(path, false);
    if (!f) return;
    if (f == &root) {
        ResetContent();
        return;
    }
    Folder* p = f->parent;
    for (auto it = p->folders.begin(); it != p->folders.end(); ++it)
        if (it->get() == f) {
            p->folders.erase(it);
            break;
        }
    selectedFolderId[0] = 0;
    selectedItem = selectedRow = -1;
    walk.clear();
    Relayout();
}

void GUI_TreeList::GetSelection(char* itemName, char* folderPath, int& value) const {
    Base_Widget::GetSelection(itemName, folderPath, value);
    std::vector<Row> rows;
    Rows(rows);
    if (selectedRow < 0 || selectedRow >= int(rows.size())) return;
    const Row& r = rows[size_t(selectedRow)];
    if (folderPath) CopyText(folderPath, PathOf(r.folder).c_str(), 256);
    if (r.item >= 0) {
        if (itemName) CopyText(itemName, r.folder->items[size_t(r.item)].name, kNameLength);
        value = r.folder->items[size_t(r.item)].value;
    }
}

void GUI_TreeList::RemoveItem(const char* itemName, const char* folderPath) {
    Folder* f = Find(folderPath, false);
    if (!f || !itemName) return;
    for (size_t i = 0; i < f->items.size(); ++i)
        if (std::strcmp(f->items[i].name, itemName) == 0) {
            std::vector<Row> rows;
            Rows(rows);
            if (selectedRow >= 0 && selectedRow < int(rows.size()) && rows[size_t(selectedRow)].folder == f &&
                rows[size_t(selectedRow)].item == int(i))
                selectedRow = selectedItem = -1;
            f->items.erase(f->items.begin() + long(i));
            walk.clear();
            break;
        }
    Relayout();
}

void GUI_TreeList::SetCurrentFolder(const char* path) {
    walk.clear();
    walkAt = 0;
    Folder* f = Find(path, false);
    if (!f) return;
    // Every item below, depth first, regardless of what is open.
    std::function<void(Folder*)> visit = [&](Folder* d) {
        for (auto& sub : d->folders) visit(sub.get());
        for (size_t i = 0; i < d->items.size(); ++i) walk.push_back({d, int(i)});
    };
    visit(f);
}

bool GUI_TreeList::NextItem(char* itemName, char* folderPath, int& value) {
    if (walkAt >= walk.size()) return false;
    const Row& r = walk[walkAt++];
    if (itemName) CopyText(itemName, r.folder->items[size_t(r.item)].name, kNameLength);
    if (folderPath) CopyText(folderPath, PathOf(r.folder).c_str(), 256);
    value = r.folder->items[size_t(r.item)].value;
    return true;
}

void GUI_TreeList::DrawRows(GUI_Skin& skin, const GUI_Rect& area, const GUI_Rect& clip) {
    std::vector<Row> rows;
    Rows(rows);
    const GUI_Rect inside = Intersect(area, clip);
    const int first = FirstRow();
    const float indent = 0.75f * rowHeight;
    for (int i = first; i < int(rows.size()); ++i) {
        const float ry = area.y + float(i - first) * rowHeight;
        if (ry >= area.y + area.h) break;
        const Row& r = rows[size_t(i)];
        const int depth = r.item < 0 ? r.folder->depth - 1 : r.folder->depth;
        if (i == selectedRow || (dragging && i == hoverRow))
            skin.DrawElement(24, area.x, ry, area.w, rowHeight, inside, WithAlpha(0xFFFFFF));
        const float x0 = area.x + float(depth) * indent;
        char label[kNameLength + 4];
        if (r.item < 0)
            std::snprintf(label, sizeof label, "%s %s", r.folder->open ? "-" : "+", r.folder->name);
        else
            std::snprintf(label, sizeof label, "%s", r.folder->items[size_t(r.item)].name);
        skin.font.DrawTextInRect(label, inside.x, inside.y, inside.w, inside.h, x0 + 0.0075f, ry, rowHeight,
                                 WithAlpha(i == selectedRow ? 0x379B9B : 0x37379B), false, GUI_Skin::kDepth);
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
    if (!bar || !bar->IsVisible() || RowRect(row, shown)) return;
    bar->SetPos(row);
}

int GUI_TreeList::RowAt(float py) const {
    const float top = ScreenRect(true).y;
    return FirstRow() + int(std::floor((py - top) / rowHeight));
}

void GUI_TreeList::OnLButtonDown(float px, float py) {
    TakeFocusOnPress();
    GUI_ScrollBar* bar = ScrollBar();
    if (bar && bar->IsVisible() && bar->HitTest(px, py)) {
        bar->OnLButtonDown(px, py);
        return;
    }
    std::vector<Row> rows;
    Rows(rows);
    SetModalChild(this);
    selecting = true;
    if (rows.empty()) return;
    const int row = std::clamp(RowAt(py), 0, int(rows.size()) - 1);
    const Row r = rows[size_t(row)];
    const bool changed = row != selectedRow;
    selectedRow = row;
    CopyText(selectedFolderId, r.folder->id, kNameLength);
    selectedItem = r.item;
    if (g_Input.IsKeyDown(DIK_LSHIFT) || g_Input.IsKeyDown(DIK_RSHIFT)) {
        dragging = true;
        dragRow = r;
        hoverRow = row;
    } else if (r.item < 0) {
        const float depth = float(r.folder->depth - 1), indent = 0.75f * rowHeight;
        const float left = ScreenRect(true).x, at = px - left;
        if (at >= depth * indent && at < (depth + 1) * indent) {
            GUI_ScrollBar* b = ScrollBar();
            const int keep = b ? b->GetPos() : 0;
            r.folder->open = !r.folder->open;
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

void GUI_TreeList::OnLButtonUp(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnLButtonUp(px, py);
        return;
    }
    if (selecting) ReleaseModalChild(this);
    selecting = false;
    if (!dragging) return;
    dragging = false;
    std::vector<Row> rows;
    Rows(rows);
    const int row = RowAt(py);
    if (row < 0 || row >= int(rows.size()) || rows[size_t(row)].item >= 0) return;
    Folder* target = rows[size_t(row)].folder;
    Folder* source = dragRow.folder;
    bool known = false;  // the dragged row must still be in the tree
    for (const Row& r : rows) known = known || (r.folder == source && r.item == dragRow.item);
    if (!known) return;
    if (dragRow.item >= 0) {
        if (target == source) return;
        Item moved = source->items[size_t(dragRow.item)];
        source->items.erase(source->items.begin() + dragRow.item);
        auto at = std::upper_bound(target->items.begin(), target->items.end(), moved,
                                   [](const Item& a, const Item& b) { return std::strcmp(a.name, b.name) < 0; });
        target->items.insert(at, moved);
    } else {
        // Never into itself or below itself; never onto the folder it is in already.
        for (Folder* f = target; f; f = f->parent)
            if (f == source) return;
        if (source->parent == target) return;
        // The tree stays within its depth limit (and so within the stack).
        if (target->depth + Height(source) > kMaxDepth) return;
        for (auto& sib : target->folders)
            if (std::strcmp(sib->name, source->name) == 0) return;
        Folder* from = source->parent;
        std::unique_ptr<Folder> owned;
        for (auto it = from->folders.begin(); it != from->folders.end(); ++it)
            if (it->get() == source) {
                owned = std::move(*it);
                from->folders.erase(it);
                break;
            }
        owned->parent = target;
        target->folders.push_back(std::move(owned));
        SortFolders(target);
        Renumber(source);
    }
    selectedRow = -1;
    selectedItem = -1;
    Relayout();
}

int GUI_TreeList::Height(const Folder* f) {
    int tallest = 0;
    for (const auto& sub : f->folders) tallest = std::max(tallest, Height(sub.get()));
    return tallest + 1;
}

void GUI_TreeList::Renumber(Folder* f) {
    std::snprintf(f->id, kNameLength, "id%i", ++folderCounter);
    CopyText(f->parentId, f->parent->id, kNameLength);
    f->depth = f->parent->depth + 1;
    for (auto& sub : f->folders) Renumber(sub.get());
}

void GUI_TreeList::OnDoubleClick(float, float) { Raise(11); }

void GUI_TreeList::OnMouseWheel(float delta) {
    const int count = RowCount();
    if (count == 0) return;
    const int pick = std::clamp(selectedRow - int(std::lround(delta)), 0, count - 1);
    if (pick == selectedRow) return;
    selectedRow = pick;
    GUI_ScrollBar* bar = ScrollBar();
    if (bar && bar->IsVisible()) {
        const int first = bar->GetPos(), v = std::max(1, VisibleRows());
        if (pick < first) bar->SetPos(pick);
        if (pick >= first + v) bar->SetPos(pick - v + 1);
    }
    Raise(9);
}
