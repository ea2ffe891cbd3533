/*
 * Shows a scrolled window onto the items vector and moves a selection index through it by press,
 * drag and wheel. The scroll bar's position is the top row: Relayout sets its range after the item
 * count or size changes, FirstRow reads it, and drawing, row lookup and pointer hits count from
 * that. User picks raise a command when the index really changes, while SetCurSel raises none
 * itself. Until ApplySkin has created the bar, the list works without scrolling.
 */
#include "gui/widgets/GUI_ListBox.h"

#include <algorithm>
#include <cmath>

#include "gui/GUI_Skin.h"
#include "gui/widgets/GUI_ScrollBar.h"

void GUI_ListBox::ApplySkin(const GUI_Skin& skin) {
    Base_Widget::ApplySkin(skin);
    if (const GUI_SkinElement* e = skin.Element(22)) SetMargins(e->left, e->top, e->right, e->bottom);
    if (skin.PartWidth(20, 0) > 0) scrollWidth = skin.PartWidth(20, 0);
    if (children.empty()) {
        auto* bar = new GUI_ScrollBar;
        AddChild(bar);
        bar->ApplySkin(skin);
        bar->SetStyle(1);
        bar->SetCommandSink(commandSink);
    }
    Relayout();
}

GUI_ScrollBar* GUI_ListBox::ScrollBar() const {
    // The cast holds only while the bar is child 0, so no other child may be added before it.
    return children.empty() ? nullptr : static_cast<GUI_ScrollBar*>(children[0]);
}

void GUI_ListBox::SetSize(float nw, float nh) {
    Base_Widget::SetSize(nw, nh);
    Relayout();
}

int GUI_ListBox::VisibleRows() const {
    const float inner = h - marginTop - marginBottom;
    // The last counted row needs half a row of spare height after it: 0.20 / 0.03 = 6.67 gives 6
    // rows, 0.19 / 0.03 = 6.33 gives 5.
    return std::max(0, int(inner / rowHeight - 0.5f));
}

void GUI_ListBox::Relayout() {
    GUI_ScrollBar* bar = ScrollBar();
    if (!bar) return;
    const float innerW = w - marginLeft - marginRight, innerH = h - marginTop - marginBottom;
    bar->SetPosition(innerW - scrollWidth, 0);
    bar->SetSize(scrollWidth, innerH);
    // The position is read before the range changes and set again after it, so the list stays
    // where it was scrolled if the new range allows.
    const int keep = bar->GetPos();
    const int max = int(items.size()) - VisibleRows();
    bar->SetRange(std::max(0, max));
    bar->SetPos(keep);
    if (max < 1) bar->Hide(); else bar->Show();
}

int GUI_ListBox::FirstRow() const {
    const GUI_ScrollBar* bar = ScrollBar();
    return bar && bar->IsVisible() ? bar->GetPos() : 0;
}

bool GUI_ListBox::RowRect(int row, GUI_Rect& out) const {
    if (row < 0 || row >= int(items.size())) return false;
    const int first = FirstRow();
    if (row < first || row >= first + VisibleRows()) return false;
    GUI_Rect in = ScreenRect(true);
    if (ScrollBar() && ScrollBar()->IsVisible()) in.w -= scrollWidth;
    out = {in.x, in.y + float(row - first) * rowHeight, in.w, rowHeight};
    return true;
}

void GUI_ListBox::ScrollToRow(int row) {
    GUI_Rect shown;
    GUI_ScrollBar* bar = ScrollBar();
    if (!bar || !bar->IsVisible() || RowRect(row, shown)) return;
    bar->SetPos(row);  // the row on top, or as near as the range goes
}

void GUI_ListBox::AddString(const char* s) {
    // A full list drops the string without notice; null is stored as an empty row, and longer text
    // is cut to 127 bytes.
    if (items.size() >= kMaxItems) return;
    std::string item = s ? s : "";
    if (item.size() > kItemLength) item.resize(kItemLength);
    items.push_back(item);
    Relayout();
}

const char* GUI_ListBox::GetString(int i) const {
    return i >= 0 && i < int(items.size()) ? items[size_t(i)].c_str() : "";
}

void GUI_ListBox::DeleteString(int i) {
    if (i < 0 || i >= int(items.size())) return;
    items.erase(items.begin() + i);
    // The index moves only when it would lie past the end; deleting the single entry leaves -1, no
    // selection.
    if (selection >= int(items.size())) selection = int(items.size()) - 1;
    Relayout();
}

void GUI_ListBox::SetCurSel(int i) {
    if (i < 0 || i >= int(items.size())) return;
    selection = i;
    KeepSelectionVisible();
}

void GUI_ListBox::ResetContent() {
    items.clear();
    selection = -1;
    Relayout();
}

void GUI_ListBox::KeepSelectionVisible() {
    GUI_ScrollBar* bar = ScrollBar();
    if (!bar || !bar->IsVisible() || selection < 0) return;
    const int first = bar->GetPos(), v = std::max(1, VisibleRows());
    if (selection < first) bar->SetPos(selection);
    // Scrolls no further than needed: with rows 0 to 5 shown, selecting 8 gives 8 - 6 + 1 = 3, so
    // rows 3 to 8 show.
    if (selection >= first + v) bar->SetPos(selection - v + 1);
}

void GUI_ListBox::DrawRows(GUI_Skin& skin, const GUI_Rect& area, const GUI_Rect& clip) {
    const int first = FirstRow();
    const GUI_Rect rows = Intersect(area, clip);
    for (int i = first; i < int(items.size()); ++i) {
        const float ry = area.y + float(i - first) * rowHeight;
        // Rows are drawn until one would start below the area, so a partly visible last row
        // appears too, cut off by the clip.
        if (ry >= area.y + area.h) break;
        const GUI_Rect row{area.x, ry, area.w, rowHeight};
        if (i == selection) skin.DrawElement(24, row.x, row.y, row.w, row.h, rows, WithAlpha(0xFFFFFF));
        skin.font.DrawTextInRect(items[size_t(i)].c_str(), rows.x, rows.y, rows.w, rows.h, row.x + 0.0075f, ry,
                                 rowHeight, WithAlpha(i == selection ? 0x379B9B : 0x37379B), false,
                                 GUI_Skin::kDepth);
    }
}

void GUI_ListBox::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    GUI_Rect in = ScreenRect(true);
    if (ScrollBar() && ScrollBar()->IsVisible()) in.w -= scrollWidth;
    skin.DrawElement(22, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
    DrawRows(skin, in, clip);
    skin.DrawElement(23, r.x, r.y, r.w, r.h, clip, WithAlpha(0xFFFFFF));
}

void GUI_ListBox::SelectAt(float py, float top, int code) {
    if (items.empty()) return;
    // Rounding down matters above the list: 0.01 over the top gives -1, not 0, so a drag there
    // with first row 5 picks row 4 and scrolls up.
    const int row = FirstRow() + int(std::floor((py - top) / rowHeight));
    const int pick = std::clamp(row, 0, int(items.size()) - 1);
    if (pick == selection) return;
    selection = pick;
    KeepSelectionVisible();
    Raise(code);
}

void GUI_ListBox::OnLButtonDown(float px, float py) {
    TakeFocusOnPress();
    GUI_ScrollBar* bar = ScrollBar();
    if (bar && bar->IsVisible() && bar->HitTest(px, py)) {
        bar->OnLButtonDown(px, py);
        return;
    }
    selecting = true;
    SetModalChild(this);
    SelectAt(py, ScreenRect(true).y, 9);
}

void GUI_ListBox::OnMouseMove(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnMouseMove(px, py);
        return;
    }
    if (selecting) SelectAt(py, ScreenRect(true).y, 9);
}

void GUI_ListBox::OnLButtonUp(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnLButtonUp(px, py);
        return;
    }
    // Without a press of its own the list holds no capture to release.
    if (!selecting) return;
    selecting = false;
    ReleaseModalChild(this);
}

void GUI_ListBox::OnMouseWheel(float delta) {
    if (items.empty()) return;
    const int step = int(std::lround(delta));
    // With nothing selected (-1), a single wheel step either way lands on row 0.
    const int pick = std::clamp(selection - step, 0, int(items.size()) - 1);
    if (pick == selection) return;
    selection = pick;
    KeepSelectionVisible();
    Raise(9);
}
