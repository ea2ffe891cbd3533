/*
 * Finds widgets by ID or text and works them through the fixture's pointer steps, each running
 * editor frames, so a test goes through the GUI's own handling. Positions are window fractions
 * taken from the widgets' current rectangles. A failed assertion leaves only the helper, so the
 * calling test must check for it.
 */
#include "editor/EditorFixture.h"

#include <cstring>

#include "engine/render/TRenderDevice.h"
#include "gui/widgets/GUI_TabControl.h"
#include "gui/widgets/GUI_TreeList.h"
#include "platform/GfxDevice.h"
#include "platform/ImageCodec.h"

void EditorTest::Shot(const char* name) {
    const char* folder = std::getenv("VELMOR_EDITOR_SHOTS");
    if (!folder || !*folder) return;
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    // Keeps exactly w * h pixels for the PNG writer, whatever length the read returned.
    px.resize(size_t(w) * h);
    WritePngFile(std::string(folder) + "/" + name + ".png", px, w, h);
}

void EditorTest::AddNode(const char* typeName) {
    for (const TSceneEditing::TypeButton& b : app->editing.TypeButtons()) {
        if (std::strcmp(b.typeName, typeName) != 0) continue;
        // The button's sheet to the front through its tab header.
        Base_Widget* button = g_GUI.FindByID(b.id);
        ASSERT_TRUE(button);
        auto* tabs = dynamic_cast<GUI_TabControl*>(g_GUI.FindByID("IDCP_TypePanel"));
        ASSERT_TRUE(tabs);
        const int sheet = tabs->IndexOfChild(button->GetParent());
        // Each click on a strip arrow can change the first visible tab, so the range is tested
        // afresh every turn.
        while (sheet < tabs->FirstVisibleTab() || sheet >= tabs->FirstVisibleTab() + tabs->VisibleTabCount()) {
            const GUI_Rect r = tabs->ScreenRect(false);
            const float arrows = 0.03f;
            Click(r.x + r.w - (sheet < tabs->FirstVisibleTab() ? arrows * 0.75f : arrows * 0.25f), r.y + 0.01f);
        }
        const GUI_Rect r = tabs->ScreenRect(false);
        // Middle of the header, counted from the first visible tab: sheet 5 with tab 3 first lies
        // 2.5 tab widths in.
        Click(r.x + (float(sheet - tabs->FirstVisibleTab()) + 0.5f) * GUI_TabControl::kTabWidth, r.y + 0.01f);
        ASSERT_EQ(tabs->CurrentTab(), sheet);
        ClickOn(b.id);
        return;
    }
    FAIL() << "no type button for " << typeName;
}

void EditorTest::ChooseInCombo(const char* id, const char* entry) {
    float x = 0, y = 0;
    ASSERT_TRUE(Centre(id, x, y));
    int wanted = -1;
    for (int i = 0; i < g_GUI.GetCount(id); ++i)
        if (std::strcmp(g_GUI.GetString(id, i), entry) == 0) wanted = i;
    ASSERT_GE(wanted, 0) << entry;
    Click(x, y);
    // Read after the opening click, so the sweep runs to the bottom of the rectangle the widget
    // has by then.
    const GUI_Rect r = g_GUI.FindByID(id)->ScreenRect(false);
    ASSERT_TRUE(MoveDownUntil(x, y, r.y + r.h, [&] { return g_GUI.GetCurSel(id) == wanted; })) << entry;
    Button(0, true);
    Button(0, false);
}

void EditorTest::ClickTreeRow(const char* id, const std::string& text) {
    auto* tree = dynamic_cast<GUI_TreeList*>(g_GUI.FindByID(id));
    ASSERT_TRUE(tree);
    int row = -1;
    for (int i = 0; i < tree->RowCount(); ++i)
        if (tree->RowText(i) == text) row = i;
    ASSERT_GE(row, 0) << text;
    const GUI_Rect r = tree->ScreenRect(true);
    const float x = r.x + r.w * 0.6f;
    // Rows passed on the way down are clicked and may be selected first; nothing scrolls, so the
    // row must be in view.
    for (float y = r.y + 0.002f; y < r.y + r.h; y += 0.006f) {
        Click(x, y);
        if (tree->SelectedRow() == row) return;
    }
    FAIL() << "no click selects " << text;
}
