// The panels of the two triggers and the saver controller, worked through
// their controls: what is typed lands in the selected record every frame,
// the lists follow (an empty target shows "Not set"), the DualTriger's
// commands and delays go through its value rollouts, and all of it comes
// back from the saved scene.
#include <cstring>
#include <string>
#include <vector>

#include "PanelTestSteps.h"
#include "scene/TNode_DualTriger.h"
#include "scene/TNode_Triger.h"

namespace {
using Strings = std::vector<std::string>;

// The edit box of a value rollout entry (entries counted from 0).
std::string RolloutBox(const char* dialog, int entry) {
    // Each entry takes two consecutive widget numbers and the edit box has the odd one: entry 0
    // gives 1, entry 6 gives 13, entry 12 gives 25. A change in how rollouts number their widgets
    // breaks these lookups.
    return std::string("rollout_widget_") + dialog + std::to_string(2 * entry + 1);
}
}  // namespace

// The steps build on each other: record 1 is filled first, then record 0 is filled and deleted, so
// the lamp record ends at index 0 and is the only one saved.
TEST_F(PanelTest, TrigerFieldsGoIntoTheSelectedRecordEveryFrame) {
    AddNode("Triger");
    // Relies on AddNode leaving the new node selected; a node of another type gives null and stops
    // the test at the assert.
    auto* t = dynamic_cast<TNode_Triger*>(g_Scene.selectedNode);
    ASSERT_TRUE(t);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Triger"));
    ClickOn("IDTRG_Add");
    ClickOn("IDTRG_Add");
    ASSERT_EQ(t->commands.size(), 2u);
    // Add selects the record it appends, so the typing below lands in record 1 and not in record
    // 0.
    EXPECT_EQ(t->selectedCommand, 1);
    EXPECT_EQ(Rows("IDTRG_CList"), (Strings{"Not set", "Not set"}));

    Retype("IDTRG_Node", "lamp");
    Retype("IDTRG_Cmd", "appear");
    const char* params[] = {"IDTRG_P1", "IDTRG_P2", "IDTRG_P3", "IDTRG_P4", "IDTRG_P5"};
    const char* values[] = {"2.5", "a", "b", "c", "d"};
    for (int i = 0; i < 5; ++i) Retype(params[i], values[i]);
    Retype("IDTRG_Delay", "1.25");
    Frame();
    EXPECT_STREQ(t->commands[1].target, "lamp");
    EXPECT_STREQ(t->commands[1].command, "appear");
    for (int i = 0; i < 5; ++i) EXPECT_STREQ(t->commands[1].params[i], values[i]);
    EXPECT_FLOAT_EQ(t->timeToSend, 1.25f);
    EXPECT_EQ(Rows("IDTRG_CList"), (Strings{"Not set", "lamp"})) << "the list follows the typed target";
    EXPECT_STREQ(t->commands[0].target, "") << "the other record kept its fields";
    Shot("panel_triger");

    // Another row refills the fields; a parameter never overruns its 32 bytes.
    ClickRow("IDTRG_CList", 0);
    EXPECT_EQ(t->selectedCommand, 0);
    EXPECT_STREQ(g_GUI.GetText("IDTRG_Node"), "");
    EXPECT_STREQ(g_GUI.GetText("IDTRG_P1"), "");
    // Forty characters go into a 32-byte field: 31 are kept and the last byte holds the
    // terminator.
    Retype("IDTRG_P1", std::string(40, '9'));
    Frame();
    EXPECT_EQ(std::strlen(t->commands[0].params[0]), sizeof t->commands[0].params[0] - 1);
    // Going back to the other row shows that the long parameter reached record 0 alone.
    ClickRow("IDTRG_CList", 1);
    EXPECT_STREQ(g_GUI.GetText("IDTRG_Node"), "lamp");
    EXPECT_STREQ(g_GUI.GetText("IDTRG_P1"), "2.5");

    // Delete takes the selected record and leaves nothing selected.
    ClickRow("IDTRG_CList", 0);
    ClickOn("IDTRG_Del");
    ASSERT_EQ(t->commands.size(), 1u);
    EXPECT_EQ(t->selectedCommand, -1);
    // Removing record 0 moves the lamp record down from index 1 to 0.
    EXPECT_STREQ(t->commands[0].target, "lamp");
    EXPECT_EQ(Rows("IDTRG_CList"), (Strings{"lamp"}));
    EXPECT_STREQ(g_GUI.GetText("IDTRG_Node"), "");
    // The Node box is empty now, so a panel that still wrote to row 0 would blank the lamp target
    // within these frames.
    Frames(2);
    EXPECT_STREQ(t->commands[0].target, "lamp") << "with nothing selected the fields write nowhere";

    const std::string path = dir.File("Data/Scenes/triger.xml");
    SaveAs(path);
    const std::string text = ReadWholeFile(path);
    // The file holds the delay with six decimals, while the panel shows three after the reload
    // below.
    EXPECT_NE(text.find("<TimeToSend val=\"1.250000\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Node val=\"lamp\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<command val=\"appear\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<p5 val=\"d\">"), std::string::npos) << text;

    auto* back = dynamic_cast<TNode_Triger*>(Reload(path, "Triger_0"));
    ASSERT_TRUE(back);
    EXPECT_STREQ(g_GUI.GetText("IDTRG_Delay"), "1.250");
    EXPECT_EQ(Rows("IDTRG_CList"), (Strings{"lamp"}));
    // The record's fields are read only after its row is clicked; the delay above belongs to the
    // node and needs no row.
    ClickRow("IDTRG_CList", 0);
    EXPECT_STREQ(g_GUI.GetText("IDTRG_Cmd"), "appear");
    EXPECT_STREQ(g_GUI.GetText("IDTRG_P1"), "2.5");
    EXPECT_STREQ(g_GUI.GetText("IDTRG_P4"), "c");
}

TEST_F(PanelTest, DualTrigerTargetsToggleAndRolloutsEditWhatIsSaved) {
    AddNode("DualTriger");
    auto* d = dynamic_cast<TNode_DualTriger*>(g_Scene.selectedNode);
    ASSERT_TRUE(d);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_DualTriger"));
    ClickOn("IDDTRG_Add");
    ClickOn("IDDTRG_Add");
    Retype("IDDTRG_Node", "two");
    ClickRow("IDDTRG_CList", 0);
    EXPECT_STREQ(g_GUI.GetText("IDDTRG_Node"), "");
    Retype("IDDTRG_Node", "one");
    // This third record is selected on being added, so the Del below removes it and the two named
    // targets stay.
    ClickOn("IDDTRG_Add");
    Frame();
    EXPECT_EQ(Rows("IDDTRG_CList"), (Strings{"one", "two", "Not set"}));
    ClickOn("IDdTRG_Del");
    EXPECT_EQ(Rows("IDDTRG_CList"), (Strings{"one", "two"}));
    EXPECT_EQ(d->selectedTarget, -1);
    Retype("IDDTRG_Node", std::string(80, 'x'));  // goes nowhere: nothing selected
    // The box still holds the 80 x's here. Selecting a row has to load its name into the box
    // before anything is written back, or the x's would replace "two".
    ClickRow("IDDTRG_CList", 1);
    EXPECT_STREQ(g_GUI.GetText("IDDTRG_Node"), "two");
    Retype("IDDTRG_Node", std::string(80, 'w'));
    Frame();
    EXPECT_EQ(std::strlen(d->targets[1].data()), size_t(kTargetNameSize - 1)) << "a name never overruns its field";
    // Puts the short name back, because the list is compared with "one", "two" after the reload.
    Retype("IDDTRG_Node", "two");

    // The flag starts true and is saved as false, so the check after loading cannot pass on the
    // default value.
    ASSERT_TRUE(d->sendBoth);
    EXPECT_EQ(g_GUI.GetCheck("IDDTRG_SendBoth"), 1);
    ClickOn("IDDTRG_SendBoth");
    EXPECT_FALSE(d->sendBoth);
    // A frame later the box must still be clear: the panel's refresh shows the node's flag and
    // does not restore the tick.
    Frame();
    EXPECT_EQ(g_GUI.GetCheck("IDDTRG_SendBoth"), 0);

    // The rollouts: the commands (entries 0 and 6, first parameter 1) and
    // the delays (entries 12 and 13) take what was entered.
    const std::string cmd1 = RolloutBox("IDD_DualTriger", 0), p1 = RolloutBox("IDD_DualTriger", 1),
                      cmd2 = RolloutBox("IDD_DualTriger", 6), delay1 = RolloutBox("IDD_DualTriger", 12),
                      delay2 = RolloutBox("IDD_DualTriger", 13);
    for (auto [box, text] : {std::pair{cmd1, "appear"}, std::pair{p1, "0.5"}, std::pair{cmd2, "vanish"},
                             std::pair{delay1, "2.5"}, std::pair{delay2, "0.75"}}) {
        Retype(box.c_str(), text);
        // Return enters the typed value in a rollout box; the target name box above is read
        // without it.
        Key(DIK_RETURN);
    }
    EXPECT_STREQ(d->cmd1Name, "appear");
    EXPECT_STREQ(d->cmd1P[0], "0.5");
    EXPECT_STREQ(d->cmd2Name, "vanish");
    EXPECT_FLOAT_EQ(d->delay1, 2.5f);
    EXPECT_FLOAT_EQ(d->delay2, 0.75f);
    Shot("panel_dualtriger");

    const std::string path = dir.File("Data/Scenes/dual.xml");
    SaveAs(path);
    // The panel checks below need Reload to leave the named node selected with its panel filled.
    auto* back = dynamic_cast<TNode_DualTriger*>(Reload(path, "DualTriger_0"));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->cmd1Name, "appear");
    EXPECT_STREQ(back->cmd2Name, "vanish");
    EXPECT_FLOAT_EQ(back->delay1, 2.5f);
    EXPECT_FALSE(back->sendBoth);
    EXPECT_EQ(Rows("IDDTRG_CList"), (Strings{"one", "two"}));
    EXPECT_EQ(g_GUI.GetCheck("IDDTRG_SendBoth"), 0);
    EXPECT_STREQ(g_GUI.GetText(cmd1.c_str()), "appear");
    // This box shows four decimals, unlike the Triger's delay box with three.
    EXPECT_STREQ(g_GUI.GetText(delay2.c_str()), "0.7500");
}

// Adding a node moves the selection to it, so the second AddNode is what hides the first panel.
TEST_F(PanelTest, SaverControllerPanelFollowsTheSelection) {
    AddNode("SaverController");
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_SaverController"));
    AddNode("Triger");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_SaverController"));
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Triger"));
}
