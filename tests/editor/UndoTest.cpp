// Undo and redo in the scene editor as a user meets them: every kind of
// change undone gives back the file written before it, byte for byte, and
// redone the file written after it; a drag or a dialog is one step; a new
// change drops the redo steps; loading and New clear the history; terrain
// strokes keep only the vertices they changed.
#include <cstring>
#include <filesystem>
#include <functional>

#include "common/TestUtil.h"
#include "editor/EditorFixture.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/PlatformWindow.h"
#include "scene/TNode_GFX.h"
#include "scene/TypeTables.h"

namespace {
class UndoTest : public EditorTest {
public:
    using EditorTest::AddNode, EditorTest::ChooseInCombo, EditorTest::ClickOn, EditorTest::ClickTreeRow,
        EditorTest::Key, EditorTest::Type;
    int saves = 0;
    // The scene as a save writes it now.
    std::string Saved() {
        const std::string path = dir.File("Data/Scenes/s" + std::to_string(saves++) + ".xml");
        EXPECT_TRUE(app->editing.SaveSceneFile(path));
        return ReadWholeFile(path);
    }
    size_t Steps() { return app->editing.History().Steps().UndoCount(); }
    void SetOffset(const char* box, const char* value) {
        ClickOn(box);
        Key(DIK_END);
        for (int i = 0; i < 8; ++i) Key(DIK_BACK);
        Type(value);
        Key(DIK_RETURN);
    }
};

struct Change {
    const char* name;
    std::function<void(UndoTest&)> prepare;  // before the file written "before"
    std::function<void(UndoTest&)> make;
};
}  // namespace

TEST_F(UndoTest, EveryKindOfChangeUndoesToTheFileBeforeItAndRedoesToTheFileAfter) {
    const auto attach = [](UndoTest& t) { t.ChooseInCombo("IDNE_GFXSel", g_GUI.GetString("IDNE_GFXSel", 1)); };
    const std::vector<Change> changes = {
        {"create", nullptr, [](UndoTest& t) { t.AddNode("PointLight"); }},
        {"rename",
         nullptr,
         [](UndoTest& t) {
             t.ClickOn("IDNE_NAME");
             t.Key(DIK_END);
             t.Type("x");
             t.Key(DIK_RETURN);
         }},
        {"flag", nullptr, [](UndoTest& t) { t.ClickOn("IDNE_Active"); }},
        {"move dialog",
         nullptr,
         [](UndoTest& t) {
             t.ClickOn("IDCP_Move", 1);
             ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_NODEMOVE"));
             t.SetOffset("IDNDM_oY", "3");
             t.SetOffset("IDNDM_oX", "1");
             t.ClickOn("IDNDM_Ok");
         }},
        {"scale dialog",
         nullptr,
         [](UndoTest& t) {
             t.ClickOn("IDCP_Scale", 1);
             ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_NODESCALE"));
             t.SetOffset("IDNDS_oX", "2");
             t.ClickOn("IDNDS_Ok");
         }},
        {"attach modifier", nullptr, attach},
        {"remove modifier", attach, [](UndoTest& t) { t.ClickOn("IDNE_GFXDel"); }},
        {"copy", attach, [](UndoTest& t) { t.ClickOn("IDCP_CopyNode"); }},
        {"delete", attach, [](UndoTest& t) { t.Key(DIK_DELETE); }},
        {"node list",
         nullptr,
         [](UndoTest& t) {
             t.Key(DIK_A, {DIK_LCONTROL});
             t.ClickOn("IDNL_NewFolder");
             t.ClickTreeRow("IDNL_LIST", "Model_0");
             t.ClickOn("IDNL_DeleteFolder");
             t.ClickOn("IDNL_Sel");
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        app->editing.NewScene();
        AddNode("Model");
        AddNode("Model");
        if (c.prepare) c.prepare(*this);
        const std::string before = Saved();
        EXPECT_FALSE(app->editing.Modified());
        const size_t steps = Steps();
        c.make(*this);
        Frame();
        EXPECT_EQ(Steps(), steps + 1) << "one step for the change";
        EXPECT_TRUE(app->editing.Modified());
        EXPECT_NE(app->Window()->Caption().find('*'), std::string::npos);
        const std::string after = Saved();
        ASSERT_NE(after, before) << "the change changed nothing";
        Key(DIK_Z, {DIK_LCONTROL});
        EXPECT_EQ(Saved(), before);
        Key(DIK_Y, {DIK_LCONTROL});
        EXPECT_EQ(Saved(), after);
        ClickOn("IDCP_Undo");
        EXPECT_EQ(Saved(), before);
        Key(DIK_Z, {DIK_LCONTROL, DIK_LSHIFT});
        EXPECT_EQ(Saved(), after);
    }
}

TEST_F(UndoTest, TwoHundredChangesUndoBackToTheLoadedSceneAndANewChangeDropsTheRedoSteps) {
    AddNode("Model");
    AddNode("PointLight");
    const std::string path = dir.File("Data/Scenes/base.xml");
    ASSERT_TRUE(app->editing.SaveSceneFile(path));
    ScriptedFileAnswers::Push(path);
    Key(DIK_L, {DIK_LCONTROL});
    const std::string loaded = ReadWholeFile(path);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_FALSE(app->editing.Modified());
    for (int i = 0; i < 200; ++i) {
        g_Scene.SelectNode(g_Scene.objects[size_t(i % 2)]);
        Frame();
        ClickOn("IDNE_Show");
    }
    EXPECT_EQ(Steps(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(app->editing.Undo()) << i;
    EXPECT_FALSE(app->editing.Undo());
    EXPECT_FALSE(app->editing.Modified());
    EXPECT_EQ(app->Window()->Caption().find('*'), std::string::npos);
    EXPECT_EQ(Saved(), loaded);
    // Ten steps again, then a change of its own: the other 190 are gone.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(app->editing.Redo());
    AddNode("Model");
    EXPECT_EQ(Steps(), 11u);
    EXPECT_FALSE(app->editing.Redo());
    // Loading clears the history (after the question about the changes); so does New.
    ScriptedFileAnswers::Push(path);
    Key(DIK_L, {DIK_LCONTROL});
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Unsaved"));
    ClickOn("IDUS_Discard");
    EXPECT_EQ(Steps(), 0u);
    AddNode("Model");
    EXPECT_EQ(Steps(), 1u);
    app->editing.NewScene();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_FALSE(app->editing.Undo());
}

TEST_F(UndoTest, ADragIsOneStepAndATypedValueWaitsForEnter) {
    AddNode("Model");
    const size_t steps = Steps();
    // A held button: nothing is recorded until it is released.
    const Vec3 p = g_Scene.selectedNode->position;
    MoveTo(0.4f, 0.6f);
    Button(0, true);
    for (int i = 1; i <= 4; ++i) {
        g_Scene.selectedNode->position.x = p.x + float(i);  // as a handle drags it
        Frame();
    }
    EXPECT_EQ(Steps(), steps);
    Button(0, false);
    EXPECT_EQ(Steps(), steps + 1);
    // The name being typed is no change until Enter.
    ClickOn("IDNE_NAME");
    Type("ab");
    EXPECT_EQ(Steps(), steps + 1);
    Key(DIK_RETURN);
    EXPECT_EQ(Steps(), steps + 2);
    // A click beside the field is a step of its own.
    ClickOn("IDNE_Active");
    EXPECT_EQ(Steps(), steps + 3);
    ASSERT_TRUE(app->editing.Undo());
    ASSERT_TRUE(app->editing.Undo());
    ASSERT_TRUE(app->editing.Undo());
    EXPECT_FLOAT_EQ(g_Scene.selectedNode->position.x, p.x);
}

TEST_F(UndoTest, ATerrainStrokeUndoesEveryHeightAndMaterialAndKeepsOnlyTheChangedVertices) {
    AddNode("Terrain");
    auto* terra = dynamic_cast<TNode_Terra*>(g_Scene.selectedNode);
    ASSERT_TRUE(terra);
    ASSERT_TRUE(terra->ResizeGrid(129, 129, 200, 200));
    Frame();
    const std::string before = Saved();
    const std::vector<TLandCell> cells = terra->grid.Cells();
    const size_t bytes = app->editing.History().Steps().Bytes();
    // A 7 x 7 stroke: the mouse held over the view while heights and
    // materials change.
    MoveTo(0.4f, 0.6f);
    Button(0, true);
    for (int r = 60; r < 67; ++r)
        for (int c = 60; c < 67; ++c) {
            terra->grid.At(c, r).Height += 1.5f;
            terra->grid.At(c, r).TextIndex = 2;
        }
    Frame();
    Button(0, false);
    EXPECT_EQ(g_Scene.objects.size(), 1u);
    const std::string after = Saved();
    ASSERT_NE(after, before);
    const size_t stroke = app->editing.History().Steps().Bytes() - bytes;
    EXPECT_LT(stroke, 49 * 64u) << "the step holds the changed vertices only";
    ASSERT_TRUE(app->editing.Undo());
    terra = dynamic_cast<TNode_Terra*>(g_Scene.objects[0]);
    ASSERT_TRUE(terra);
    ASSERT_EQ(terra->grid.Cells().size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        ASSERT_EQ(terra->grid.Cells()[i].Height, cells[i].Height) << i;
        ASSERT_EQ(terra->grid.Cells()[i].TextIndex, cells[i].TextIndex) << i;
    }
    EXPECT_EQ(Saved(), before);
    ASSERT_TRUE(app->editing.Redo());
    EXPECT_EQ(Saved(), after);
}

// Nodes that come or go past the editing's operations leave no step that
// could say what the scene was: the history starts again, the scene counts
// as changed, and no undo acts on the wrong node.
TEST_F(UndoTest, NodesChangedPastTheEditingStartTheHistoryAgain) {
    AddNode("Model");
    AddNode("Model");
    ASSERT_EQ(Steps(), 2u);
    ASSERT_TRUE(app->editing.SaveSceneFile(dir.File("Data/Scenes/x.xml")));
    TNode* gone = g_Scene.objects[0];
    g_Scene.SelectNode(nullptr);
    g_Scene.objects.erase(g_Scene.objects.begin());
    DestroyNode(gone);
    Frame();
    EXPECT_EQ(Steps(), 0u);
    EXPECT_TRUE(app->editing.Modified());
    EXPECT_FALSE(app->editing.Undo());
    EXPECT_EQ(g_Scene.objects.size(), 1u);
    // And it records again from there.
    AddNode("Model");
    EXPECT_EQ(Steps(), 1u);
    ASSERT_TRUE(app->editing.Undo());
    EXPECT_EQ(g_Scene.objects.size(), 1u);
}

// The name field keeps the keyboard during the play test; a name typed
// there is a step once the play test ends.
TEST_F(UndoTest, AChangeMadeWhilePlayingIsAStepAfterThePlayTest) {
    AddNode("Model");
    const std::string before = Saved();
    const size_t steps = Steps();
    ClickOn("IDNE_NAME");
    Key(DIK_END);
    Key(DIK_F1);
    ASSERT_TRUE(g_Scene.playing);
    Type("q");
    Key(DIK_RETURN);
    EXPECT_STREQ(g_Scene.objects[0]->GetName(), "Model_0q");
    EXPECT_EQ(Steps(), steps);
    Key(DIK_ESCAPE);
    ASSERT_FALSE(g_Scene.playing);
    Frame();
    EXPECT_EQ(Steps(), steps + 1);
    const std::string after = Saved();
    ASSERT_NE(after, before);
    ASSERT_TRUE(app->editing.Undo());
    EXPECT_EQ(Saved(), before);
    ASSERT_TRUE(app->editing.Redo());
    EXPECT_EQ(Saved(), after);
}
