// A tree of folders and items (items carry an opaque int value), both kept
// sorted by name; folders are named by their path ("a/b", "\" accepted,
// the empty path is the root). Rows are the visible folders and items in
// depth-first order. A press selects a row (command 9 when it changed), a
// press on a folder's marker opens or closes it, a double click raises 11,
// and with Shift held a press drags the row: releasing over a folder moves
// the dragged folder or item into it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "gui/Base_Widget.h"

class GUI_ScrollBar;

class GUI_TreeList : public Base_Widget {
public:
    static constexpr int kNameLength = 128;
    static constexpr int kMaxDepth = 64;          // deeper paths are cut here
    static constexpr size_t kMaxEntries = 65536;  // folders and items together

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
    void SetSize(float nw, float nh) override;

    void ResetContent() override;
    void AddFolder(const char* path) override;
    bool RenameFolder(const char* path, const char* newName) override;
    bool IsFolderOpen(const char* path) const override;
    void SetFolderOpen(const char* path, int open) override;
    void AddItem(const char* folderPath, const char* name, int value) override;
    void DeleteFolder(const char* path) override;
    void GetSelection(char* itemName, char* folderPath, int& value) const override;
    void RemoveItem(const char* itemName, const char* folderPath) override;
    void SetCurrentFolder(const char* path) override;
    bool NextItem(char* itemName, char* folderPath, int& value) override;
    virtual void Relayout();
    virtual void DrawRows(GUI_Skin& skin, const GUI_Rect& area, const GUI_Rect& clip);

    int RowCount() const;
    // The row's text ("" out of range) and whether it is a folder.
    std::string RowText(int row) const;
    int SelectedRow() const { return selectedRow; }
    GUI_ScrollBar* ScrollBar() const;
    // The screen rectangle of a row while it is shown; false when it is
    // scrolled away (or there is no such row).
    bool RowRect(int row, GUI_Rect& out) const;
    // Scrolls so that the row is shown, as the user would with the bar.
    void ScrollToRow(int row);

    struct Item {
        char name[kNameLength] = "";
        int value = 0;
    };
    struct Folder {
        char name[kNameLength] = "";
        char id[kNameLength] = "";
        char parentId[kNameLength] = "";
        int depth = 0;
        bool open = false;
        Folder* parent = nullptr;
        std::vector<std::unique_ptr<Folder>> folders;
        std::vector<Item> items;
    };
    struct Row {
        Folder* folder = nullptr;
        int item = -1;  // -1: the row is the folder itself
    };

private:
    Folder* Find(const char* path, bool create);
    const Folder* FindConst(const char* path) const;
    std::string PathOf(const Folder* f) const;
    void Rows(std::vector<Row>& out) const;
    void RowsOf(Folder* f, std::vector<Row>& out) const;
    int RowAt(float py) const;
    int FirstRow() const;
    int VisibleRows() const;
    void Renumber(Folder* f);
    static int Height(const Folder* f);
    void SortFolders(Folder* f);
    size_t entries = 0;
    Folder root;
    int folderCounter = 0;
    char selectedFolderId[kNameLength] = "";
    int selectedItem = -1;
    int selectedRow = -1;
    bool dragging = false, selecting = false;
    int hoverRow = -1;
    Row dragRow;
    float rowHeight = 0.03f, scrollWidth = 0.02f;
    // The walk of SetCurrentFolder / NextItem.
    std::vector<Row> walk;
    size_t walkAt = 0;
};
