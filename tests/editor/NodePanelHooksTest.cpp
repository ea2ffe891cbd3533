// The type panels' table and the scene editing's calls into it: a panel
// registered for a type is shown and hidden with its node's selection,
// refreshed, asked for its events, keys and mouse each frame while its node
// is selected (and not while playing), and a modifier's panel follows the
// modifier's selection.
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "editor/panels/PanelControls.h"
#include "scene/TNode_GFX.h"

namespace {
struct Calls {
    std::vector<std::string> shown;  // "+Model_0", "-Model_0", "+Model_0/Attach"
    int refresh = 0, events = 0, keys = 0, mouse = 0, draws = 0;
};

class RecordingPanel : public TNodePanel {
public:
    RecordingPanel(const char* type, Calls& c) : type(type), calls(c) {}
    const char* TypeName() const override { return type; }
    void ShowPanel(TPanelContext&, TNode& node, TNode_GFX* gfx, bool on) override {
        calls.shown.push_back(std::string(on ? "+" : "-") + node.GetName() + (gfx ? "/" + std::string(type) : ""));
    }
    void RefreshPanel(TPanelContext&, TNode&, TNode_GFX*) override { ++calls.refresh; }
    void OnPanelEvent(TPanelContext&, TNode&, TNode_GFX*) override { ++calls.events; }
    void EditorUpdate(TPanelContext&, TNode&, TNode_GFX*) override { ++calls.keys; }
    void OnMouse(TPanelContext&, TNode&, TNode_GFX*, const TPanelMouse&) override { ++calls.mouse; }
    void RenderEditor(TPanelContext&, TNode&, TNode_GFX*) override { ++calls.draws; }

private:
    const char* type;
    Calls& calls;
};
}  // namespace

TEST_F(EditorTest, TypePanelsFollowTheSelectionAndGetEveryEditorStep) {
    Calls model, attach;
    app->editing.Panels().Add(std::make_unique<RecordingPanel>("Model", model));
    app->editing.Panels().Add(std::make_unique<RecordingPanel>("Attach", attach));
    AddNode("Model");
    AddNode("Model");
    EXPECT_EQ(model.shown, (std::vector<std::string>{"+Model_0", "-Model_0", "+Model_1"}));
    const Calls before = model;
    Frames(3);
    EXPECT_GE(model.refresh - before.refresh, 3);
    EXPECT_GE(model.events - before.events, 3);
    EXPECT_GE(model.keys - before.keys, 3);
    EXPECT_GE(model.mouse - before.mouse, 3);
    EXPECT_GE(model.draws - before.draws, 3);

    // A modifier's own panel takes over while it is selected.
    ChooseInCombo("IDNE_GFXSel", "Attach");
    ASSERT_TRUE(g_Scene.selectedGFX);
    EXPECT_EQ(attach.shown, (std::vector<std::string>{"+Model_1/Attach"}));
    EXPECT_EQ(model.shown.back(), "-Model_1");
    const int modelEvents = model.events;
    Frames(2);
    EXPECT_EQ(model.events, modelEvents) << "the node's panel waits while its modifier is selected";
    EXPECT_GE(attach.events, 2);

    // Deleting the node hides what was shown; playing stops the keys.
    Key(DIK_DELETE);
    EXPECT_EQ(attach.shown.back(), "-Model_1/Attach");
    EXPECT_EQ(g_Scene.selectedNode, nullptr);
    AddNode("Model");
    Key(DIK_F1);
    ASSERT_TRUE(g_Scene.playing);
    const int keys = model.keys;
    Frames(2);
    EXPECT_EQ(model.keys, keys);
    Key(DIK_ESCAPE);
}

TEST(PanelControls, ProjectRelativeNamesOnlyFilesInsideTheProjectFolder) {
    EXPECT_EQ(ProjectRelative("/nowhere/else/a.jpg"), "/nowhere/else/a.jpg");
    const std::string inside = std::filesystem::current_path().string() + "/Data/Textures/../Textures/a.jpg";
    EXPECT_EQ(ProjectRelative(inside), "Data/Textures/a.jpg");
}
