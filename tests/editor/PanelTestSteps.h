// What the type panels' tests do with their controls beyond the editor
// fixture: type into a box from empty, click a list row, double-click a
// control, put a slider's thumb at a fraction, bring a control of a tall
// panel into view with the wheel, and count the log lines that name
// something.
#pragma once

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "gui/widgets/GUI_ListBox.h"

class PanelTest : public EditorTest {
protected:
    // The box emptied, focused with a click and the text typed key by key.
    void Retype(const char* id, const std::string& text) {
        ASSERT_TRUE(g_GUI.FindByID(id)) << id;
        g_GUI.SetText(id, "");
        ShowControl(id);
        ClickOn(id);
        Type(text);
    }
    void ClickRow(const char* id, int row) {
        auto* list = dynamic_cast<GUI_ListBox*>(g_GUI.FindByID(id));
        ASSERT_TRUE(list) << id;
        ShowControl(id);
        list->ScrollToRow(row);
        GUI_Rect r;
        ASSERT_TRUE(list->RowRect(row, r)) << id << " row " << row;
        Click(r.x + r.w / 2, r.y + r.h / 2);
    }
    void Slide(const char* id, float f) {
        ShowControl(id);
        Base_Widget* w = g_GUI.FindByID(id);
        ASSERT_TRUE(w) << id;
        const GUI_Rect r = w->ScreenRect(false);
        Click(r.x + r.w * f, r.y + r.h / 2);
    }
    // Wheels the node panel's column until the control lies inside the screen.
    void ShowControl(const char* id) {
        Base_Widget* w = g_GUI.FindByID(id);
        if (!w) return;
        Base_Widget* column = w->GetParent();
        while (column && std::string(column->GetKindName()) != "RolloutCollector") column = column->GetParent();
        if (!column) return;
        for (int i = 0; i < 40; ++i) {
            const GUI_Rect r = w->ScreenRect(false), c = column->ScreenRect(false);
            const float bottom = std::min(c.y + c.h, 1.0f);
            if (r.y >= c.y && r.y + r.h <= bottom) return;
            // A press on the column's own margin gives it the wheel.
            Click(c.x + 1.5f / kW, c.y + c.h / 2);
            platform.OnWheel(r.y + r.h > bottom ? -120 : 120);
            Frame();
        }
    }
    // A double click on the control: two presses within the GUI's double-click time.
    void DoubleClickOn(const char* id) {
        ShowControl(id);
        float x = 0, y = 0;
        ASSERT_TRUE(Centre(id, x, y)) << id;
        MoveTo(x, y);
        for (bool down : {true, false, true, false}) {
            platform.OnMouseButton(0, down);
            ASSERT_EQ(app->Frame(), D3D_OK);
        }
    }
    std::vector<std::string> Rows(const char* id) {
        std::vector<std::string> rows;
        for (int i = 0; i < g_GUI.GetCount(id); ++i) rows.emplace_back(g_GUI.GetString(id, i));
        return rows;
    }
    // Lines of the editor's log holding the text.
    int LogLinesWith(const std::string& text) {
        int n = 0;
        std::istringstream log(ReadWholeFile(dir.File("Log.txt")));
        for (std::string line; std::getline(log, line);)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    void SaveAs(const std::string& path) {
        ScriptedFileAnswers::Push(path);
        ClickOn("IDCP_SaveAs");
        ASSERT_TRUE(std::filesystem::exists(path));
    }
    // The scene emptied and loaded again, and the node of that name selected.
    TNode* Reload(const std::string& path, const char* name) {
        ClickOn("IDCP_New");
        ScriptedFileAnswers::Push(path);
        ClickOn("IDCP_Load");
        TNode* node = g_Scene.FindNode(name);
        if (node) app->editing.SelectNode(node, nullptr);
        Frame();
        return node;
    }
};
