// Unsaved work in the scene editor: New, Load, Quit and the close box ask
// first (and Cancel keeps everything as it was); recovery copies are
// written privately under $XDG_STATE_HOME, offered at the next start and
// removed, and damaged ones are refused; the recent scenes are kept,
// dropped when gone, and a hostile list does no harm; the keys overlay.
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "app/authoring/TRecentFiles.h"
#include "app/authoring/TRecoveryFile.h"
#include "common/TestUtil.h"
#include "editor/EditorFixture.h"
#include "platform/PlatformWindow.h"

namespace {
class UnsavedWorkTest : public EditorTest {
protected:
    std::string StateFile(const char* name) { return dir.File(std::string("state/velmor/") + name); }
    void CloseBox() {
        app->HandleMessage(app->Window(), WM_CLOSE, 0, 0);
        Frame();
    }
    bool Closed() { return app->Window()->IsDestroyed(); }
    // A click that may close the window: the frame after it has no device.
    void ClickClosing(const char* id) {
        float x = 0, y = 0;
        ASSERT_TRUE(Centre(id, x, y)) << id;
        MoveTo(x, y);
        Button(0, true);
        platform.OnMouseButton(0, false);
        app->Frame();
    }
};
}  // namespace

TEST_F(UnsavedWorkTest, WithoutChangesQuitQuitsAtOnce) {
    ClickClosing("IDCP_Quit");
    EXPECT_TRUE(Closed());
}

TEST_F(UnsavedWorkTest, QuitWithUnsavedChangesAsksAndCancelKeepsTheEditorOpen) {
    AddNode("Model");
    ASSERT_TRUE(app->editing.Modified());
    ClickOn("IDCP_Quit");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    EXPECT_FALSE(Closed());
    ClickOn("IDUS_Cancel");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    EXPECT_FALSE(Closed());
    EXPECT_EQ(g_Scene.objects.size(), 1u);
    // The close box asks the same; Escape cancels.
    CloseBox();
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    Key(DIK_ESCAPE);
    EXPECT_FALSE(Closed());
    // New: Save with the name dialog cancelled saves nothing and keeps the scene.
    ClickOn("IDCP_New");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    ScriptedFileAnswers::Push("");
    ClickOn("IDUS_Save");
    EXPECT_EQ(g_Scene.objects.size(), 1u);
    EXPECT_TRUE(app->editing.Modified());
    // Save with a name: saved, then the new scene.
    ClickOn("IDCP_New");
    ScriptedFileAnswers::Push(dir.File("Data/Scenes/kept.xml"));
    ClickOn("IDUS_Save");
    EXPECT_TRUE(std::filesystem::exists(dir.File("Data/Scenes/kept.xml")));
    EXPECT_TRUE(g_Scene.objects.empty());
    EXPECT_FALSE(app->editing.Modified());
    // Discard on quit: closed without saving.
    AddNode("Model");
    CloseBox();
    ClickClosing("IDUS_Discard");
    EXPECT_TRUE(Closed());
    EXPECT_NE(ReadWholeFile(dir.File("Data/Scenes/kept.xml")).find("Model_0"), std::string::npos);
}

TEST_F(UnsavedWorkTest, ARecoveryCopyIsWrittenPrivatelyAndOfferedAndRestoredAndRemoved) {
    AddNode("Model");
    AddNode("PointLight");
    const std::string expected = app->editing.SceneText();
    // The timed copy, with the interval made short.
    app->editing.Work().SetRecoveryInterval(0);
    Frame();
    const std::string copy = StateFile("recovery-scene");
    ASSERT_TRUE(std::filesystem::exists(copy));
    struct stat st {};
    ASSERT_EQ(stat(copy.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(dir.File("state/velmor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    app->editing.Work().SetRecoveryInterval(TUnsavedWork::kRecoverySeconds);
    // As at the next start: the scene gone, the copy offered.
    app->editing.NewScene();
    app->editing.Work().OfferRecovery();
    Frame();
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Recover"));
    ClickOn("IDRC_Restore");
    EXPECT_FALSE(std::filesystem::exists(copy));
    ASSERT_EQ(g_Scene.objects.size(), 2u);
    EXPECT_EQ(app->editing.SceneText(), expected);
    EXPECT_TRUE(app->editing.Modified());
    EXPECT_NE(app->Window()->Caption().find('*'), std::string::npos);
    // Discard removes it as well; a saved scene leaves none behind.
    app->editing.Work().WriteRecovery();
    ASSERT_TRUE(std::filesystem::exists(copy));
    app->editing.Work().OfferRecovery();
    ClickOn("IDRC_Discard");
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(g_Scene.objects.size(), 2u);
    app->editing.Work().WriteRecovery();
    ASSERT_TRUE(app->editing.SaveSceneFile(dir.File("Data/Scenes/r.xml")));
    EXPECT_FALSE(std::filesystem::exists(copy));
}

TEST_F(UnsavedWorkTest, DamagedRecoveryCopiesAreRefusedRemovedAndNotOffered) {
    TRecoveryCopy good;
    good.documentPath = "/tmp/a.xml";
    good.writtenAt = 5;
    good.payload = "<Scene/>";
    const std::string ok = TRecoveryFile::Format(good);
    const std::vector<std::string> damaged = {
        "",
        "velmor-recovery 2\n",
        ok.substr(0, ok.size() - 1),                          // cut short
        ok + "x",                                             // bytes past the end
        "velmor-recovery 1\nfile a\ntime 1\nsize 99999999999999999999\n",
        "velmor-recovery 1\nfile a\ntime x\nsize 0\n",
        "velmor-recovery 1\nfile " + std::string(10000, 'a') + "\ntime 1\nsize 0\n",
        "velmor-recovery 1\nfile a",
        std::string("velmor-recovery 1\nfile a\0b\ntime 1\nsize 0\n", 39),
    };
    TRecoveryCopy read;
    std::string why;
    ASSERT_TRUE(TRecoveryFile::Parse(ok, read, why)) << why;
    EXPECT_EQ(read.documentPath, good.documentPath);
    EXPECT_EQ(read.payload, good.payload);
    for (const std::string& bytes : damaged) {
        EXPECT_FALSE(TRecoveryFile::Parse(bytes, read, why)) << bytes.substr(0, 60);
        EXPECT_FALSE(why.empty());
    }
    // On disk: refused with a log line, removed, no question.
    std::filesystem::create_directories(dir.File("state/velmor"));
    WriteWholeFile(StateFile("recovery-scene"), damaged[2]);
    app->editing.Work().OfferRecovery();
    Frame();
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Recover"));
    EXPECT_FALSE(std::filesystem::exists(StateFile("recovery-scene")));
}

TEST_F(UnsavedWorkTest, RecentScenesAreKeptNewestFirstAndGoneOnesDropped) {
    for (const char* name : {"a.xml", "b.xml", "c.xml"}) {
        AddNode("Model");
        ASSERT_TRUE(app->editing.SaveSceneFile(dir.File(std::string("Data/Scenes/") + name)));
    }
    std::filesystem::remove(dir.File("Data/Scenes/b.xml"));
    TRecentFiles recent("scenes");
    recent.Load();
    ASSERT_EQ(recent.Entries().size(), 2u);
    EXPECT_EQ(std::filesystem::path(recent.Entries()[0]).filename(), "c.xml");
    EXPECT_EQ(std::filesystem::path(recent.Entries()[1]).filename(), "a.xml");
    struct stat st {};
    ASSERT_EQ(stat(StateFile("recent-scenes").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The combo loads one (the scene has no unsaved changes).
    ChooseInCombo(TUnsavedWork::kRecentCombo, recent.Entries()[1].c_str());
    Frame();
    EXPECT_EQ(app->editing.SceneFileName(), "a.xml");
    // Ten at most, however many lines; relative, overlong and repeated
    // lines are passed over.
    std::string text = "relative/x.xml\n/dup\n/dup\n" + std::string(5000, '/') + "\n";
    for (int i = 0; i < 50; ++i) text += "/s" + std::to_string(i) + "\n";
    const std::vector<std::string> parsed = TRecentFiles::Parse(text);
    ASSERT_EQ(parsed.size(), TRecentFiles::kMaxEntries);
    EXPECT_EQ(parsed[0], "/dup");
    EXPECT_EQ(parsed[1], "/s0");
    // A list file larger than the bound is refused whole.
    WriteWholeFile(StateFile("recent-scenes"), std::string(TRecentFiles::kMaxFileBytes + 1, '/'));
    recent.Load();
    EXPECT_TRUE(recent.Entries().empty());
}

TEST_F(UnsavedWorkTest, TheKeysOverlayListsTheKeysAndComesAndGoes) {
    EXPECT_FALSE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Key(DIK_H, {DIK_LCONTROL});
    ASSERT_TRUE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    bool undo = false, play = false;
    for (int i = 0; i < g_GUI.GetCount(TShortcutsOverlay::kList); ++i) {
        const std::string row = g_GUI.GetString(TShortcutsOverlay::kList, i);
        undo = undo || row.find("Ctrl+Z") == 0;
        play = play || row.find("F1") == 0;
    }
    EXPECT_TRUE(undo);
    EXPECT_TRUE(play);
    Key(DIK_ESCAPE);
    EXPECT_FALSE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Key(DIK_SLASH, {DIK_LSHIFT});
    EXPECT_TRUE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
    Key(DIK_SLASH, {DIK_LSHIFT});
    EXPECT_FALSE(g_GUI.IsWidgetShown(TShortcutsOverlay::kDialog));
}
