/*
 * Compares a list box with the wanted rows and rebuilds it when the count or a text differs.
 */
#include "editor/panels/logic/PanelListRows.h"

#include "gui/GUI_Manager.h"

bool ShowListRows(const char* listId, const std::vector<std::string>& rows, int selected) {
    bool same = g_GUI.GetCount(listId) == static_cast<int>(rows.size());
    for (size_t i = 0; same && i < rows.size(); ++i) {
        const char* shown = g_GUI.GetString(listId, static_cast<int>(i));
        same = shown && rows[i] == shown;
    }
    // The selection is left alone here, so a caller that changed it must set it itself.
    if (same) return false;
    g_GUI.ResetContent(listId);
    for (const std::string& r : rows) g_GUI.AddString(listId, r.c_str());
    g_GUI.SetCurSel(listId, selected >= 0 && selected < static_cast<int>(rows.size()) ? selected : -1);
    return true;
}
