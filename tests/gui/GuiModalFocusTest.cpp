// Modal dialogs over modal dialogs, the keyboard focus, hover and the mouse
// capture as the editors meet them: real input through the platform layer,
// frame by frame.
#include <cstring>

#include "GuiAtFrameRate.h"
#include "gui/widgets/GUI_ComboBox.h"
#include "gui/widgets/GUI_EditBox.h"

using GuiModal = GuiAtFrameRate;
// The alias lets the TEST_P cases below report under the suite name GuiModal while using
// GuiAtFrameRate unchanged, with no new fixture class.
GUI_AT_FRAME_RATES(GuiModal);

namespace {
// A modal list dialog as the scene editor's node list is, and an ordinary one beside it.
void NodeListDialogs() {
    // The two windows do not overlap: the list spans x 0.05 to 0.55, the side window 0.6 to 0.95.
    // A click on SIDE_BTN that has no effect is therefore blocked by the modal state, not by a
    // window lying over it.
    Base_Widget* list = g_GUI.AddWindow("IDD_NODELIST", 0.05f, 0.05f, 0.5f, 0.6f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "IDD_NODELIST", "IDNL_RenameFolder", 0.02f, 0.02f, 0.15f, 0.06f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "IDD_NODELIST", "IDNL_Cancel", 0.2f, 0.02f, 0.15f, 0.06f);
    Base_Widget* side = g_GUI.AddWindow("SIDE", 0.6f, 0.05f, 0.35f, 0.3f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "SIDE", "SIDE_BTN", 0.02f, 0.02f, 0.2f, 0.06f);
    side->Show();
    list->Show();
    g_GUI.SetModal("IDD_NODELIST", true);
}
}  // namespace

// Stacks the built-in text dialog over an already modal list and closes it by OK, Enter and
// Cancel. Each round has to end with the list modal again, otherwise the next round's first click
// on IDNL_RenameFolder would fail the ASSERT.
TEST_P(GuiModal, TextDialogOverAModalDialogTakesTheMouseAndHandsItBack) {
    NodeListDialogs();
    ClickOnAndPause("SIDE_BTN");
    EXPECT_EQ(g_GUI.LastCommandCode(), 0) << "the modal node list takes every press";

    // The buffer outlives the rounds, so accepted text adds up: folder0, then folder0x after OK,
    // then folder0xx after Enter. The x typed in the cancelled round must not show up.
    char name[128] = "folder0";
    struct Round {
        const char* how;  // how the dialog is closed
        bool accepted;
    } rounds[] = {{"ok", true}, {"enter", true}, {"cancel", false}};
    int typed = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.how);
        ClickOn("IDNL_RenameFolder");
        ASSERT_TRUE(g_GUI.IsCommand("IDNL_RenameFolder", 2)) << "the node list itself works";
        Pause();
        g_GUI.ShowEditBoxWin("Rename Folder", name, sizeof name, 0);
        // The point (0.99, 0.99) lies outside both windows, so the GUI claims it only because the
        // text dialog is open. The same point is free again after closing, although the node list
        // is still modal: SetModal on a window does not claim the whole screen.
        EXPECT_TRUE(g_GUI.IsMouseOverGUI(0.99f, 0.99f));
        ClickOnAndPause("IDNL_Cancel");
        EXPECT_EQ(g_GUI.LastCommandCode(), 0) << "the newer modal dialog is on top";
        ClickOnAndPause("IDD_EBW_EDITBOX");
        Key(DIK_X);
        ++typed;
        // The result is read inside the branch, straight after the closing click or key, because a
        // command code lasts a single frame and the Pause below would lose it.
        bool closedNow = false;
        if (std::strcmp(r.how, "ok") == 0) {
            ClickOn("IDD_EBW_OK");
            closedNow = g_GUI.IsCommand("IDD_EditBoxWin", 12);
        } else if (std::strcmp(r.how, "enter") == 0) {
            Key(DIK_RETURN);
            closedNow = g_GUI.IsCommand("IDD_EditBoxWin", 12);
        } else {
            ClickOn("IDD_EBW_CANCEL");
            EXPECT_FALSE(g_GUI.IsCommand("IDD_EditBoxWin", 12));
        }
        EXPECT_EQ(closedNow, r.accepted);
        Pause();
        EXPECT_EQ(g_GUI.BuiltInMode(), 0);
        EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_EditBoxWin"));
        EXPECT_FALSE(g_GUI.IsMouseOverGUI(0.99f, 0.99f)) << "closed: the 3-D view has the mouse again";
        // The node list is modal again: its own buttons answer, the other dialog's do not.
        ClickOn("IDNL_Cancel");
        EXPECT_TRUE(g_GUI.IsCommand("IDNL_Cancel", 2));
        Pause();
        ClickOnAndPause("SIDE_BTN");
        EXPECT_EQ(g_GUI.LastCommandCode(), 0);
    }
    EXPECT_STREQ(name, "folder0xx") << "OK and Enter took the text, Cancel did not";
    // Shows that an x was typed in the cancelled round too. Without that, two letters in the name
    // would say nothing about Cancel.
    EXPECT_EQ(typed, 3);

    // Closed out of order, the older dialog's modal state goes and the newer one keeps the mouse.
    g_GUI.ShowEditBoxWin("Rename Folder", name, sizeof name, 0);
    // The list is hidden and loses its modal state while the text dialog is still above it. Cancel
    // must then still reach the text dialog, and closing that must leave no modal entry behind to
    // block SIDE_BTN.
    g_GUI.ShowWidget("IDD_NODELIST", false);
    g_GUI.SetModal("IDD_NODELIST", false);
    ClickOn("IDD_EBW_CANCEL");
    Pause();
    EXPECT_EQ(g_GUI.BuiltInMode(), 0);
    ClickOn("SIDE_BTN");
    EXPECT_TRUE(g_GUI.IsCommand("SIDE_BTN", 2)) << "no modal dialog left";
}

// FIELD sits inside PANEL while OTHER is a direct child of the dialog, so hiding PANEL tests focus
// held by a descendant of the hidden widget, not by the widget itself.
TEST_P(GuiModal, HidingAPanelOrClickingTheViewTakesTheKeyboardAway) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Panel, "DLG", "PANEL", 0.05f, 0.05f, 0.6f, 0.3f);
    auto* field = static_cast<GUI_EditBox*>(
        g_GUI.AddWidget(GUI_Manager::K_EditBox, "PANEL", "FIELD", 0.02f, 0.02f, 0.3f, 0.06f));
    auto* other = g_GUI.AddWidget(GUI_Manager::K_EditBox, "DLG", "OTHER", 0.05f, 0.5f, 0.3f, 0.06f);
    ClickOnAndPause("FIELD");
    Key(DIK_A);
    EXPECT_STREQ(field->GetText(), "a");
    g_GUI.ShowWidget("PANEL", false);
    EXPECT_EQ(Base_Widget::Focused(), nullptr) << "a hidden panel keeps no focused field";
    Key(DIK_B);
    EXPECT_STREQ(field->GetText(), "a");
    g_GUI.ShowWidget("PANEL", true);
    Key(DIK_C);
    EXPECT_STREQ(field->GetText(), "a") << "shown again, it waits for a click";

    // A click in the 3-D view, outside every dialog, drops the focus: fly keys do not type.
    ClickOnAndPause("OTHER");
    ASSERT_TRUE(other->HasFocus());
    ClickAndPause(0.02f, 0.97f);
    EXPECT_EQ(Base_Widget::Focused(), nullptr);
    Key(DIK_W);
    // Nothing was ever typed into OTHER, so a stray w from the fly key would be its only text.
    EXPECT_STREQ(other->GetText(), "");
    // A right click there does the same.
    ClickOnAndPause("OTHER");
    MoveTo(0.02f, 0.97f);
    // The right button is fed to the platform directly as button 1, with frames run after the
    // press and after the release so that the GUI meets them separately.
    platform.OnMouseButton(1, true);
    Frame();
    Frame();
    platform.OnMouseButton(1, false);
    Frame();
    Frame();
    EXPECT_EQ(Base_Widget::Focused(), nullptr);
    // A click on the dialog itself keeps it.
    ClickOnAndPause("OTHER");
    const GUI_Rect d = g_GUI.FindByID("DLG")->ScreenRect(true);
    // Aims 0.01 inside the dialog's lower right corner, at its background instead of a control, so
    // that no other widget can take the focus.
    ClickAndPause(d.x + d.w - 0.01f, d.y + d.h - 0.01f);
    EXPECT_TRUE(other->HasFocus());
}

TEST_P(GuiModal, OpenDropDownBelowItsDialogBelongsToTheGui) {
    // A short dialog: the combo box's list hangs below its bottom edge.
    Base_Widget* d = g_GUI.AddWindow("SHORT", 0.1f, 0.1f, 0.5f, 0.12f);
    d->Show();
    auto* combo = static_cast<GUI_ComboBox*>(
        g_GUI.AddWidget(GUI_Manager::K_ComboBox, "SHORT", "CB", 0.02f, 0.02f, 0.3f, 0.04f));
    for (const char* s : {"one", "two", "three"}) combo->AddString(s);
    combo->SetCurSel(0);
    const GUI_Rect box = combo->ScreenRect(false);
    // The dialog ends at y 0.22 and the point is at 0.235. With the box's top at 0.12, its 0.04
    // height and rows of 0.03, row 2 covers 0.22 to 0.25, so the point is in its middle.
    const float belowX = box.x + 0.05f, belowY = 0.1f + 0.12f + 0.015f;  // under the dialog, on row 2
    // Taken while the list is closed, this shows that the point belongs to the view by default.
    // The later true results then come from the list alone.
    EXPECT_FALSE(g_GUI.IsMouseOverGUI(belowX, belowY));
    ClickAndPause(box.x + 0.05f, box.y + 0.02f);
    ASSERT_TRUE(combo->IsOpen());
    ASSERT_GT(box.y + combo->GetHeight(), belowY) << "the list reaches the point";
    // Moving onto row 2 changes the selection from entry 0, which is why the closing press raises
    // code 10. Closing on the entry it opened with would raise nothing.
    MoveTo(belowX, belowY);
    EXPECT_TRUE(g_GUI.IsMouseOverGUI(belowX, belowY)) << "over the open list";
    Press();
    EXPECT_FALSE(combo->IsOpen());
    EXPECT_TRUE(g_GUI.IsCommand("CB", 10));
    // The list is already gone here, so a test of rectangles alone would hand the same press to
    // the 3-D view and the click would act twice.
    EXPECT_TRUE(g_GUI.IsMouseOverGUI(belowX, belowY)) << "the press that closed the list is the GUI's";
    Frame();
    EXPECT_TRUE(g_GUI.IsMouseOverGUI(belowX, belowY)) << "and stays so while the button is held";
    Release();
    Frame();
    EXPECT_FALSE(g_GUI.IsMouseOverGUI(belowX, belowY)) << "closed and released: the view's again";
}

TEST_P(GuiModal, HiddenDialogLetsGoOfTheMouse) {
    Dialog();
    auto* combo = static_cast<GUI_ComboBox*>(
        g_GUI.AddWidget(GUI_Manager::K_ComboBox, "DLG", "CB", 0.02f, 0.02f, 0.3f, 0.04f));
    combo->AddString("one");
    combo->AddString("two");
    Base_Widget* side = g_GUI.AddWindow("SIDE", 0.0f, 0.9f, 0.3f, 0.1f);
    side->Show();
    g_GUI.AddWidget(GUI_Manager::K_Button, "SIDE", "SIDE_BTN", 0.01f, 0.01f, 0.2f, 0.06f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "HELD", 0.4f, 0.4f, 0.2f, 0.06f);
    ClickOnAndPause("CB");
    ASSERT_TRUE(combo->IsOpen());
    // The open list is holding the mouse when its dialog disappears. If that hold survived, the
    // click on SIDE_BTN would go to the hidden combo box.
    g_GUI.ShowWidget("DLG", false);
    EXPECT_FALSE(combo->IsOpen()) << "hidden with its dialog, the list closes";
    ClickOn("SIDE_BTN");
    EXPECT_TRUE(g_GUI.IsCommand("SIDE_BTN", 2)) << "the next click is not swallowed";
    Pause();

    // A button held down while its dialog goes away gives no click later.
    g_GUI.ShowWidget("DLG", true);
    float x, y;
    // The centre is kept in x and y because the release at the end has to land on the same button
    // after the dialog was hidden and shown.
    Centre("HELD", x, y);
    MoveTo(x, y);
    Press();
    ASSERT_TRUE(g_GUI.IsCommand("HELD", 1));
    g_GUI.ShowWidget("DLG", false);
    Release();
    EXPECT_EQ(g_GUI.LastCommandCode(), 0);
    Pause();
    g_GUI.ShowWidget("DLG", true);
    ClickAndPause(0.05f, 0.05f);  // a press elsewhere,
    MoveTo(0.3f, 0.3f);
    Press();
    MoveTo(x, y);
    Release();  // released over the button
    // If the button still remembered the press from before its dialog was hidden, this release
    // over it would raise code 2.
    EXPECT_FALSE(g_GUI.IsCommand("HELD", 2));
}

TEST_P(GuiModal, HoverEndsWhenTheMouseLeavesTheDialog) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Panel, "DLG", "PANEL", 0.05f, 0.05f, 0.5f, 0.4f);
    Base_Widget* inner = g_GUI.AddWidget(GUI_Manager::K_Button, "PANEL", "INNER", 0.02f, 0.02f, 0.2f, 0.08f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "OUTER", 0.05f, 0.6f, 0.2f, 0.08f);
    const GUI_Rect r = inner->ScreenRect(false);
    const float edgeX = r.x + 0.005f, midY = r.y + r.h / 2;  // left of the caption
    // Renders a frame and compares one pixel exactly with a skin element's colour: 3 is the normal
    // button, 4 the hot one.
    auto element = [&](int e) {
        const uint32_t c = SkinColour(e);
        return At(Render(), edgeX, midY) == c;
    };
    struct Leave {
        const char* where;
        float x, y;
    } leaves[] = {{"out of the dialog", 0.02f, 0.97f}, {"to another control", 0, 0}, {"out of the panel", 0, 0}};
    float ox, oy;
    Centre("OUTER", ox, oy);
    // The zeros in the table are placeholders. The last two points depend on where the controls
    // lie on the screen, so they are filled in before the loop.
    leaves[1].x = ox, leaves[1].y = oy;
    const GUI_Rect p = g_GUI.FindByID("PANEL")->ScreenRect(false);
    // Lies 0.02 below the panel but still within its width, so the mouse leaves PANEL without
    // reaching OUTER.
    leaves[2].x = p.x + p.w - 0.01f, leaves[2].y = p.y + p.h + 0.02f;
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.where);
        MoveTo(edgeX, midY);
        ASSERT_TRUE(inner->IsHot());
        EXPECT_TRUE(element(4)) << "drawn hot";
        MoveTo(l.x, l.y);
        EXPECT_FALSE(inner->IsHot());
        EXPECT_TRUE(element(3)) << "drawn as normal again";
    }
    // Under a modal dialog, the button the mouse left is not hot either.
    MoveTo(edgeX, midY);
    ASSERT_TRUE(inner->IsHot());
    char text[32] = "";
    g_GUI.ShowEditBoxWin("Name", text, sizeof text, 0);
    // Moving away and back makes the return to the button a fresh mouse move, which would set it
    // hot again if the modal dialog did not hold the mouse.
    MoveTo(0.5f, 0.5f);
    MoveTo(edgeX, midY);
    EXPECT_FALSE(inner->IsHot()) << "the modal dialog has the mouse";
}
