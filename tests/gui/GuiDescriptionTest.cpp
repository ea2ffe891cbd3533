/*
 * Feeds short descriptions, as strings or scratch files, to the reader and then asks g_GUI by ID
 * what came of them, so the reader, the widget tree and the by-name calls are tested together.
 * What a read creates stays in g_GUI until the fixture's TearDown, so later reads in one test add
 * to the earlier ones and need IDs of their own. Faults are looked up in the reader object, which
 * lists them with line numbers and counts them. The skin test at the end stands apart: it parses
 * number lists into a local skin and needs no device.
 */
#include <cstring>
#include <string>

#include "GuiFixture.h"
#include "gui/GuiDescription.h"
#include "gui/GUI_Skin.h"
#include "gui/GuiTextFile.h"
#include "gui/widgets/GUI_EditBox.h"

namespace {
// Hands the reader back for its problems and counters; the widgets themselves hang under parent in
// g_GUI. With panels set, the text is read as a panel file, whose top level takes other keywords
// than a dialog file.
GuiDescription Read(const std::string& text, bool panels = false, Base_Widget* parent = &g_GUI) {
    GuiDescription reader(g_GUI);
    reader.loadPictures = false;
    reader.Read(text.data(), text.size(), panels, parent);
    return reader;
}
}  // namespace

TEST_F(GuiTest, CaptionsJoinTheirWordsWithOneBlank) {
    Read("Window W 0 0 400 300 \"My    dialog\" begin\n"
         "Static S1 10 10 100 20 0 0 0 \"two   words  here\"\n"
         "Static S2 10 40 100 20 1 1 0 \"\"\n"
         "EditBox E 10 70 100 20 \"12\"\n"
         "end\n");
    EXPECT_STREQ(g_GUI.GetText("W"), "My dialog");
    EXPECT_STREQ(g_GUI.GetText("S1"), "two words here");
    EXPECT_STREQ(g_GUI.GetText("S2"), "");
    EXPECT_STREQ(g_GUI.GetText("E"), "12");
    EXPECT_FALSE(g_GUI.IsWidgetShown("W")) << "dialogs load hidden";
    Base_Widget* s2 = g_GUI.FindByID("S2");
    EXPECT_TRUE(s2->IsCentred());
    EXPECT_TRUE(s2->IsFramed());
    // Sizes in a description are pixels of a 1024 x 768 screen and are kept as fractions of it:
    // 100 pixels become about 0.098 of the width, whatever the size of the test device.
    EXPECT_NEAR(g_GUI.GetWidth("S1"), 100.0f / 1024, 1e-6);
    EXPECT_NEAR(g_GUI.GetHeight("S1"), 20.0f / 768, 1e-6);
}

TEST_F(GuiTest, ReaderRecoversFromGrammarFaults) {
    const GuiDescription r = Read(
        "Window W 0 0 400 300 \"D\" begin\n"
        "bogus\n"                                         // skipped
        "Button B1 10 10 80 20 1 0 \"Ok\"\n"
        "Panel P 10 40 200 100 \"p\" oops\n"            // \"begin\" missing: one token consumed
        "Static S 5 5 50 20 0 0 0 \"in panel\"\n"
        "end\n"
        "Slider SL 10 200 100 20 \"s\"\n"
        "end\n"
        "Nonsense X\n"                                    // reading stops here
        "Window W2 0 0 10 10 \"late\" begin end\n");
    EXPECT_TRUE(g_GUI.FindByID("B1"));
    EXPECT_TRUE(g_GUI.FindByID("S"));
    // The wrong word is consumed in the place of \"begin\", so the panel opens all the same. The
    // first \"end\" then closes P and not W, which leaves SL inside the window.
    EXPECT_EQ(g_GUI.FindByID("S")->GetParent(), g_GUI.FindByID("P"));
    EXPECT_TRUE(g_GUI.FindByID("SL"));
    EXPECT_FALSE(g_GUI.FindByID("W2"));
    std::vector<int> lines;
    for (const TGuiProblem& p : r.problems) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{2, 4, 9}));

    // A panel file must begin with its keyword.
    const size_t before = size_t(g_GUI.Base_Widget::GetChildCount());
    // W from the first read is still there, so the child count is compared with the one before and
    // not with zero.
    Read("Window X 0 0 1 1 \"x\" begin end", true);
    EXPECT_EQ(size_t(g_GUI.Base_Widget::GetChildCount()), before);
    EXPECT_FALSE(g_GUI.FindByID("X"));
}

TEST_F(GuiTest, HostileDescriptionsStayBounded) {
    // Deep nesting, huge numbers, an unclosed quote, oversized IDs and texts, a flood of statements.
    std::string deep = "Window W 0 0 400 300 \"d\" begin ";
    // No block is ever closed, so the text also ends in the middle of the nesting. 1e300 is beyond
    // the range of a float and has to be limited before it is stored as one.
    for (int i = 0; i < 5000; ++i) deep += "Panel P" + std::to_string(i) + " 0 0 1e300 -1e300 \"\" begin ";
    Read(deep);
    EXPECT_TRUE(g_GUI.FindByID("P0"));
    EXPECT_FALSE(g_GUI.FindByID("P100")) << "nesting is bounded";
    EXPECT_LE(g_GUI.GetWidth("P0"), float(GuiDescription::kPixelLimit / 1024) + 1);

    const std::string longId(500, 'i'), longText(5000, 't');
    // The last quote stays open up to the end of the text, and B must still be created from it.
    Read("Window V 0 0 1 1 \"v\" begin Static " + longId + " 0 0 1 1 0 0 0 \"" + longText + "\" Button B nan inf 1 1 0 0 \"x");
    // The ID is cut and not refused, so the widget answers to its first kIdLimit characters.
    Base_Widget* s = g_GUI.FindByID(longId.substr(0, GuiDescription::kIdLimit).c_str());
    ASSERT_TRUE(s);
    EXPECT_EQ(std::string(s->GetText()), longText.substr(0, GuiDescription::kTextLimit));
    ASSERT_TRUE(g_GUI.FindByID("B"));
    EXPECT_EQ(g_GUI.FindByID("B")->GetLeft(), 0.0f) << "not a number: read as 0";

    std::string flood = "Window F 0 0 1 1 \"f\" begin ";
    for (int i = 0; i < GuiDescription::kMaxWidgets + 100; ++i) flood += "Slider s 0 0 1 1 \"\" ";
    // The shared ID does not matter here: the limit counts widgets created, not different names.
    const GuiDescription r = Read(flood);
    EXPECT_LE(r.widgets, GuiDescription::kMaxWidgets);
    EXPECT_LE(r.problems.size(), 1000u);
}

TEST_F(GuiTest, ManagerFindsShowsSetsAndReadsByName) {
    Read("Window G 0 0 600 500 \"Gallery\" begin\n"
         "Static ST 10 10 100 20 0 1 0 \"Label\"\n"
         "Button BT 10 40 100 20 1 2 \"Toggle\"\n"
         "WinButton WB 10 0 100 20 \"Ok\"\n"
         "Slider SL 10 70 100 20 \"\"\n"
         "ScrollBar SB 10 100 100 20 1 \"\"\n"
         "ListBox LB 200 10 150 100 \"\"\n"
         "TreeList TL 200 120 150 100 \"\"\n"
         "ComboBox CB 360 10 150 24 \"\"\n"
         "EditBox EB 360 50 150 24 \"text\"\n"
         "TabControl TC 10 230 300 150 \"\"\n"
         "Panel PN 360 100 200 100 \"\" begin Static INNER 5 5 50 20 0 0 0 \"deep\" end\n"
         "end\n");
    // Read as a panel file but attached to G, so a rollout collector can live inside a dialog
    // loaded earlier.
    Read("RolloutCollector RC 700 0 300 700 \"\" begin Rollout RO 0 0 280 200 \"Props\" begin "
         "EditBox RE 10 10 100 20 \"1\" end end",
         true, g_GUI.FindByID("G"));
    // Tree lists and combo boxes report the kind name of a list box, so the kind name alone does
    // not tell the three apart.
    const char* kinds[][2] = {{"ST", "Static"},   {"BT", "Button"},     {"WB", "WinButton"},
                              {"SL", "Slider"},   {"SB", "ScrollBar"},  {"LB", "ListBox"},
                              {"TL", "ListBox"},  {"CB", "ListBox"},    {"EB", "EditBox"},
                              {"TC", "TabControl"}, {"PN", "Panel"},    {"INNER", "Static"},
                              {"RC", "RolloutCollector"}, {"RO", "Rollout"}, {"RE", "EditBox"}};
    for (auto& k : kinds) {
        Base_Widget* w = g_GUI.FindByID(k[0]);
        ASSERT_TRUE(w) << k[0];
        EXPECT_STREQ(w->GetKindName(), k[1]) << k[0];
    }
    EXPECT_FALSE(g_GUI.IsWidgetShown("RC")) << "panels load hidden";
    g_GUI.ShowWidget("G", true);
    EXPECT_TRUE(g_GUI.IsWidgetShown("G"));
    g_GUI.SetText("EB", "changed");
    EXPECT_STREQ(g_GUI.GetText("EB"), "changed");
    g_GUI.SetCheck("BT", 1);
    EXPECT_EQ(g_GUI.GetCheck("BT"), 1);
    g_GUI.SetRange("SL", 10);
    // The range has to be set first: the position is limited to it, so 30 comes back as 10.
    g_GUI.SetPos("SL", 30);
    EXPECT_EQ(g_GUI.GetPos("SL"), 10);
    g_GUI.AddString("CB", "a");
    g_GUI.AddString("CB", "b");
    g_GUI.SetCurSel("CB", 1);
    EXPECT_EQ(g_GUI.GetCurSel("CB"), 1);
    EXPECT_STREQ(g_GUI.GetString("CB", 1), "b");
    g_GUI.SetCurSel("CB", 7);
    EXPECT_EQ(g_GUI.GetCurSel("CB"), 1) << "out of range: ignored";
    g_GUI.AddItem("TL", "a/b", "item", 5);
    int value = 0;
    char item[128], folder[256];
    // Starting from folder \"a\", the walk also reaches the item in its subfolder, and the folder
    // comes back as the whole path \"a/b\", not relative to the start.
    g_GUI.SetCurrentFolder("TL", "a");
    ASSERT_TRUE(g_GUI.NextItem("TL", item, folder, value));
    EXPECT_STREQ(folder, "a/b");
    EXPECT_EQ(value, 5);
    g_GUI.SetStyle("EB", GUI_EditBox::kDigits);
    EXPECT_EQ(g_GUI.FindByID("EB")->GetStyle(), GUI_EditBox::kDigits);
    // Missing IDs: nothing happens, the defaults come back.
    g_GUI.SetText("NOPE", "x");
    // An empty string and not a null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(g_GUI.GetText("NOPE"), "");
    EXPECT_EQ(g_GUI.GetCount("NOPE"), -1);
    EXPECT_EQ(g_GUI.GetCurSel("NOPE"), -1);
    EXPECT_EQ(g_GUI.GetPos("NOPE"), 0);
    EXPECT_EQ(g_GUI.GetCheck("NOPE"), 0);
    EXPECT_EQ(g_GUI.GetWidth("NOPE"), 0.0f);
    EXPECT_FALSE(g_GUI.IsWidgetShown("NOPE"));
    // Hiding the dialog drops the focus of a direct child only.
    g_GUI.SetWidgetFocus("EB", true);
    g_GUI.ShowWidget("PN", false);
    EXPECT_EQ(Base_Widget::Focused(), g_GUI.FindByID("EB"));
    g_GUI.ShowWidget("G", false);
    EXPECT_EQ(Base_Widget::Focused(), nullptr);
    // The point lies within G's rectangle, about 102 by 77 pixels into 600 by 500, so a hidden
    // dialog must not count as under the mouse.
    EXPECT_FALSE(g_GUI.IsMouseOverGUI(0.1f, 0.1f));
}

TEST_F(GuiTest, DescriptionFilesWithAByteOrderMarkOrPastTheLimits) {
    // Saved by an editor that writes a byte-order mark: it loads as any other.
    std::ofstream("bom.txt", std::ios::binary) << "\xEF\xBB\xBF" "Window BOMW 0 0 100 100 \"d\" begin\n"
                                                  "Static BOMS 0 0 1 1 0 0 0 \"a\"\nend\n";
    g_GUI.LoadDialogs("bom.txt");
    EXPECT_TRUE(g_GUI.FindByID("BOMW"));
    EXPECT_TRUE(g_GUI.FindByID("BOMS"));
    g_GUI.ShowWidget("BOMW", false);
    // Too big to read: refused with the reason, nothing half-loaded.
    std::string why, out;
    {
        // The inner block closes the stream, so the whole file is on disk before it is read.
        std::ofstream big("big.txt", std::ios::binary);
        // The blanks alone reach the limit, so the file exceeds it by the length of its first
        // line, although the description in it is valid.
        big << "Window BIGW 0 0 1 1 \"\" begin end\n" << std::string(kGuiTextFileLimit, ' ');
    }
    EXPECT_FALSE(ReadGuiTextFile("big.txt", out, &why));
    EXPECT_NE(why.find("larger than 8388608 bytes"), std::string::npos) << why;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(ReadGuiTextFile("none.txt", out, &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos) << why;
    // Dialogs past the widget limit: each is a fault, and every fault is counted past the listed ones.
    std::string many;
    // Windows count towards the limit too. M0 to M19999 fill it, M20000 is the first one refused,
    // and 1500 are refused in all.
    for (int i = 0; i < GuiDescription::kMaxWidgets + 1500; ++i) many += "Window M" + std::to_string(i) + " 0 0 1 1 \"\" begin end\n";
    const GuiDescription r = Read(many);
    EXPECT_EQ(r.widgets, GuiDescription::kMaxWidgets);
    EXPECT_EQ(r.notCreated, 1500);
    EXPECT_EQ(r.problemCount, 1500u);
    // The list stops growing at kMaxProblems while problemCount goes on, so the two differ once
    // there are many faults.
    EXPECT_EQ(r.problems.size(), GuiDescription::kMaxProblems);
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems[0].message.find("\"M20000\" not created"), std::string::npos) << r.problems[0].message;
}

TEST(GuiSkin, ReaderKeepsTheElementsReadUpToAFault) {
    // A skin text is the element count, then for each element its type, four margins and its
    // rectangles as corner pairs. Only whole elements count: in the second case the rectangle
    // lacks its last number, so one element remains. A negative count gives an empty skin without
    // a problem.
    struct Case {
        const char* text;
        int elements;
        size_t problems;
    } cases[] = {
        {"2\n0 1 2 3 4  0 0 8 8\n3 0 0 0 0 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1 0 0 1 1", 2, 0},
        {"3\n0 1 2 3 4  0 0 8 8\n1 0 0 0 0 0 0 1 1 0 0 1", 1, 1},  // the second element is cut short
        {"2\n7 0 0 0 0 0 0 8 8\n0 0 0 0 x 0 0 8 8", 1, 1},      // a word where a margin belongs
        {"99999999999\n0 0 0 0 0 0 0 8 8", 1, 2},               // count cut, then the file ends
        {"", 0, 1},
        {"-5", 0, 0},
    };
    for (const Case& c : cases) {
        GUI_Skin skin;
        std::vector<std::string> problems;
        EXPECT_EQ(skin.Parse(c.text, std::strlen(c.text), &problems), c.elements) << c.text;
        EXPECT_EQ(problems.size(), c.problems) << c.text;
    }
    GUI_Skin skin;
    const char* one = "1\n4 16 0 0 0  0 0 32 64  0 64 32 128  0 128 32 192";
    skin.Parse(one, std::strlen(one), nullptr);
    ASSERT_EQ(skin.ElementCount(), 1);
    const GUI_SkinElement& e = *skin.Element(0);
    // Two scales are at work. Margins and part sizes become fractions of a 1024 x 768 screen,
    // while texture coordinates are fractions of the 512-pixel skin texture. The second rectangle
    // runs from row 64 to 128, so its height is 64 / 768 and its v0 is 64 / 512 = 0.125.
    EXPECT_FLOAT_EQ(e.left, 16.0f / 1024);
    EXPECT_FLOAT_EQ(e.parts[1].h, 64.0f / 768);
    EXPECT_FLOAT_EQ(e.parts[1].v0, 64.0f / 512);
}
