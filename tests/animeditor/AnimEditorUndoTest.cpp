// Undo and unsaved work in the graph editor: every kind of change is one
// step that Ctrl+Z takes back (the file saved after it equal to the file
// before the change, byte for byte) and Ctrl+Shift+Z makes again; pans are
// no step; the title shows unsaved changes; New, Load, Quit and the close
// box ask first; a recovery copy made when the run is ended is offered and
// restored at the next start; the recent graphs; the keys overlay.
#include <filesystem>
#include <functional>
#include <string>

#include "animeditor/AnimEditorFixture.h"
#include "common/TestUtil.h"
#include "platform/PlatformWindow.h"

namespace {
class AnimEditorUndoTest : public AnimEditorTest {
protected:
    // Three animation nodes and a logic node, Node0 -> Node1 and Node0 ->
    // Node3 (the logic node), saved to base.eap and loaded again: a clean
    // history and a saved graph.
    void MakeBase() {
        for (int i = 0; i < 3; ++i) ClickOn("IDCP_AddNode");
        ClickOn("IDCP_AddLogicNode");
        PlaceAll({{0.2f, 0.4f}, {0.6f, 0.4f}, {0.4f, 0.8f}, {0.7f, 0.75f}});
        Drag(NX(0), NY(0), NX(1), NY(1), 1);
        Drag(NX(0), NY(0), NX(3), NY(3), 1);
        ASSERT_EQ(app->project.nodes[0].links.size(), 2u);
        ASSERT_TRUE(app->SaveProject(dir.File("base.eap").c_str())) << app->Status();
        app->ClearProject();
        ASSERT_TRUE(app->LoadProject(dir.File("base.eap").c_str())) << app->Status();
        ASSERT_FALSE(app->work.History().CanUndo());
        ASSERT_FALSE(app->work.IsModified());
    }
    bool Starred() const { return app->Window()->Caption().find(" *") != std::string::npos; }
    void CloseBox() {
        app->HandleMessage(app->Window(), WM_CLOSE, 0, 0);
        Frame();
    }
    bool Closed() const { return app->Window()->IsDestroyed(); }
};

struct Change {
    const char* name;
    std::function<void()> make;
};
}  // namespace

TEST_F(AnimEditorUndoTest, EveryKindOfChangeIsOneStepUndoneAndRedone) {
    // Each change from the same saved graph, by the mouse and the keys.
    const Change changes[] = {
        {"add node", [this] { Ctrl(DIK_P); }},
        {"add logic node", [this] { ClickOn("IDCP_AddLogicNode"); }},
        {"copy node",
         [this] {
             Click(NX(2), NY(2));
             Ctrl(DIK_I);
         }},
        {"delete node",
         [this] {
             Click(NX(1), NY(1));
             Ctrl(DIK_U);
         }},
        {"make link", [this] { Drag(NX(2), NY(2), NX(1), NY(1), 1); }},
        {"delete link",
         [this] {
             float x = 0, y = 0;
             ArrowPoint(0, 1, x, y);
             Click(x, y);
             Ctrl(DIK_Y);
         }},
        {"move node", [this] { Drag(NX(2), NY(2), 0.3f, 0.6f); }},
        // Let go over the control panel: still one step.
        {"move node onto the panel", [this] { Drag(NX(2), NY(2), 0.3f, 0.05f); }},
        {"node dialog",
         [this] {
             DoubleClick(NX(1), NY(1));
             ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_AnimNode"));
             g_GUI.SetText("IDAND_Name", "Walk");
             g_GUI.SetCheck("IDAND_Looped", 0);
             g_GUI.SetCheck("IDAND_DefNode", 1);
             ClickOn("IDAND_Ok");
         }},
        {"link dialog",
         [this] {
             float x = 0, y = 0;
             ArrowPoint(0, 1, x, y);
             DoubleClick(x, y);
             ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Link"));
             g_GUI.SetText("IDLnk_Command", "walk");
             g_GUI.SetText("IDLnk_BlendTime", "0.5");
             ClickOn("IDLnk_Ok");
         }},
        {"logic dialog",
         [this] {
             DoubleClick(NX(3), NY(3));
             ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_LogicNode"));
             ClickOn("IDLND_Add");
             ClickOn("IDLND_Add");
             ClickOn("IDLND_RND");
             ClickOn("IDLND_Ok");
         }},
    };
    MakeBase();
    const std::string baseFile = ReadWholeFile(dir.File("base.eap"));
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        app->ClearProject();
        ASSERT_TRUE(app->LoadProject(dir.File("base.eap").c_str()));
        Frame();
        const std::string before = app->project.Write();
        EXPECT_FALSE(Starred());
        c.make();
        Frame();
        const std::string after = app->project.Write();
        ASSERT_NE(after, before);
        EXPECT_EQ(app->work.History().UndoCount(), 1u);
        EXPECT_TRUE(Starred());
        Ctrl(DIK_Z);
        EXPECT_EQ(app->project.Write(), before);
        EXPECT_FALSE(Starred());
        EXPECT_FALSE(app->work.IsModified());
        // The selection names what exists.
        EXPECT_LT(app->selectedNode, int(app->project.nodes.size()));
        if (app->selectedNode >= 0 && app->selectedLink >= 0) {
            EXPECT_LT(size_t(app->selectedLink), app->project.nodes[size_t(app->selectedNode)].links.size());
        }
        ASSERT_TRUE(app->SaveProject(dir.File("undone.eap").c_str()));
        EXPECT_EQ(ReadWholeFile(dir.File("undone.eap")), baseFile);
        Key(DIK_Z, {DIK_LCONTROL, DIK_LSHIFT});
        EXPECT_EQ(app->project.Write(), after);
        EXPECT_TRUE(Starred());
        EXPECT_LT(app->selectedNode, int(app->project.nodes.size()));
    }
}

TEST_F(AnimEditorUndoTest, PansAreNoStepAndANewChangeDropsTheRedoSteps) {
    MakeBase();
    Pan(0.5f, 0.5f, 0.1f, 0.05f);
    EXPECT_FALSE(app->work.History().CanUndo());
    EXPECT_FALSE(app->work.IsModified());
    // A click without a move is no step either.
    Click(NX(1), NY(1));
    EXPECT_FALSE(app->work.History().CanUndo());
    Ctrl(DIK_P);
    Ctrl(DIK_P);
    const std::string one = [&] {
        Ctrl(DIK_Z);
        return app->project.Write();
    }();
    EXPECT_TRUE(app->work.History().CanRedo());
    ClickOn("IDCP_AddLogicNode");
    EXPECT_FALSE(app->work.History().CanRedo());
    ClickOn("IDCP_Undo");
    EXPECT_EQ(app->project.Write(), one);
    ClickOn("IDCP_Redo");
    EXPECT_TRUE(app->project.nodes.back().logicNode);
    // The selected node gone by an undo: no selection.
    Click(NX(int(app->project.nodes.size()) - 1), NY(int(app->project.nodes.size()) - 1));
    ASSERT_EQ(app->selectedNode, int(app->project.nodes.size()) - 1);
    Ctrl(DIK_Z);
    EXPECT_EQ(app->selectedNode, -1);
    // Ctrl+Y stays the key that deletes the selected link.
    float x = 0, y = 0;
    ArrowPoint(0, 1, x, y);
    Click(x, y);
    Ctrl(DIK_Y);
    EXPECT_EQ(app->project.nodes[0].links.size(), 1u);
    // A load forgets the history.
    ScriptedFileAnswers::Push(dir.File("base.eap"));
    ClickOn("IDCP_Load");
    ClickOn("IDUS_Discard");
    EXPECT_FALSE(app->work.History().CanUndo());
    EXPECT_FALSE(app->work.History().CanRedo());
    EXPECT_EQ(app->project.nodes[0].links.size(), 2u);
}

TEST_F(AnimEditorUndoTest, QuitNewAndLoadWithUnsavedChangesAskAndCancelKeepsEverything) {
    MakeBase();
    // Without changes Quit would close at once; with one it asks.
    Ctrl(DIK_P);
    ASSERT_TRUE(Starred());
    ClickOn("IDCP_Quit");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    ClickOn("IDUS_Cancel");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    EXPECT_FALSE(Closed());
    EXPECT_EQ(app->project.nodes.size(), 5u);
    // The close box asks the same; Escape cancels.
    CloseBox();
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    Key(DIK_ESCAPE);
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    EXPECT_FALSE(Closed());
    // New, Save with the file dialog cancelled: nothing saved, nothing lost.
    ClickOn("IDCP_New");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    ScriptedFileAnswers::Push("");
    ClickOn("IDUS_Save");
    EXPECT_EQ(app->project.nodes.size(), 5u);
    EXPECT_TRUE(app->work.IsModified());
    // Save with a name: saved, then the new graph.
    ClickOn("IDCP_New");
    ScriptedFileAnswers::Push(dir.File("kept.eap"));
    ClickOn("IDUS_Save");
    EXPECT_TRUE(std::filesystem::exists(dir.File("kept.eap")));
    EXPECT_TRUE(app->project.nodes.empty());
    EXPECT_FALSE(app->work.IsModified());
    EXPECT_FALSE(Starred());
    // Discard on the close box: closed.
    Ctrl(DIK_P);
    CloseBox();
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    float x = 0, y = 0;
    ASSERT_TRUE(Centre("IDUS_Discard", x, y));
    MoveTo(x, y);
    Button(0, true);
    platform.OnMouseButton(0, false);
    app->Frame();
    EXPECT_TRUE(Closed());
}

TEST_F(AnimEditorUndoTest, ARecoveryCopyWrittenOnTerminateIsOfferedAndRestoredAtTheNextStart) {
    MakeBase();
    Ctrl(DIK_P);
    Drag(NX(4), NY(4), 0.8f, 0.2f);
    const std::string expected = app->project.Write();
    const std::string copy = dir.File("state/velmor/recovery-graph");
    app->OnTerminate();
    ASSERT_TRUE(std::filesystem::exists(copy));
    // The next start: a new editor on the same state folder.
    app.reset();
    app = std::make_unique<CAnimGraphEditor>();
    std::vector<std::string> args = {"velmor-animeditor", "--size", "1024x768", "--seconds", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(app->ParseCommandLine(int(argv.size()), argv.data()), -1);
    ASSERT_TRUE(app->CreateAppWindow());
    ASSERT_TRUE(app->InitDevice());
    app->SetupRenderStates();
    app->InitApp();
    g_Input.Create(app->Window(), false);
    app->running = app->active = true;
    Frame();
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Recover"));
    ClickOn("IDRC_Restore");
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(app->project.Write(), expected);
    EXPECT_EQ(app->GraphPath(), dir.File("base.eap"));
    EXPECT_TRUE(app->work.IsModified());
    EXPECT_TRUE(Starred());
    // The timed copy (the interval made short), and none once saved.
    app->work.SetRecoveryInterval(0);
    Frame();
    ASSERT_TRUE(std::filesystem::exists(copy));
    app->work.SetRecoveryInterval(TGraphEditorWork::kRecoverySeconds);
    ASSERT_TRUE(app->SaveProject(dir.File("saved.eap").c_str()));
    app->OnTerminate();
    app->work.SetRecoveryInterval(0);
    Frame();
    EXPECT_FALSE(app->work.IsModified());
    EXPECT_FALSE(std::filesystem::exists(copy));
    app->work.SetRecoveryInterval(TGraphEditorWork::kRecoverySeconds);
    // Discarding an offered copy removes it too.
    Ctrl(DIK_P);
    app->OnTerminate();
    app->work.OfferRecovery();
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Recover"));
    ClickOn("IDRC_Discard");
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(AnimEditorUndoTest, LoadedAndSavedGraphsAreTheRecentOnes) {
    MakeBase();
    ASSERT_TRUE(app->SaveProject(dir.File("second.eap").c_str()));
    TRecentFiles recent("graphs");
    recent.Load();
    ASSERT_GE(recent.Entries().size(), 2u);
    EXPECT_EQ(recent.Entries()[0], dir.File("second.eap"));
    EXPECT_EQ(recent.Entries()[1], dir.File("base.eap"));
}

TEST_F(AnimEditorUndoTest, TheKeysOverlayListsTheGraphKeys) {
    EXPECT_FALSE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Ctrl(DIK_H);
    ASSERT_TRUE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    std::string rows;
    for (int i = 0; i < g_GUI.GetCount(TShortcutsOverlay::kList); ++i)
        rows += std::string(g_GUI.GetString(TShortcutsOverlay::kList, i)) + "\n";
    for (const char* key : {"Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+P", "Ctrl+O", "Ctrl+I", "Ctrl+U", "Ctrl+Y", "right drag"})
        EXPECT_NE(rows.find(key), std::string::npos) << key << " in\n" << rows;
    // The editing keys wait while it is shown.
    Ctrl(DIK_P);
    EXPECT_TRUE(app->project.nodes.empty());
    Key(DIK_ESCAPE);
    EXPECT_FALSE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Key(DIK_SLASH, {DIK_LSHIFT});
    EXPECT_TRUE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Key(DIK_SLASH, {DIK_LSHIFT});
    EXPECT_FALSE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Ctrl(DIK_P);
    EXPECT_EQ(app->project.nodes.size(), 1u);
}
