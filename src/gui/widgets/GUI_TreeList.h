// A tree of folders and items (items carry an opaque pointer-sized value),
// both kept sorted by name; folders are named by their path ("a/b", "\"
// accepted, the empty path is the root). Rows are the visible folders and
// items in depth-first order. A press selects a row (command 9 when it
// changed), a press on a folder's marker opens or closes it, a double click
// raises 11, and with Shift held a press drags the row: releasing over a
// folder moves the dragged folder or item into it, over an item into that
// item's folder, below the last row into the root. The selection is the
// folder or item itself, so it stays on it while the tree changes around it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gui/Base_Widget.h"

class GUI_ScrollBar;

class GUI_TreeList : public Base_Widget {
public:
    static constexpr int kNameLength = 128;
    static constexpr int kPathLength = 256;
    static constexpr int kMaxDepth = 64;          // deeper paths are cut here
    static constexpr size_t kMaxEntries = 65536;  // folders and items held at once

    GUI_TreeList();
    ~GUI_TreeList() override;
    const char* GetKindName() const override { return "ListBox"; }
    bool CanTakeFocus() const override { return true; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    void OnMouseMove(float px, float py) override;
    void OnDoubleClick(float px, float py) override;
    void OnMouseWheel(float delta) override;
    void OnHidden() override;
    void SetSize(float nw, float nh) override;

    using Base_Widget::GetSelection, Base_Widget::NextItem;
    void ResetContent() override;
    void AddFolder(const char* path) override;
    bool RenameFolder(const char* path, const char* newName) override;
    bool IsFolderOpen(const char* path) const override;
    void SetFolderOpen(const char* path, int open) override;
    void AddItem(const char* folderPath, const char* name, GUI_ItemValue value) override;
    // The root is no folder to delete: the empty path does nothing
    // (ResetContent empties the tree).
    void DeleteFolder(const char* path) override;
    GUI_Selection GetSelection(char* itemName, char* folderPath, GUI_ItemValue& value) const override;
    void RemoveItem(const char* itemName, const char* folderPath) override;
    void SetCurrentFolder(const char* path) override;
    bool NextItem(char* itemName, char* folderPath, GUI_ItemValue& value) override;
    virtual void Relayout();
    virtual void DrawRows(GUI_Skin& skin, const GUI_Rect& area, const GUI_Rect& clip);

    int RowCount() const { return int(rowCount); }
    // The row's text ("" out of range).
    std::string RowText(int row) const;
    // The selected row's index among the rows, -1 when nothing is selected
    // or the selection is inside a closed folder.
    int SelectedRow() const;
    // Folders and items held.
    size_t EntryCount() const { return entries; }
    GUI_ScrollBar* ScrollBar() const;
    // The screen rectangle of a row while it is shown; false when it is
    // scrolled away (or there is no such row).
    bool RowRect(int row, GUI_Rect& out) const;
    // Scrolls so that the row is shown, as the user would with the bar.
    void ScrollToRow(int row);

    struct Item {
        char name[kNameLength] = "";
        GUI_ItemValue value = 0;
    };
    struct ItemOrder {
        bool operator()(const Item& a, const Item& b) const;
    };
    // Nodes stay where they are while others come and go: the selection,
    // a drag and a walk point at them.
    using Items = std::multiset<Item, ItemOrder>;
    struct Folder {
        char name[kNameLength] = "";
        char id[kNameLength] = "";
        char parentId[kNameLength] = "";
        int depth = 0;
        bool open = false;
        Folder* parent = nullptr;
        std::map<std::string, std::unique_ptr<Folder>> folders;  // by name
        Items items;
    };
    struct Row {
        Folder* folder = nullptr;
        const Item* item = nullptr;  // null: the row is the folder itself
        bool operator==(const Row& o) const { return folder == o.folder && item == o.item; }
    };

private:
    Folder* Find(const char* path, bool create);
    const Folder* FindConst(const char* path) const;
    std::string PathOf(const Folder* f) const;
    const std::vector<Row>& Rows() const;
    void RowsOf(Folder* f, std::vector<Row>& out) const;
    int RowAt(float py) const;
    int FirstRow() const;
    int VisibleRows() const;
    void Renumber(Folder* f);
    // Whether the folder's contents are rows (it and every ancestor open).
    static bool Expanded(const Folder* f);
    static int Height(const Folder* f);
    static size_t CountEntries(const Folder* f);
    // The row count after a change that may show or hide many rows.
    void Recount();
    // A change that may have removed what the selection, a drag or the walk
    // pointed at.
    void Forget(const Folder* removed, const Item* removedItem);
    void MoveDragged(const Row& target);

    size_t entries = 0;
    Folder root;
    int folderCounter = 0;
    Row selected;  // folder null: nothing selected
    bool dragging = false, selecting = false;
    int hoverRow = -1;
    Row dragRow;
    float rowHeight = 0.03f, scrollWidth = 0.02f;
    size_t rowCount = 0;
    mutable std::vector<Row> rows;
    mutable bool rowsStale = true;
    // The walk of SetCurrentFolder / NextItem.
    std::vector<Row> walk;
    size_t walkAt = 0;
};
