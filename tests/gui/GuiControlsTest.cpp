// Edit boxes, tab headers and list selection as the property panels use
// them, typed and clicked through the platform layer.
#include <string>

#include "GuiAtFrameRate.h"
#include "gui/widgets/GUI_EditBox.h"
#include "gui/widgets/GUI_ListBox.h"
#include "gui/widgets/GUI_ScrollBar.h"
#include "gui/widgets/GUI_TabControl.h"

using GuiControls = GuiAtFrameRate;
GUI_AT_FRAME_RATES(GuiControls);

TEST_P(GuiControls, SignedFieldsTakeNothingBeforeTheMinusSign) {
    Dialog();
    auto* box = static_cast<GUI_EditBox*>(g_GUI.AddWidget(GUI_Manager::K_EditBox, "DLG", "E", 0.1f, 0.1f, 0.4f, 0.06f));
    struct Case {
        int style;
        const char* start;
        std::vector<uint8_t> keys;
        const char* expected;
    } cases[] = {
        {GUI_EditBox::kSignedInteger, "-1255", {DIK_HOME, DIK_7}, "-1255"},
        {GUI_EditBox::kSignedInteger, "-1255", {DIK_HOME, DIK_RIGHT, DIK_7}, "-71255"},
        {GUI_EditBox::kSignedReal, "-1.5", {DIK_HOME, DIK_7, DIK_PERIOD}, "-1.5"},
        {GUI_EditBox::kSignedReal, "-1", {DIK_END, DIK_PERIOD, DIK_5}, "-1.5"},
        {GUI_EditBox::kSignedReal, "15", {DIK_HOME, DIK_MINUS}, "-15"},
        {GUI_EditBox::kSignedInteger, "-4", {DIK_HOME, DIK_DELETE, DIK_7}, "74"},
    };
    for (const Case& c : cases) {
        box->SetStyle(c.style);
        box->SetText(c.start);
        ClickOnAndPause("E");
        for (uint8_t k : c.keys) Key(k);
        EXPECT_STREQ(box->GetText(), c.expected) << c.start << " style " << c.style;
    }
}

TEST_P(GuiControls, LongTextScrollsToKeepTheCaretInView) {
    // An edit box frame that lets the text show through (the test skin's frame is solid).
    std::string skin = "49\n";
    for (int e = 0; e < 49; ++e) {
        const int x0 = e == 35 ? 496 : (e % 32) * 16 + 2, y0 = e == 35 ? 496 : (e / 32) * 16 + 2;
        skin += "0 0 0 0 0 " + std::to_string(x0) + " " + std::to_string(y0) + " " + std::to_string(x0 + 8) + " " +
                std::to_string(y0 + 8) + "\n";
    }
    g_GUI.Skin().Clear();
    ASSERT_EQ(g_GUI.Skin().Parse(skin.data(), skin.size(), nullptr), 49);
    Dialog();
    auto* box = static_cast<GUI_EditBox*>(g_GUI.AddWidget(GUI_Manager::K_EditBox, "DLG", "E", 0.1f, 0.1f, 0.3f, 0.08f));
    const GUI_Rect in = box->ScreenRect(true);
    const int row = int((in.y + in.h / 2) * kH);
    const int left = int(in.x * kW) + 1, right = int((in.x + in.w) * kW) - 1;
    // The text-coloured columns of the box's middle row.
    auto inked = [&] {
        const auto px = Render();
        std::vector<int> cols;
        for (int x = left; x <= right; ++x) {
            const uint32_t p = px[size_t(row) * kW + size_t(x)];
            if (RedOf(p) > 120 && BlueOf(p) > 120 && GreenOf(p) < 90) cols.push_back(x);
        }
        return cols;
    };
    ClickOnAndPause("E");
    Key(DIK_1);
    auto cols = inked();
    ASSERT_FALSE(cols.empty()) << "short text shows";
    EXPECT_LT(cols.front(), left + 4) << "short text starts at the left";
    for (int i = 0; i < 60; ++i) Key(i % 2 ? DIK_W : DIK_M);
    cols = inked();
    ASSERT_FALSE(cols.empty());
    EXPECT_GT(box->ScrollOffset(), 0);
    // The caret (the last glyph drawn) ends inside the box, with the box's own background after it.
    EXPECT_LT(cols.back(), right) << "the caret is inside the box";
    EXPECT_GT(cols.back(), right - 8) << "at its right end";
    // Home brings the start back into view, End the end again.
    Key(DIK_HOME);
    cols = inked();
    EXPECT_EQ(box->ScrollOffset(), 0);
    ASSERT_FALSE(cols.empty());
    EXPECT_LT(cols.front(), left + 4);
    Key(DIK_END);
    cols = inked();
    EXPECT_GT(box->ScrollOffset(), 0);
    EXPECT_GT(cols.back(), right - 8);
    for (int i = 0; i < 61; ++i) Key(DIK_BACK);
    cols = inked();
    EXPECT_EQ(box->ScrollOffset(), 0) << "short again: no scrolling";
}

TEST_P(GuiControls, EveryTabHeaderClicksWhenNoArrowsShow) {
    Dialog();
    // Exactly three headers wide: every header fits, no arrows.
    auto* tabs = static_cast<GUI_TabControl*>(g_GUI.AddWidget(GUI_Manager::K_TabControl, "DLG", "TC", 0.02f, 0.02f,
                                                               3 * GUI_TabControl::kTabWidth, 0.4f));
    for (const char* id : {"P0", "P1", "P2"}) g_GUI.AddTabSheet("TC", id, 0, 0, 0, 0)->SetText(id);
    ASSERT_FALSE(tabs->Arrows());
    const GUI_Rect r = tabs->ScreenRect(false);
    const float y = r.y + tabs->HeaderHeight() / 2;
    for (int tab : {2, 0, 1, 2}) {
        ClickAndPause(r.x + GUI_TabControl::kTabWidth * float(tab + 1) - 0.003f, y);  // the right end of the header
        EXPECT_EQ(tabs->CurrentTab(), tab);
    }
    // A fourth tab: now the arrows take the end of the strip.
    g_GUI.AddTabSheet("TC", "P3", 0, 0, 0, 0)->SetText("P3");
    ASSERT_TRUE(tabs->Arrows());
    ClickAndPause(r.x + r.w - 0.002f, y);
    EXPECT_EQ(tabs->FirstVisibleTab(), 1);
    EXPECT_EQ(tabs->CurrentTab(), 2);
}

TEST_P(GuiControls, SetCurSelScrollsTheRowIntoView) {
    Dialog();
    Base_Widget* list = g_GUI.AddWidget(GUI_Manager::K_ListBox, "DLG", "LB", 0.1f, 0.1f, 0.4f, 0.2f);
    for (int i = 0; i < 40; ++i) list->AddString(("row " + std::to_string(i)).c_str());
    auto* bar = static_cast<GUI_ScrollBar*>(list->GetChild(0));
    ASSERT_TRUE(bar->IsVisible());
    const GUI_Rect in = list->ScreenRect(true);
    for (int pick : {30, 39, 2, 0, 17}) {
        g_GUI.SetCurSel("LB", pick);
        Frame();
        // The row the user sees at the top, and the one a click on the first visible row selects.
        const int first = bar->GetPos();
        EXPECT_LE(first, pick);
        EXPECT_GT(first + 6, pick) << "within the six visible rows";
        ClickAndPause(in.x + 0.05f, in.y + 0.03f * 0.5f);
        EXPECT_EQ(list->GetCurSel(), first);
    }
}
