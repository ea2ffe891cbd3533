// Input scripts that name GUI widgets, end to end: an application on the
// editors' core loads a small description file, and a script run with
// "--script" clicks, selects, types and answers file dialogs by ID, frame
// by frame, at 25 frames a second and at 5.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "CoreFixture.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_TabControl.h"
#include "platform/ScriptedFileAnswers.h"

namespace {
// The dialog: pixels on the 1024 x 768 reference.
const char* const kDialogs = R"(Window DLG 0 0 1024 768 "Test"
begin
  Button BTN 40 40 200 60 1 0 "Go"
  Button GONE 300 40 200 60 1 0 "Hidden"
  Static ST 560 40 200 60 1 1 0 "Twice"
  ListBox LB 40 140 300 140 ""
  ComboBox CB 400 140 250 40 ""
  EditBox ED 700 140 300 40 ""
  TabControl TABS 40 420 500 250 ""
  TreeList TREE 600 420 380 250 ""
  Slider SL 40 300 400 30 ""
  Panel PNL 40 700 100 40 ""
  begin
    Button CLIPPED 200 0 50 20 1 0 "Beyond"
  end
end
)";

// Runs the GUI as an editor does and records what the widgets raised.
class GuiCore : public RecordingCore {
public:
    int framePeriodMs = 40;
    std::vector<std::string> commands;
    std::vector<std::string> answers;
    bool scriptedDuringRun = false;
    int extraTabs = 0;
    std::vector<int> sliderPositions;  // each change, frame by frame

    void InitApp() override {
        g_GUI.InitGUI();
        g_GUI.LoadDialogs("Data/Editor/Test_GUI.txt");
        g_GUI.ShowWidget("DLG", true);
        g_GUI.ShowWidget("GONE", false);
        for (int i = 0; i < 12; ++i) g_GUI.AddString("LB", ("row " + std::to_string(i)).c_str());
        for (const char* s : {"First", "Second", "Third"}) g_GUI.AddString("CB", s);
        g_GUI.AddTabSheet("TABS", "SHEET1", 0, 0, 0, 0)->SetText("One");
        g_GUI.AddTabSheet("TABS", "SHEET2", 0, 0, 0, 0)->SetText("Two");
        for (int i = 0; i < extraTabs; ++i)
            g_GUI.AddTabSheet("TABS", ("MORE" + std::to_string(i)).c_str(), 0, 0, 0, 0)->SetText("More");
        g_GUI.SetRange("SL", 100);
        g_GUI.AddFolder("TREE", "Group");
        g_GUI.SetFolderOpen("TREE", "Group", 1);
        g_GUI.AddItem("TREE", "Group", "Leaf a", 1);
        g_GUI.AddItem("TREE", "Group", "Leaf b", 2);
    }
    void HandleDialogs() override {
        if (g_GUI.LastCommandCode() != 0)
            commands.push_back(std::string(g_GUI.LastCommandId()) + ":" + std::to_string(g_GUI.LastCommandCode()));
        // The button and the double click open a file dialog, which takes
        // the script's answer instead of showing itself.
        scriptedDuringRun = scriptedDuringRun || ScriptedFileAnswers::IsScripted();
        if (sliderPositions.empty() || sliderPositions.back() != g_GUI.GetPos("SL"))
            sliderPositions.push_back(g_GUI.GetPos("SL"));
        std::string path;
        bool cancelled = false;
        if ((g_GUI.IsCommand("BTN", 2) || g_GUI.IsCommand("ST", 11)) && ScriptedFileAnswers::Take(path, cancelled))
            answers.push_back(cancelled ? "cancel" : path);
    }
    void RenderFrame() override {
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
        g_Device.BeginScene();
        g_GUI.RenderGUI();
        g_Device.EndScene();
        PresentFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(framePeriodMs));
    }
    // What the widgets hold at the end of the run.
    std::string edited, treeItem;
    int listRow = -1, comboRow = -1, tab = -1;
    void Shutdown() override {
        edited = g_GUI.GetText("ED");
        listRow = g_GUI.GetCurSel("LB");
        comboRow = g_GUI.GetCurSel("CB");
        if (auto* tabs = dynamic_cast<GUI_TabControl*>(g_GUI.FindByID("TABS"))) tab = tabs->CurrentTab();
        char item[128] = "", folder[128] = "";
        int value = 0;
        g_GUI.GetSelection("TREE", item, folder, value);
        treeItem = std::string(folder) + "/" + item;
        g_GUI.DestroyChildren();
    }

protected:
    void GuiMouse() override { g_GUI.ProcessMouse(mouseNX, mouseNY, true); }
    void GuiKeys() override { g_GUI.ProcessKeys(); }
};

class ScriptedGui : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        std::filesystem::create_directories(dir.File("Data/Editor"));
        WriteWholeFile(dir.File("Data/Editor/Test_GUI.txt"), kDialogs);
    }
    // Runs the script in a 320 x 240 window; the exit code.
    int RunScript(GuiCore& core, const std::string& script) {
        WriteWholeFile(dir.File("script.txt"), script);
        // The run's own end is only a guard: the script closes the window.
        const int parsed = Parse(core, {"--size", "320x240", "--seconds", "120", "--script", "script.txt"});
        if (parsed != -1) return parsed;
        if (!core.CreateAppWindow()) return -2;
        return core.Run();
    }
};

class ScriptedGuiRate : public ScriptedGui, public ::testing::WithParamInterface<int> {};
}  // namespace

TEST_P(ScriptedGuiRate, LinesNamingWidgetsDriveTheDialog) {
    GuiCore core;
    core.framePeriodMs = 1000 / GetParam();
    const int code = RunScript(core,
                               "0 file /tmp/a scene#1.xml\n"
                               "0 click BTN\n"
                               "0 click BTN right\n"
                               "0 select LB row 9   # scrolled to first\n"
                               "0 select CB Third\n"
                               "0 click ED\n"
                               "0 text Hello, World!  # typed key by key\n"
                               "0 key Return\n"
                               "0 click SHEET2\n"
                               "0 select TREE Leaf b\n"
                               "0 file cancel\n"
                               "0 dclick ST\n"
                               "0 close\n");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(core.commands, (std::vector<std::string>{"BTN:1", "BTN:2", "BTN:3", "BTN:4", "LB:9", "CB:10", "ED:5",
                                                       "TREE:9", "ST:11"}));
    EXPECT_EQ(core.listRow, 9);
    EXPECT_EQ(core.comboRow, 2);
    EXPECT_EQ(core.edited, "Hello, World!");
    EXPECT_EQ(core.tab, 1);
    EXPECT_EQ(core.treeItem, "Group/Leaf b");
    EXPECT_EQ(core.answers, (std::vector<std::string>{"/tmp/a scene#1.xml", "cancel"}));
    EXPECT_TRUE(core.scriptedDuringRun);
    EXPECT_FALSE(ScriptedFileAnswers::IsScripted()) << "the run's end switches scripted answers off";
}

// A drag presses, moves in steps over several frames and releases, so a
// slider follows it; the wheel scrolls the focused list.
TEST_P(ScriptedGuiRate, DragAndWheel) {
    GuiCore core;
    core.framePeriodMs = 1000 / GetParam();
    // The slider spans pixels 12..137 across and 94..103 down in 320 x 240.
    EXPECT_EQ(RunScript(core, "0 drag 13 98 200 98\n0 click LB\n0 wheel -2\n0 close\n"), 0);
    ASSERT_GE(core.sliderPositions.size(), 4u);
    EXPECT_EQ(core.sliderPositions.back(), 100);
    EXPECT_TRUE(std::is_sorted(core.sliderPositions.begin(), core.sliderPositions.end()));
    // One row selected by the click, then the wheel's (two notches down).
    ASSERT_GE(core.commands.size(), 2u);
    EXPECT_EQ(core.commands[core.commands.size() - 2], "LB:9");
    EXPECT_EQ(core.commands.back(), "LB:9");
    EXPECT_GT(core.listRow, 2);
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, ScriptedGuiRate, ::testing::Values(25, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param) + "fps";
                         });

// A line that cannot be carried out ends the run with exit code 1 and one
// line naming the widget or the row; what follows it is not fed.
TEST_F(ScriptedGui, UnreachableWidgetsAndRowsEndTheRunNamingThem) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"0.1 click NOPE", "script.txt line 2: no widget has the ID 'NOPE'"},
        {"0.1 move GONE", "script.txt line 2: the widget 'GONE' is not shown"},
        {"0.1 select LB row 99", "script.txt line 2: the list 'LB' has no row 'row 99'"},
        {"0.1 select CB Fourth", "script.txt line 2: the list 'CB' has no row 'Fourth'"},
        {"0.1 select BTN Go", "script.txt line 2: the widget 'BTN' is no list, combo box or tree list"},
        {"0.1 dclick DLG_MISSING", "script.txt line 2: no widget has the ID 'DLG_MISSING'"},
        {"0.1 click CLIPPED", "script.txt line 2: the widget 'CLIPPED' is out of view (its parents clip it away)"},
        {"0.1 click MORE5", "script.txt line 2: the header of the tab 'MORE5' is scrolled out of its strip"},
    };
    for (const Case& c : cases) {
        GuiCore core;
        core.extraTabs = 6;
        EXPECT_EQ(RunScript(core, std::string("# the first line is a comment\n") + c.line + "\n0.2 click BTN\n"), 1)
            << c.line;
        const std::string log = ReadWholeFile(dir.File("Log.txt"));
        EXPECT_NE(log.find(c.message), std::string::npos) << c.line << "\n" << log;
        EXPECT_TRUE(core.commands.empty()) << c.line << ": the next line was fed";
    }
}
