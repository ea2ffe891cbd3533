/*
 * Keeps a closed box and an open drop-down in one widget, told apart by the open flag, the height
 * h and the static s_open. OnLButtonDown opens it by growing h, entering itself in s_open and
 * taking the mouse; Close undoes all three, whether called by a second press, by hiding or by
 * another box that opens. boxHeight holds the height of the box alone, and layout, drawing and row
 * lookup measure the list from it. Render leaves an open box out, and RenderOpen draws it later
 * through the same Draw.
 */
#include "gui/widgets/GUI_ComboBox.h"

#include <algorithm>

#include "gui/GUI_Skin.h"
#include "gui/widgets/GUI_ScrollBar.h"

GUI_ComboBox* GUI_ComboBox::s_open = nullptr;

GUI_ComboBox::~GUI_ComboBox() {
    // Clears the shared pointer so that OpenOne does not hand out a destroyed box.
    if (s_open == this) s_open = nullptr;
}

void GUI_ComboBox::ApplySkin(const GUI_Skin& skin) {
    GUI_ListBox::ApplySkin(skin);
    // The list box has just set margins from its own element 22, so element 27 replaces them here
    // and the layout runs again.
    if (const GUI_SkinElement* e = skin.Element(27)) SetMargins(e->left, e->top, e->right, e->bottom);
    Relayout();
}

void GUI_ComboBox::SetSize(float nw, float nh) {
    Base_Widget::SetSize(nw, nh);
    if (!open) boxHeight = nh;
    Relayout();
}

void GUI_ComboBox::Relayout() {
    GUI_ScrollBar* bar = ScrollBar();
    if (!bar) return;
    // The scroll bar belongs to the drop-down part below the box.
    const float innerW = w - marginLeft - marginRight;
    // A drop height of 0.1237 with rows of 0.03 gives int(4.12) = 4 rows; 10 items then leave a
    // range of 6, where the last page shows rows 6 to 9.
    const int rows = std::max(1, int(kDropHeight / rowHeight));
    // Child positions count from inside the margins, so the top margin is taken off to start the
    // bar at the box's lower edge.
    bar->SetPosition(innerW - scrollWidth, boxHeight - marginTop);
    bar->SetSize(scrollWidth, kDropHeight);
    const int keep = bar->GetPos();
    const int max = int(items.size()) - rows;
    bar->SetRange(std::max(0, max));
    bar->SetPos(keep);
    if (open && max >= 1) bar->Show(); else bar->Hide();
}

bool GUI_ComboBox::RowRect(int row, GUI_Rect& out) const {
    if (!open || row < 0 || row >= int(items.size())) return false;
    const int first = FirstRow(), rows = std::max(1, int(kDropHeight / rowHeight));
    if (row < first || row >= first + rows) return false;
    const GUI_Rect r = ScreenRect(false);
    float width = r.w - marginLeft - marginRight;
    if (ScrollBar() && ScrollBar()->IsVisible()) width -= scrollWidth;
    out = {r.x + marginLeft, r.y + boxHeight + float(row - first) * rowHeight, width, rowHeight};
    return true;
}

void GUI_ComboBox::GetClipRect(GUI_Rect& rect, bool inner) const {
    if (!open) {
        Base_Widget::GetClipRect(rect, inner);
        return;
    }
    rect = Intersect(ScreenRect(inner), {0, 0, 1, 1});
}

void GUI_ComboBox::Render(GUI_Skin& skin) {
    // The open drop-down waits for the manager, so later siblings cannot cover it.
    if (!open) Base_Widget::Render(skin);
}

void GUI_ComboBox::RenderOpen(GUI_Skin& skin) {
    if (open) Base_Widget::Render(skin);
}

void GUI_ComboBox::Draw(GUI_Skin& skin) {
    GUI_Rect clip;
    GetClipRect(clip, false);
    const GUI_Rect r = ScreenRect(false);
    const uint32_t white = WithAlpha(0xFFFFFF);
    const float button = std::max(skin.PartWidth(29, 0), boxHeight * 0.75f);
    skin.DrawElement(27, r.x, r.y, r.w, boxHeight, clip, white);
    skin.DrawElement(28, r.x, r.y, r.w, boxHeight, clip, white);
    skin.DrawElement(pressed || open ? 30 : 29, r.x + r.w - button, r.y, button, boxHeight, clip, white);
    if (selection >= 0 && selection < int(items.size())) {
        const GUI_Rect textRect = Intersect(clip, {r.x, r.y, r.w - button, boxHeight});
        skin.font.DrawTextInRect(items[size_t(selection)].c_str(), textRect.x, textRect.y, textRect.w, textRect.h,
                                 r.x + 0.0075f, r.y + boxHeight / 2 - rowHeight / 2, rowHeight, WithAlpha(0x37379B),
                                 false, GUI_Skin::kDepth);
    }
    if (open) {
        const GUI_Rect list{r.x, r.y + boxHeight, r.w, r.h - boxHeight};
        skin.DrawElement(31, list.x, list.y, list.w, list.h, clip, white);
        GUI_Rect rows{list.x + marginLeft, list.y, list.w - marginLeft - marginRight, list.h - marginBottom};
        if (ScrollBar() && ScrollBar()->IsVisible()) rows.w -= scrollWidth;
        DrawRows(skin, rows, clip);
        skin.DrawElement(32, list.x, list.y, list.w, list.h, clip, white);
    }
    skin.DrawElement(33, r.x, r.y, r.w, r.h, clip, white);
}

// Does nothing on a closed box, so a repeated call cannot release a capture the box does not hold.
// The flag is cleared before Relayout, which hides the scroll bar because of it.
void GUI_ComboBox::Close() {
    if (!open) return;
    open = false;
    pressed = false;
    h = boxHeight;
    if (s_open == this) s_open = nullptr;
    Relayout();
    ReleaseModalChild(this);
}

void GUI_ComboBox::OnHidden() { Close(); }

void GUI_ComboBox::OnLButtonDown(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnLButtonDown(px, py);
        return;
    }
    TakeFocusOnPress();
    if (!open) {
        selectionWhenOpened = selection;
        // The closed height must be saved before h grows, because Close restores h from it.
        boxHeight = h;
        h = boxHeight + kDropHeight;
        open = pressed = true;
        // The other box gives up the mouse in its Close before this one takes it below; only then
        // does s_open change hands.
        if (s_open && s_open != this) s_open->Close();
        s_open = this;
        Relayout();
        SetModalChild(this);
        return;
    }
    GUI_ScrollBar* bar = ScrollBar();
    if (bar && bar->IsVisible() && bar->HitTest(px, py)) {
        bar->OnLButtonDown(px, py);
        return;
    }
    const int before = selectionWhenOpened;
    Close();
    if (selection != before) Raise(10);
}

void GUI_ComboBox::OnLButtonUp(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnLButtonUp(px, py);
        return;
    }
    pressed = false;
}

void GUI_ComboBox::OnMouseMove(float px, float py) {
    if (Forwarding()) {
        Base_Widget::OnMouseMove(px, py);
        return;
    }
    if (!open || items.empty()) return;
    const GUI_Rect r = ScreenRect(false);
    float right = r.x + r.w - marginRight;
    if (ScrollBar() && ScrollBar()->IsVisible()) right -= scrollWidth;
    const float top = r.y + boxHeight;
    if (px <= r.x + marginLeft || px >= right || py <= top || py >= r.y + r.h - marginBottom) return;
    // With first row 2 and a pointer 0.07 below the box, int(0.07 / 0.03) = 2 gives row 4.
    const int row = FirstRow() + int((py - top) / rowHeight);
    if (row >= 0 && row < int(items.size())) selection = row;
}

// The wheel scrolls the rows and leaves the selection alone; a delta of 0.5 becomes 0 and moves
// nothing.
void GUI_ComboBox::OnMouseWheel(float delta) {
    GUI_ScrollBar* bar = ScrollBar();
    if (open && bar && bar->IsVisible()) bar->SetPos(bar->GetPos() - int(delta));
}
