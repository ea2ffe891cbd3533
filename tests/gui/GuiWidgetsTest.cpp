/*
 * Feeds simulated mouse, wheel and key input to the GUI's widgets and checks the command codes,
 * widget state and rendered pixels that come out. A typical test opens a dialog, adds widgets to
 * it by id, finds their place on the screen with Centre or ScreenRect and then acts there. Command
 * codes live for one frame, so they are read directly after the input that raised them.
 * Coordinates are fractions of the screen, and list rows are 0.03 high, which is where the
 * half-row offsets come from. Drawing is checked by comparing a pixel with the colour of a
 * numbered skin element.
 */
#include <cstring>

#include "GuiFixture.h"
#include "gui/widgets/GUI_ColorPicker.h"
#include "gui/widgets/GUI_ComboBox.h"
#include "gui/widgets/GUI_EditBox.h"
#include "gui/widgets/GUI_Rollout.h"
#include "gui/widgets/GUI_RolloutCollector.h"
#include "gui/widgets/GUI_ScrollBar.h"
#include "gui/widgets/GUI_TabControl.h"

// Code 1 is raised by the press and code 2 by the release. What decides about code 2 is where the
// press began, so the cases vary the start and the end of the gesture separately.
TEST_F(GuiTest, ButtonRaisesItsCommandsOnlyForAPressThatBeganOnIt) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "BTN", 0.1f, 0.1f, 0.2f, 0.1f);
    float x, y;
    Centre("BTN", x, y);
    MoveTo(x, y);
    Press();
    EXPECT_TRUE(g_GUI.IsCommand("BTN", 1));
    MoveTo(x, y + 0.01f);  // still held
    // The press's code 1 has lapsed by this frame, and moving while held raises no new one.
    EXPECT_EQ(g_GUI.LastCommandCode(), 0);
    Release();
    EXPECT_TRUE(g_GUI.IsCommand("BTN", 2));
    Frame();
    EXPECT_FALSE(g_GUI.IsCommand("BTN", 2)) << "a command lives for one frame";

    // Pressed elsewhere, released over the button: no click.
    MoveTo(0.05f, 0.05f);
    Press();
    MoveTo(x, y);
    Release();
    EXPECT_FALSE(g_GUI.IsCommand("BTN", 2));

    // Pressed on it, released far outside: the capture still brings the release.
    MoveTo(x, y);
    Press();
    MoveTo(0.95f, 0.95f);
    Release();
    // The release at (0.95, 0.95) still counts as a click, so dragging off a pressed button does
    // not cancel it.
    EXPECT_TRUE(g_GUI.IsCommand("BTN", 2));
}

TEST_F(GuiTest, HotFocusedAndPressedButtonsDrawTheirSkinElements) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "BTN", 0.1f, 0.1f, 0.2f, 0.1f);
    float x, y;
    Centre("BTN", x, y);
    // The button is 0.2 wide, so 0.09 left of the centre is 0.01 inside its left edge.
    const float edgeX = x - 0.09f;  // inside the button, left of its caption
    EXPECT_COLOUR_NEAR(At(Render(), edgeX, y), RedOf(SkinColour(3)), GreenOf(SkinColour(3)), BlueOf(SkinColour(3)), 3);
    MoveTo(x, y);
    EXPECT_COLOUR_NEAR(At(Render(), edgeX, y), RedOf(SkinColour(4)), GreenOf(SkinColour(4)), BlueOf(SkinColour(4)), 3);
    Press();
    EXPECT_COLOUR_NEAR(At(Render(), edgeX, y), RedOf(SkinColour(6)), GreenOf(SkinColour(6)), BlueOf(SkinColour(6)), 3);
    Release();
    // The mouse is still over the button, yet element 5 is drawn and not the hot element 4: the
    // focus gained by the click takes precedence over hovering.
    EXPECT_COLOUR_NEAR(At(Render(), edgeX, y), RedOf(SkinColour(5)), GreenOf(SkinColour(5)), BlueOf(SkinColour(5)), 3);
}

// Once pressed, a thumb follows x alone, however far the mouse strays in y, and its position is
// clamped to the range at both ends.
TEST_F(GuiTest, SliderAndScrollBarThumbsFollowTheMouseOutsideTheWidget) {
    Dialog();
    Base_Widget* slider = g_GUI.AddWidget(GUI_Manager::K_Slider, "DLG", "SLD", 0.1f, 0.1f, 0.4f, 0.05f);
    float x, y;
    Centre("SLD", x, y);
    MoveTo(x, y);
    Press();
    EXPECT_TRUE(g_GUI.IsCommand("SLD", 8));
    const int middle = slider->GetPos();
    EXPECT_NEAR(middle, 50, 4);
    MoveTo(x + 0.1f, 0.9f);  // far below the slider
    // A move of 0.1 is a quarter of the 0.4 wide slider, about 25 of its 100 steps. The check asks
    // for more than 15 to leave room for the thumb's own width.
    EXPECT_GT(slider->GetPos(), middle + 15);
    MoveTo(0.0f, 0.9f);      // left of the track
    EXPECT_EQ(slider->GetPos(), 0);
    MoveTo(0.99f, 0.0f);     // beyond its right end
    EXPECT_EQ(slider->GetPos(), 100);
    Release();
    MoveTo(0.0f, y);
    // The mouse now stands at the far left, where a slider that was still captured would read 0.
    EXPECT_EQ(slider->GetPos(), 100) << "released: the slider no longer follows";

    Base_Widget* bar = g_GUI.AddWidget(GUI_Manager::K_ScrollBar, "DLG", "SB", 0.1f, 0.3f, 0.5f, 0.04f);
    bar->SetRange(50);
    Centre("SB", x, y);
    MoveTo(x, y);
    Press();
    EXPECT_TRUE(g_GUI.IsCommand("SB", 8));
    MoveTo(x + 0.2f, 0.95f);
    EXPECT_TRUE(g_GUI.IsCommand("SB", 8));
    EXPECT_GT(bar->GetPos(), 0);
    MoveTo(0.99f, 0.95f);
    EXPECT_EQ(bar->GetPos(), 50);
    Release();
    // The arrows step by one.
    const GUI_Rect r = bar->ScreenRect(false);
    // Clicks 0.002 inside the left end, which is the arrow. The drag left the bar at its maximum
    // of 50, so one step back gives 49.
    Click(r.x + 0.002f, y);
    EXPECT_EQ(bar->GetPos(), 49);
}

TEST_F(GuiTest, FocusFollowsClicksAndEditBoxesTakeKeysByStyle) {
    Dialog();
    auto* a = static_cast<GUI_EditBox*>(g_GUI.AddWidget(GUI_Manager::K_EditBox, "DLG", "A", 0.1f, 0.1f, 0.3f, 0.05f));
    auto* b = static_cast<GUI_EditBox*>(g_GUI.AddWidget(GUI_Manager::K_EditBox, "DLG", "B", 0.1f, 0.3f, 0.3f, 0.05f));
    ClickOn("A");
    EXPECT_TRUE(a->HasFocus()) << (Base_Widget::Focused() ? Base_Widget::Focused()->GetID() : "none") << " " << CursorX() << "," << CursorY() << " " << g_GUI.GetModalChild();
    // The second argument lists keys held during the stroke, here Shift for the capital H.
    Key(DIK_H, {DIK_LSHIFT});
    Key(DIK_I);
    Key(DIK_2);
    EXPECT_STREQ(a->GetText(), "Hi2");
    Key(DIK_BACK);
    EXPECT_STREQ(a->GetText(), "Hi");
    Key(DIK_LEFT);
    Key(DIK_O);
    // The left arrow put the caret between H and i, so the o is inserted there and not appended.
    EXPECT_STREQ(a->GetText(), "Hoi");
    ClickOn("B");
    EXPECT_FALSE(a->HasFocus());
    EXPECT_TRUE(b->HasFocus());
    Key(DIK_X);
    EXPECT_STREQ(a->GetText(), "Hoi");
    EXPECT_STREQ(b->GetText(), "x");
    Key(DIK_RETURN);
    EXPECT_TRUE(g_GUI.IsCommand("B", 5));
    EXPECT_FALSE(b->HasFocus());

    // Each row types keys into a box of one style, which drops what does not fit as it is typed.
    // For the first row the period is refused and so is the second minus, which is not at the
    // front, leaving -12. For the signed real, the second period and the letter go, leaving -1.5.
    struct Case {
        int style;
        std::vector<uint8_t> keys;
        const char* expected;
    } cases[] = {
        {GUI_EditBox::kSignedInteger, {DIK_MINUS, DIK_1, DIK_PERIOD, DIK_2, DIK_MINUS}, "-12"},
        {GUI_EditBox::kSignedInteger, {DIK_1, DIK_MINUS}, "1"},
        {GUI_EditBox::kSignedReal, {DIK_MINUS, DIK_1, DIK_PERIOD, DIK_5, DIK_PERIOD, DIK_A}, "-1.5"},
        {GUI_EditBox::kUnsignedReal, {DIK_MINUS, DIK_3, DIK_PERIOD, DIK_PERIOD, DIK_4}, "3.4"},
        {GUI_EditBox::kDigits, {DIK_MINUS, DIK_7, DIK_PERIOD, DIK_Q}, "7"},
        {GUI_EditBox::kReadOnly, {DIK_7, DIK_BACK}, "ro"},
        {GUI_EditBox::kAny, {DIK_MINUS, DIK_A, DIK_SPACE}, "-a "},
    };
    for (const Case& c : cases) {
        a->SetStyle(c.style);
        a->SetText(c.style == GUI_EditBox::kReadOnly ? "ro" : "");
        // The focus is set by hand because the clicks and Enter above took it from this box, and
        // without it the keys would go nowhere.
        a->SetFocus(true);
        for (uint8_t k : c.keys) Key(k);
        EXPECT_STREQ(a->GetText(), c.expected) << "style " << c.style;
    }
}

TEST_F(GuiTest, ComboBoxOpensPicksAndCloses) {
    Dialog();
    auto* combo = static_cast<GUI_ComboBox*>(
        g_GUI.AddWidget(GUI_Manager::K_ComboBox, "DLG", "CB", 0.1f, 0.1f, 0.3f, 0.04f));
    for (const char* s : {"red", "green", "blue"}) combo->AddString(s);
    combo->SetCurSel(0);
    // The button starts at 0.05 below the box's top, just under the closed box, so the open list
    // has to cover it.
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "UNDER", 0.1f, 0.15f, 0.3f, 0.1f);
    float x, y;
    Centre("CB", x, y);
    const GUI_Rect under = g_GUI.FindByID("UNDER")->ScreenRect(false);
    // Before opening, the button shows here in its normal colour, so the different colour found
    // later must come from the list.
    EXPECT_COLOUR_NEAR(At(Render(), under.x + 0.01f, under.y + under.h - 0.02f), RedOf(SkinColour(3)),
                       GreenOf(SkinColour(3)), BlueOf(SkinColour(3)), 3);
    Click(x, y);
    ASSERT_TRUE(combo->IsOpen());
    // Open, it is drawn over the button added after it.
    const GUI_Rect r = combo->ScreenRect(false);
    // The rectangle was read again after opening and now includes the list, so 0.01 above its
    // bottom is a point in the last row.
    const uint32_t over = At(Render(), r.x + 0.01f, r.y + r.h - 0.01f);
    EXPECT_COLOUR_NEAR(over, RedOf(SkinColour(33)), GreenOf(SkinColour(33)), BlueOf(SkinColour(33)), 3);
    // The row under the cursor follows the mouse; the next press closes.
    const float row2 = r.y + 0.04f + 0.03f * 2 + 0.015f;
    // The offset of 0.115 skips the box (0.04) and two rows (0.06) and ends in the middle of the
    // third row (0.015), which is entry 2. The selection changes on the move alone; the press only
    // confirms it.
    MoveTo(x, row2);
    EXPECT_EQ(combo->GetCurSel(), 2);
    Press();
    EXPECT_TRUE(g_GUI.IsCommand("CB", 10));
    Release();
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_STREQ(combo->GetString(combo->GetCurSel()), "blue");
    // Closing on the entry it opened with raises nothing.
    Click(x, y);
    ASSERT_TRUE(combo->IsOpen());
    MoveTo(x, row2);
    Press();
    EXPECT_EQ(g_GUI.LastCommandCode(), 0);
    Release();
}

TEST_F(GuiTest, ListSelectionScrollingAndWheel) {
    Dialog();
    Base_Widget* list = g_GUI.AddWidget(GUI_Manager::K_ListBox, "DLG", "LB", 0.1f, 0.1f, 0.4f, 0.2f);
    list->AddString("one");
    list->AddString("two");
    // The list box owns its scroll bar as child 0.
    auto* bar = static_cast<GUI_ScrollBar*>(list->GetChild(0));
    EXPECT_FALSE(bar->IsVisible()) << "fewer items than rows: no scroll bar";
    // A height of 0.2 has room for about six rows, so 22 entries need the bar.
    for (int i = 0; i < 20; ++i) list->AddString(("item " + std::to_string(i)).c_str());
    EXPECT_TRUE(bar->IsVisible());
    const GUI_Rect in = list->ScreenRect(true);
    MoveTo(in.x + 0.05f, in.y + 0.03f * 1.5f);
    Press();
    EXPECT_EQ(list->GetCurSel(), 1);
    EXPECT_TRUE(g_GUI.IsCommand("LB", 9));
    Release();
    // The wheel (1.2 rows a notch) moves the selection down and the list scrolls to keep it in view.
    Wheel(-10);
    // Ten notches of 1.2 rows are 12 rows, and 12 down from entry 1 is 13.
    EXPECT_EQ(list->GetCurSel(), 13);
    EXPECT_GT(bar->GetPos(), 0);
    // Dragging the scroll bar to its end shows the last rows: a click there picks one of them.
    const GUI_Rect b = bar->ScreenRect(false);
    MoveTo(b.x + b.w / 2, b.y + b.h / 2);
    Press();
    MoveTo(b.x + b.w / 2, 0.99f);
    Release();
    EXPECT_EQ(bar->GetPos(), bar->GetRange());
    Click(in.x + 0.05f, in.y + 0.03f * 0.5f);
    // The bar's position is the index of the first visible row, so with the bar at its end a click
    // on the top row selects the entry numbered GetRange().
    EXPECT_EQ(list->GetCurSel(), bar->GetRange());
}

// Rows are addressed by their position, so each click depends on which folders are open at that
// moment. Folders sort before items, and both go by name.
TEST_F(GuiTest, TreeListSortsSelectsOpensAndRefusesBadMoves) {
    Dialog();
    Base_Widget* tree = g_GUI.AddWidget(GUI_Manager::K_TreeList, "DLG", "TL", 0.1f, 0.1f, 0.5f, 0.5f);
    // The folder Lights does not exist yet; adding an item creates the path it names, as it does
    // for Lights/Inner.
    tree->AddItem("Lights", "sun", 1);
    tree->AddItem("Lights", "lamp", 2);
    tree->AddItem("Lights/Inner", "candle", 3);
    tree->AddFolder("Models");
    tree->SetFolderOpen("Lights", 1);
    EXPECT_TRUE(tree->IsFolderOpen("Lights"));
    // The name is already taken by another folder at the same level, so the rename is refused and
    // Models keeps its name for the next call.
    EXPECT_FALSE(tree->RenameFolder("Models", "Lights"));
    EXPECT_TRUE(tree->RenameFolder("Models", "Meshes"));
    // Rows: Lights, Inner (closed), lamp, sun, Meshes.
    const GUI_Rect in = tree->ScreenRect(true);
    MoveTo(in.x + 0.2f, in.y + 0.03f * 2.5f);
    Press();
    EXPECT_TRUE(g_GUI.IsCommand("TL", 9));
    Release();
    char item[128], folder[256];
    int value = 0;
    tree->GetSelection(item, folder, value);
    EXPECT_STREQ(item, "lamp");
    EXPECT_STREQ(folder, "Lights");
    EXPECT_EQ(value, 2);
    // A press on a folder's marker opens it.
    Click(in.x + 0.03f * 0.75f * 1.5f, in.y + 0.03f * 1.5f);
    // The click went 1.5 steps of 0.0225 in from the left, the middle of the marker column for a
    // folder one level deep.
    EXPECT_TRUE(tree->IsFolderOpen("Lights/Inner"));
    // The walk lists every item below a folder, depth first.
    tree->SetCurrentFolder("Lights");
    // SetCurrentFolder starts the walk and NextItem advances it until it returns false, so the
    // folder has to be set again before another walk.
    std::vector<std::string> walked;
    while (tree->NextItem(item, folder, value)) walked.push_back(std::string(folder) + ":" + item);
    EXPECT_EQ(walked, (std::vector<std::string>{"Lights/Inner:candle", "Lights:lamp", "Lights:sun"}));
    // A folder dragged (Shift) onto its own sub-folder stays where it is.
    MoveTo(in.x + 0.2f, in.y + 0.03f * 0.5f);
    // Shift goes straight to the platform because it must stay down through press, move and
    // release. The key time is raised for each event so that their order is clear.
    platform.OnKey(DIK_LSHIFT, true, ++keyTime);
    Press();
    MoveTo(in.x + 0.2f, in.y + 0.03f * 1.5f);
    Release();
    platform.OnKey(DIK_LSHIFT, false, ++keyTime);
    EXPECT_TRUE(tree->IsFolderOpen("Lights/Inner"));
    // An item dragged onto a folder moves there.
    MoveTo(in.x + 0.2f, in.y + 0.03f * 3.5f);  // lamp
    platform.OnKey(DIK_LSHIFT, true, ++keyTime);
    // Inner is open now, which moves the rows: Lights, Inner, candle, lamp, sun, Meshes. Lamp is
    // therefore row 3 and Meshes row 5.
    Press();
    MoveTo(in.x + 0.2f, in.y + 0.03f * 5.5f);  // Meshes
    Release();
    platform.OnKey(DIK_LSHIFT, false, ++keyTime);
    tree->SetCurrentFolder("Meshes");
    ASSERT_TRUE(tree->NextItem(item, folder, value));
    EXPECT_STREQ(item, "lamp");
}

TEST_F(GuiTest, TabsSwitchPages) {
    Dialog();
    auto* tabs = static_cast<GUI_TabControl*>(
        g_GUI.AddWidget(GUI_Manager::K_TabControl, "DLG", "TC", 0.05f, 0.05f, 0.6f, 0.5f));
    const char* ids[3] = {"P0", "P1", "P2"};
    // After each sheet is added, exactly one page may be visible, the one of the current tab.
    // Pages not added yet are not found by FindByID and are skipped.
    for (const char* id : ids) {
        Base_Widget* page = g_GUI.AddTabSheet("TC", id, 0, 0, 0, 0);
        page->SetText(id);
        for (const char* other : ids) {
            Base_Widget* o = g_GUI.FindByID(other);
            if (!o) continue;
            EXPECT_EQ(o->IsVisible(), o == tabs->GetChild(tabs->CurrentTab())) << "after adding " << id;
        }
    }
    g_GUI.AddWidget(GUI_Manager::K_Button, "P1", "ON_P1", 0.05f, 0.05f, 0.1f, 0.05f);
    const GUI_Rect r = tabs->ScreenRect(false);
    // One and a half tab widths from the left is the middle of the second tab.
    Click(r.x + GUI_TabControl::kTabWidth * 1.5f, r.y + tabs->HeaderHeight() / 2);
    EXPECT_EQ(tabs->CurrentTab(), 1);
    EXPECT_TRUE(g_GUI.IsWidgetShown("P1"));
    EXPECT_FALSE(g_GUI.IsWidgetShown("P0"));
    ClickOn("ON_P1");
    // The page's own button has to answer, which shows that the page takes input after the switch
    // and is not merely marked visible.
    EXPECT_TRUE(g_GUI.IsCommand("ON_P1", 2));
}

TEST_F(GuiTest, RolloutsFoldAndTheCollectorScrolls) {
    auto* collector = static_cast<GUI_RolloutCollector*>(
        g_GUI.Create(GUI_Manager::K_RolloutCollector, nullptr, "RC", 0.6f, 0.0f, 0.3f, 0.5f));
    GUI_Rollout* rolls[3];
    for (int i = 0; i < 3; ++i) {
        rolls[i] = static_cast<GUI_Rollout*>(
            g_GUI.Create(GUI_Manager::K_Rollout, collector, ("R" + std::to_string(i)).c_str(), 0, 0, 0.2f, 0.3f));
    }
    // Positions are read only after a Render, which gives the collector the frame in which it
    // places its rollouts.
    Render();
    // One gap lies above the first rollout and one between the first and the second, hence two
    // gaps plus the 0.3 height.
    EXPECT_NEAR(rolls[1]->GetTop(), 0.3f + 2 * GUI_RolloutCollector::kGap, 1e-5);
    // A click in the first header folds it; the next ones move up.
    const GUI_Rect head = rolls[0]->ScreenRect(false);
    Click(head.x + head.w / 2, head.y + rolls[0]->HeaderHeight() / 2);
    EXPECT_FALSE(rolls[0]->IsOpen());
    Render();
    EXPECT_NEAR(rolls[1]->GetTop(), rolls[0]->HeaderHeight() + 2 * GUI_RolloutCollector::kGap, 1e-5);
    // The rectangle taken before folding still fits, because the first rollout's top does not move
    // when it folds.
    Click(head.x + head.w / 2, head.y + rolls[0]->HeaderHeight() / 2);
    EXPECT_TRUE(rolls[0]->IsOpen());
    // The column (0.9 + gaps) is taller than the collector: the wheel scrolls it.
    Render();
    const float before = rolls[2]->GetTop();
    Wheel(-3);
    Render();
    EXPECT_LT(rolls[2]->GetTop(), before);
    Wheel(-100);
    Render();
    // Layout() gives the height of the whole column and the collector shows 0.5 of it, so the
    // difference is the furthest it can scroll.
    EXPECT_NEAR(collector->ScrollOffset(), collector->Layout() - 0.5f, 1e-4) << "never past the end";
}

// The picker writes through the three pointers while it is open, so the caller's floats change
// with each pick and Cancel has to put them back.
TEST_F(GuiTest, ColourPickerGivesTheColourUnderThePointerAndCancelRestores) {
    float r = 0.2f, g = 0.4f, b = 0.6f;
    g_GUI.ShowColorPicker(&r, &g, &b);
    ASSERT_EQ(g_GUI.BuiltInMode(), 1);
    EXPECT_TRUE(g_GUI.IsMouseOverGUI(0.01f, 0.99f));
    Base_Widget* palette = g_GUI.FindByID("IDD_CPKR_PALLETE");
    const GUI_Rect p = palette->ScreenRect(false);
    // Hue 1/3 (green) at full saturation; the lightness stays the caller's (0.4).
    Click(p.x + (1.0f / 3) / 4, p.y + 0.001f);
    Frame();
    EXPECT_NEAR(r, 0, 0.04);
    // The starting colour has lightness (0.6 + 0.2) / 2 = 0.4. Full saturation at that lightness
    // spreads the channels from 0 to 0.8, so pure green is (0, 0.8, 0), drawn as 0.8 * 255 = 204.
    EXPECT_NEAR(g, 0.8f, 0.04);
    EXPECT_NEAR(b, 0, 0.04);
    const GUI_Rect swatch = g_GUI.FindByID("IDD_CPKR_COLOR")->ScreenRect(false);
    const uint32_t shown = At(Render(), swatch.x + swatch.w / 2, swatch.y + swatch.h / 2);
    EXPECT_COLOUR_NEAR(shown, 0, 204, 0, 12);
    // Dragging down the palette lowers the saturation towards grey.
    MoveTo(p.x + (1.0f / 3) / 4, p.y + 0.01f);
    Press();
    MoveTo(p.x + (1.0f / 3) / 4, 0.99f);
    Release();
    // Dragged past the bottom, the saturation clamps at 0 and the channels meet at the lightness,
    // 0.4.
    EXPECT_NEAR(r, 0.4f, 0.05);
    EXPECT_NEAR(g, 0.4f, 0.05);
    // The lightness bar: its top is white.
    const GUI_Rect dlg = g_GUI.FindByID("IDD_ColorPicker")->ScreenRect(true);
    Click(dlg.x + GUI_ColorPicker::kBarLeft + 0.01f, dlg.y + GUI_ColorPicker::kBarTop + 0.002f);
    Frame();
    EXPECT_NEAR(r, 1.0f, 0.03);
    EXPECT_NEAR(b, 1.0f, 0.03);
    ClickOn("IDD_CPKR_CANCEL");
    EXPECT_EQ(g_GUI.BuiltInMode(), 0);
    // Compared exactly: the restored values must be the saved originals, since converting back
    // from hue and lightness could leave rounding errors.
    EXPECT_EQ(r, 0.2f);
    EXPECT_EQ(g, 0.4f);
    EXPECT_EQ(b, 0.6f);
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_ColorPicker"));
    EXPECT_FALSE(g_GUI.IsMouseOverGUI(0.01f, 0.99f));
}

TEST_F(GuiTest, ModalDialogBlocksTheOthersAndTextDialogFillsTheBuffer) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "BTN", 0.0f, 0.0f, 0.1f, 0.05f);
    char buffer[16] = "old";
    g_GUI.ShowEditBoxWin("Name", buffer, sizeof buffer, 0);
    ClickOn("BTN");
    EXPECT_FALSE(g_GUI.IsCommand("BTN", 2)) << "the modal text dialog takes every press";
    EXPECT_EQ(g_GUI.LastCommandCode(), 0);
    ClickOn("IDD_EBW_EDITBOX");
    for (int i = 0; i < 40; ++i) Key(DIK_Z);  // more than the buffer holds
    ClickOn("IDD_EBW_OK");
    EXPECT_TRUE(g_GUI.IsCommand("IDD_EditBoxWin", 12));
    // Fifteen characters and the terminator fill the 16 bytes: "old" and the first twelve z. The
    // other 28 keys are dropped.
    EXPECT_EQ(std::strlen(buffer), sizeof buffer - 1);
    EXPECT_EQ(std::string(buffer).substr(0, 5), "oldzz");
    ClickOn("BTN");
    EXPECT_TRUE(g_GUI.IsCommand("BTN", 2)) << "closed: the other dialogs work again";
}

TEST_F(GuiTest, DoubleAndTripleClicks) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Static, "DLG", "ST", 0.1f, 0.1f, 0.3f, 0.1f);
    float x, y;
    Centre("ST", x, y);
    MoveTo(x, y);
    frameStep = 60;  // frames 60 ms apart: presses two frames apart are fast
    // Reads the code between press and release, because a double click is reported by the press
    // and the release's frame would replace it.
    auto fastClick = [&] {
        Press();
        const int code = g_GUI.LastCommandCode();
        Release();
        return code;
    };
    EXPECT_EQ(fastClick(), 0);
    EXPECT_EQ(fastClick(), 11) << "second fast press: a double click";
    EXPECT_EQ(fastClick(), 0) << "third: a triple click, which acts as a press";
    EXPECT_EQ(fastClick(), 0) << "the fourth press starts over";
    EXPECT_EQ(fastClick(), 11);
    // With frames a second apart, a press no longer joins the one before it, so the count starts
    // again each time.
    frameStep = 1000;
    EXPECT_EQ(fastClick(), 0) << "slow presses are single";
    EXPECT_EQ(fastClick(), 0);
}

TEST_F(GuiTest, TextIsClippedToItsRectangle) {
    Dialog();
    Base_Widget* st = g_GUI.AddWidget(GUI_Manager::K_Static, "DLG", "ST", 0.1f, 0.1f, 0.2f, 0.1f);
    st->SetText("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    const GUI_Rect r = st->ScreenRect(false);
    const auto px = Render();
    const uint32_t window = SkinColour(0);
    int inside = 0, beyond = 0;
    for (int x = 0; x < kW; ++x) {
        const float fx = (float(x) + 0.5f) / kW;
        const uint32_t p = At(px, fx, r.y + r.h / 2);
        // Counts pixels that differ from the window background along one line through the middle
        // of the text. The margin of 0.01 keeps the rectangle's own edge out of the second count,
        // and 0.85 stops it within the dialog.
        if (p != window && fx > r.x && fx < r.x + r.w) ++inside;
        if (p != window && fx > r.x + r.w + 0.01f && fx < 0.85f) ++beyond;
    }
    // Makes sure text was drawn at all; with nothing drawn, the check for zero pixels beyond the
    // edge would pass without testing the clipping.
    EXPECT_GT(inside, 10);
    EXPECT_EQ(beyond, 0);
}
