// A list of text rows with one selected row and a vertical scroll bar
// (child 0, hidden while every row fits). A press selects the row under the
// cursor (command 9 when the selection changed) and captures the mouse, so
// dragging keeps selecting; the wheel steps the selection while focused.
#pragma once

#include <string>
#include <vector>

#include "gui/Base_Widget.h"

class GUI_ScrollBar;

class GUI_ListBox : public Base_Widget {
public:
    static constexpr size_t kItemLength = 127;
    static constexpr size_t kMaxItems = 65536;  // a list never grows past this

    const char* GetKindName() const override { return "ListBox"; }
    bool CanTakeFocus() const override { return true; }
    void ApplySkin(const GUI_Skin& skin) override;
    void Draw(GUI_Skin& skin) override;
    void OnLButtonDown(float px, float py) override;
    void OnLButtonUp(float px, float py) override;
    // Hidden while held: the press is over.
    void OnHidden() override { selecting = false; }
    void OnMouseMove(float px, float py) override;
    void OnMouseWheel(float delta) override;
    void SetSize(float nw, float nh) override;

    void AddString(const char* s) override;
    const char* GetString(int i) const override;
    void DeleteString(int i) override;
    int GetCount() const override { return int(items.size()); }
    int GetCurSel() const override { return selection; }
    void SetCurSel(int i) override;
    void ResetContent() override;
    virtual void Relayout();

    GUI_ScrollBar* ScrollBar() const;
    // The screen rectangle of a row while it is shown; false when it is
    // scrolled away (or there is no such row).
    virtual bool RowRect(int row, GUI_Rect& out) const;
    // Scrolls so that the row is shown, as the user would with the bar.
    void ScrollToRow(int row);
    int VisibleRows() const;
    int FirstRow() const;
    float RowHeight() const { return rowHeight; }

protected:
    // Rows drawn in the rectangle (its top is row FirstRow()).
    void DrawRows(GUI_Skin& skin, const GUI_Rect& area, const GUI_Rect& clip);
    void SelectAt(float py, float top, int code);
    void KeepSelectionVisible();
    std::vector<std::string> items;
    float rowHeight = 0.03f;
    float scrollWidth = 0.02f;
    bool selecting = false;
};
