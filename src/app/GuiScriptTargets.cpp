/*
 * Turns the widget IDs and row texts of a script into back buffer pixels to click. Shown finds the
 * widget and refuses hidden ones, the public methods choose the rectangle that stands for the
 * target, and Centre clips it and converts it. When a step fails, why says so and x and y keep
 * their old values.
 */
#include "app/GuiScriptTargets.h"

#include "engine/render/TRenderDevice.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_ComboBox.h"
#include "gui/widgets/GUI_ListBox.h"
#include "gui/widgets/GUI_TabControl.h"
#include "gui/widgets/GUI_TreeList.h"

Base_Widget* GuiScriptTargets::Shown(const std::string& id, std::string& why) {
    // An empty ID is never looked up, and the GUI's root is no target even if its ID matches.
    Base_Widget* w = id.empty() ? nullptr : g_GUI.FindByID(id.c_str());
    if (!w || w == &g_GUI) {
        why = "no widget has the ID '" + id + "'";
        return nullptr;
    }
    // A tab sheet's header shows while its tab control does, current or not.
    Base_Widget* from = dynamic_cast<GUI_TabControl*>(w->GetParent()) ? w->GetParent() : w;
    // One hidden parent hides all it holds. A widget inside a tab sheet is not exempt like the
    // sheet itself: the walk passes through the sheet and fails if that is hidden.
    for (Base_Widget* p = from; p && p != &g_GUI; p = p->GetParent()) {
        if (!p->IsVisible()) {
            why = "the widget '" + id + "' is not shown";
            return nullptr;
        }
    }
    return w;
}

// The owner supplies the clipping; the ID serves only the messages.
bool GuiScriptTargets::Centre(const GUI_Rect& rect, const Base_Widget* owner, const std::string& id, int& x,
                              int& y, std::string& why) {
    // Only the part its parents do not clip away can be clicked.
    GUI_Rect clip;
    owner->GetClipRect(clip, false);
    const GUI_Rect shown = Intersect(rect, clip);
    if (shown.w <= 0 || shown.h <= 0) {
        why = "the widget '" + id + "' is out of view (its parents clip it away)";
        return false;
    }
    const float width = float(g_Device.GetBackBufferWidth()), height = float(g_Device.GetBackBufferHeight());
    // The middle of the visible part, not of the whole: a rectangle from 0.5 to 1 clipped at 0.75
    // gives 0.625, which is pixel 500 of 800.
    const float cx = shown.x + shown.w / 2, cy = shown.y + shown.h / 2;
    // Strictly below 1, so the pixel stays inside: at most 799 of 800. Written as a negation so
    // that a NaN is refused too.
    if (width <= 0 || height <= 0 || !(cx >= 0 && cx < 1 && cy >= 0 && cy < 1)) {
        why = "the widget '" + id + "' lies outside the window";
        return false;
    }
    x = int(cx * width);
    y = int(cy * height);
    return true;
}

bool GuiScriptTargets::WidgetPoint(const std::string& id, int& x, int& y, std::string& why) {
    Base_Widget* w = Shown(id, why);
    if (!w) return false;
    // A direct child of a tab control is a sheet, and its header is what can be clicked. The
    // header belongs to the control, so the control is the owner for clipping.
    if (auto* tabs = dynamic_cast<GUI_TabControl*>(w->GetParent())) {
        GUI_Rect header;
        if (!tabs->HeaderRect(tabs->IndexOfChild(w), header)) {
            why = "the header of the tab '" + id + "' is scrolled out of its strip";
            return false;
        }
        return Centre(header, tabs, id, x, y, why);
    }
    return Centre(w->ScreenRect(false), w, id, x, y, why);
}

bool GuiScriptTargets::WidgetPointAcross(const std::string& id, float fx, int& x, int& y, std::string& why) {
    Base_Widget* w = Shown(id, why);
    if (!w) return false;
    // A one-pixel column of the widget at the fraction, so that Centre
    // clips it as it clips whole widgets.
    GUI_Rect r = w->ScreenRect(false);
    const float width = float(g_Device.GetBackBufferWidth());
    // Without a back buffer width the column is empty, and Centre refuses it.
    const float pixel = width > 0 ? 1.0f / width : 0;
    // Half a pixel to the left puts the column's middle on the fraction: a widget from 0.25 to
    // 0.75 with fx 0.5 is hit at 0.5. For a tab sheet this is the sheet's own area, not its
    // header.
    r.x += r.w * fx - pixel / 2;
    r.w = pixel;
    return Centre(r, w, id, x, y, why);
}

TScriptTargets::RowStep GuiScriptTargets::RowPoint(const std::string& id, const std::string& text, int& x, int& y,
                                                   std::string& why) {
    Base_Widget* w = Shown(id, why);
    if (!w) return RowFailed;
    GUI_Rect row;
    bool found = false, shown = false;
    if (auto* combo = dynamic_cast<GUI_ComboBox*>(w)) {
        // The text must match exactly, and the first of several equal rows is taken.
        for (int i = 0; i < combo->GetCount() && !found; ++i) {
            if (text != combo->GetString(i)) continue;
            found = true;
            // A closed combo box has no row to click yet: the point is the box itself, and RowOpen
            // tells the caller that the row still has to be reached once the list is open.
            if (!combo->IsOpen()) return Centre(combo->ScreenRect(false), combo, id, x, y, why) ? RowOpen : RowFailed;
            combo->ScrollToRow(i);
            shown = combo->RowRect(i, row);
        }
    } else if (auto* list = dynamic_cast<GUI_ListBox*>(w)) {
        for (int i = 0; i < list->GetCount() && !found; ++i) {
            if (text != list->GetString(i)) continue;
            found = true;
            // Scrolled first, because the row's rectangle is asked for at its new place.
            list->ScrollToRow(i);
            shown = list->RowRect(i, row);
        }
    } else if (auto* tree = dynamic_cast<GUI_TreeList*>(w)) {
        const int rows = tree->RowCount();
        for (int i = 0; i < rows && !found; ++i) {
            if (text != tree->RowText(i)) continue;
            found = true;
            tree->ScrollToRow(i);
            shown = tree->RowRect(i, row);
        }
    } else {
        why = "the widget '" + id + "' is no list, combo box or tree list";
        return RowFailed;
    }
    // A missing row and one that cannot be brought into view are told apart, so the script's
    // writer knows which it is.
    if (!found) {
        why = "the list '" + id + "' has no row '" + text + "'";
        return RowFailed;
    }
    if (!shown) {
        why = "the row '" + text + "' of '" + id + "' cannot be scrolled into view";
        return RowFailed;
    }
    return Centre(row, w, id, x, y, why) ? RowClick : RowFailed;
}
