// The tree list as the scene editor's node list drives it: the selection
// is the entry itself, whatever is added, renamed, moved or removed
// around it; items carry pointer-sized values; the tree holds as many
// entries as it is given back room for, and fills in time.
#include <chrono>
#include <cstring>
#include <random>
#include <string>

#include "GuiAtFrameRate.h"
#include "gui/widgets/GUI_TreeList.h"

class GuiTree : public GuiAtFrameRate {
protected:
    GUI_TreeList* tree = nullptr;
    void SetUp() override {
        GuiAtFrameRate::SetUp();
        Dialog();
        tree = static_cast<GUI_TreeList*>(
            g_GUI.AddWidget(GUI_Manager::K_TreeList, "DLG", "IDNL_LIST", 0.05f, 0.05f, 0.6f, 0.6f));
    }
    // The point on row i (counted from the top of the list).
    float RowX() const { return tree->ScreenRect(true).x + 0.2f; }
    float RowY(int i) const { return tree->ScreenRect(true).y + 0.03f * (float(i) + 0.5f); }
    void ClickRow(int i) { ClickAndPause(RowX(), RowY(i)); }
    std::string Selection(GUI_Selection* kind = nullptr, GUI_ItemValue* value = nullptr) {
        char item[128] = "?", folder[256] = "?";
        GUI_ItemValue v = -1;
        const GUI_Selection k = g_GUI.GetSelection("IDNL_LIST", item, folder, v);
        if (kind) *kind = k;
        if (value) *value = v;
        return std::string(folder) + ":" + item;
    }
};
GUI_AT_FRAME_RATES(GuiTree);

TEST_P(GuiTree, SelectionStaysOnTheEntryWhileTheTreeChanges) {
    tree->AddItem("", "Cam", 1);
    tree->AddItem("", "Light", 2);
    GUI_Selection kind;
    EXPECT_EQ(Selection(&kind), ":");
    EXPECT_EQ(kind, GUI_SelNothing) << "nothing selected is told apart from the root";
    g_GUI.DeleteFolder("IDNL_LIST", "");
    EXPECT_EQ(tree->RowCount(), 2) << "the root is no folder to delete";

    ClickRow(1);
    GUI_ItemValue value = 0;
    ASSERT_EQ(Selection(&kind, &value), ":Light");
    EXPECT_EQ(kind, GUI_SelItem) << "an item of the root";
    // "IDNL_NewFolder": the new folder's row comes before the items.
    tree->AddFolder("folder0");
    EXPECT_EQ(Selection(&kind, &value), ":Light");
    EXPECT_EQ(value, 2);
    tree->AddItem("", "Box", 3);
    tree->AddItem("folder0", "Aaa", 4);
    EXPECT_EQ(Selection(), ":Light");
    EXPECT_EQ(tree->SelectedRow(), 3) << "drawn where it now is";

    // A selected folder stays selected when renamed to sort elsewhere, and its items go with it.
    tree->AddFolder("zeta");
    tree->AddItem("zeta", "Sun", 5);
    tree->SetFolderOpen("zeta", 1);
    ClickRow(1);  // rows: folder0, zeta, Sun, Box, Cam, Light
    ASSERT_EQ(Selection(&kind), "zeta:");
    EXPECT_EQ(kind, GUI_SelFolder);
    EXPECT_TRUE(tree->RenameFolder("zeta", "alpha"));
    EXPECT_EQ(Selection(), "alpha:");
    EXPECT_TRUE(g_GUI.IsFolderOpen("IDNL_LIST", "alpha"));
    ClickRow(1);  // rows: alpha, Sun, folder0...
    ASSERT_EQ(Selection(), "alpha:Sun");
    EXPECT_TRUE(tree->RenameFolder("alpha", "omega"));
    EXPECT_EQ(Selection(), "omega:Sun");

    // "IDNL_DeleteFolder" on a selected folder removes that folder, not its neighbour.
    ClickRow(0);  // folder0
    ASSERT_EQ(Selection(&kind), "folder0:");
    char folder[256];
    char item[128];
    GUI_ItemValue v;
    ASSERT_EQ(g_GUI.GetSelection("IDNL_LIST", item, folder, v), GUI_SelFolder);
    g_GUI.DeleteFolder("IDNL_LIST", folder);
    EXPECT_EQ(tree->RowText(0), "omega");
    EXPECT_EQ(Selection(&kind), ":");
    EXPECT_EQ(kind, GUI_SelNothing);
    tree->SetCurrentFolder("");
    std::vector<std::string> left;
    while (tree->NextItem(item, folder, v)) left.push_back(std::string(folder) + ":" + item);
    EXPECT_EQ(left, (std::vector<std::string>{"omega:Sun", ":Box", ":Cam", ":Light"}));
    // Removing the selected item clears the selection.
    ClickRow(3);
    ASSERT_EQ(Selection(), ":Cam");
    g_GUI.RemoveItem("IDNL_LIST", "Cam", "");
    EXPECT_EQ(Selection(&kind), ":");
    EXPECT_EQ(kind, GUI_SelNothing);
}

TEST_P(GuiTree, ItemsDragIntoAFolderAndBackToTheRoot) {
    int nodes[2] = {};
    const auto far = GUI_ItemValue(reinterpret_cast<std::intptr_t>(&nodes[1]));
    tree->AddFolder("Lights");
    tree->AddItem("", "Cam", far);
    // rows: Lights, Cam
    ShiftDrag(RowX(), RowY(1), RowX(), RowY(0));
    tree->SetCurrentFolder("Lights");
    char item[128], folder[256];
    GUI_ItemValue value = 0;
    ASSERT_TRUE(tree->NextItem(item, folder, value));
    EXPECT_STREQ(item, "Cam");
    EXPECT_EQ(value, far) << "a pointer-sized value comes back whole";
    EXPECT_EQ(Selection(), "Lights:Cam") << "the dragged item stays selected";
    tree->SetFolderOpen("Lights", 1);
    // rows: Lights, Cam; below them the empty list is the root.
    ShiftDrag(RowX(), RowY(1), RowX(), RowY(6));
    EXPECT_EQ(Selection(), ":Cam");
    EXPECT_EQ(tree->RowText(1), "Cam");
    // A folder goes to the root the same way, and released outside the list nothing moves.
    tree->AddFolder("Lights/Inner");
    // rows: Lights, Inner, Cam
    ShiftDrag(RowX(), RowY(1), RowX(), RowY(8));
    // rows: Inner, Lights, Cam
    EXPECT_EQ(tree->RowText(0), "Inner");
    EXPECT_EQ(Selection(), "Inner:");
    ShiftDrag(RowX(), RowY(0), 0.98f, 0.98f);
    EXPECT_EQ(Selection(), "Inner:");
    EXPECT_EQ(tree->RowText(0), "Inner");
    EXPECT_EQ(tree->RowText(1), "Lights");
}

TEST_P(GuiTree, RoomComesBackAndManyItemsFillQuickly) {
    // Far more items than the tree holds at once, in an order that is not sorted.
    std::vector<std::string> names;
    for (size_t i = 0; i < GUI_TreeList::kMaxEntries; ++i) names.push_back("node" + std::to_string(i * 7919 % 100003));
    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < names.size(); ++i) tree->AddItem(i % 2 ? "a" : "b/c", names[i].c_str(), GUI_ItemValue(i));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("AddItemSeconds", std::to_string(seconds));
    EXPECT_LT(seconds, 3.0) << "adding stays close to linear";
    EXPECT_EQ(tree->EntryCount(), GUI_TreeList::kMaxEntries);
    tree->AddItem("", "over", 1);
    EXPECT_EQ(tree->EntryCount(), GUI_TreeList::kMaxEntries) << "full";
    // Removing gives the room back: deleted folders and removed items no longer count.
    g_GUI.DeleteFolder("IDNL_LIST", "b");
    tree->RemoveItem(names[1].c_str(), "a");
    tree->AddItem("", "after", 7);
    tree->SetCurrentFolder("");
    char item[128], folder[256];
    GUI_ItemValue value = 0;
    bool found = false;
    while (tree->NextItem(item, folder, value)) found = found || (std::strcmp(item, "after") == 0 && value == 7);
    EXPECT_TRUE(found);
    // The rows are those of the open folder, sorted by name, and the root's item.
    tree->SetFolderOpen("a", 1);
    int inA = 0;
    tree->SetCurrentFolder("a");
    while (tree->NextItem(item, folder, value)) ++inA;
    EXPECT_EQ(tree->RowCount(), 1 + inA + 1);
    for (int r = 2; r <= inA; ++r) EXPECT_LE(tree->RowText(r - 1), tree->RowText(r)) << r;
}
