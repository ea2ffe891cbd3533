// Seeded random use of the editor: clicks (left and right) on whatever
// widget is shown, keys of the editing table with and without Control,
// Ctrl-clicks, drags and the wheel in the view, answers for the file
// dialogs, undo and redo. Whatever happens, the editor holds together: the
// selection is a node of the scene or none, every node is in one list
// once, the scene it saves reads back, and undoing every step and redoing
// them all again gives the same scene file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include "common/TestUtil.h"
#include "editor/EditorFixture.h"
#include "scene/TNode_GFX.h"

namespace {
void ShownWidgets(Base_Widget* w, std::vector<std::string>& out) {
    if (!w || !w->IsVisible()) return;
    if (w->GetID()[0] && std::string(w->GetID()) != "IDCP_Quit") out.push_back(w->GetID());
    for (int i = 0; i < w->GetChildCount(); ++i) ShownWidgets(w->GetChild(i), out);
}
}  // namespace

TEST_F(EditorTest, SeededRandomUseKeepsTheSceneWhole) {
    // Another seed (VELMOR_MONKEY_SEED) and more steps (VELMOR_MONKEY_STEPS) for
// a longer look; the suite's run is fixed.
    const char* seed = std::getenv("VELMOR_MONKEY_SEED");
    std::mt19937 rng(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261219u);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const uint8_t keys[] = {DIK_Q, DIK_W, DIK_E, DIK_A, DIK_L, DIK_S, DIK_P, DIK_O, DIK_DELETE, DIK_F11,
                            DIK_F1, DIK_ESCAPE, DIK_F9, DIK_RETURN, DIK_1, DIK_BACK, DIK_LMENU, DIK_Z, DIK_Y, DIK_Z};
    const std::string scenes = dir.File("Data/Scenes/");
    const char* steps = std::getenv("VELMOR_MONKEY_STEPS");
    const int count0 = steps ? std::max(1, std::atoi(steps)) : 400;
    // Every step undone and redone gives the same scene (the steps undone
    // by the random keys redone first); nothing when a change is going on.
    size_t checked = 0;
    const auto CheckUndoRedo = [&](int step) {
        while (app->editing.Redo()) {
        }
        ASSERT_TRUE(app->editing.SaveSceneFile(scenes + "last.xml")) << app->editing.LastMessage();
        const std::string last = ReadWholeFile(scenes + "last.xml");
        size_t undone = 0, redone = 0;
        while (app->editing.Undo()) ++undone;
        Frame();
        while (app->editing.Redo()) ++redone;
        EXPECT_EQ(redone, undone) << "step " << step;
        ASSERT_TRUE(app->editing.SaveSceneFile(scenes + "redone.xml")) << app->editing.LastMessage();
        ASSERT_EQ(ReadWholeFile(scenes + "redone.xml"), last) << undone << " steps undone and redone, step " << step;
        checked += undone;
    };
    for (int step = 0; step < count0; ++step) {
        if (step % 97 == 96) {
            CheckUndoRedo(step);
            if (HasFatalFailure()) return;
        }
        // Answers for any file dialog the step opens: a scene, or cancel.
        ScriptedFileAnswers::Clear();
        const int answer = pick(3);
        ScriptedFileAnswers::Push(answer == 0 ? "" : scenes + (answer == 1 ? "a.xml" : "b.xml"));
        const int what = pick(10);
        if (what < 5) {
            std::vector<std::string> ids;
            for (int i = 0; i < g_GUI.GetChildCount(); ++i) ShownWidgets(g_GUI.GetChild(i), ids);
            if (ids.empty()) continue;
            ClickOn(ids[size_t(pick(int(ids.size())))].c_str(), pick(4) == 0 ? 1 : 0);
        } else if (what < 8) {
            const uint8_t k = keys[pick(int(sizeof keys))];
            if (pick(2)) {
                Key(k, {DIK_LCONTROL});
            } else {
                Key(k);
            }
        } else if (what == 8) {
            const float x = 0.05f + 0.7f * float(pick(100)) / 100, y = 0.25f + 0.7f * float(pick(100)) / 100;
            if (pick(2)) platform.OnKey(DIK_LCONTROL, true, ++keyTime);
            MoveTo(x, y);
            Button(0, true);
            MoveTo(x + 0.02f, y - 0.02f);
            Button(0, false);
            platform.OnKey(DIK_LCONTROL, false, ++keyTime);
        } else {
            platform.OnWheel(120 * (pick(41) - 20));
            platform.OnMouseMove(pick(41) - 20, pick(41) - 20);
            Frame();
        }
        // The whole of the scene, after every step.
        std::set<TNode*> nodes;
        for (const std::vector<TNode*>* list : {&g_Scene.controllers, &g_Scene.objects})
            for (TNode* n : *list) ASSERT_TRUE(nodes.insert(n).second) << "a node twice, step " << step;
        if (g_Scene.selectedNode) {
            ASSERT_TRUE(nodes.count(g_Scene.selectedNode)) << "step " << step;
        }
        if (g_Scene.selectedGFX) {
            const auto& g = g_Scene.selectedNode->gfx;
            ASSERT_NE(std::find(g.begin(), g.end(), g_Scene.selectedGFX), g.end()) << "step " << step;
        }
    }
    // Whatever it became, it saves and loads again.
    if (g_Scene.playing) Key(DIK_ESCAPE);
    app->editing.NodeList().Close();
    app->editing.Transforms().Close(false);
    app->options.Close();
    for (const char* question : {"IDD_Unsaved", "IDD_Recover"})
        if (g_GUI.IsWidgetShown(question)) Key(DIK_ESCAPE);
    if (g_Input.IsMouseButtonDown(0) || g_Input.IsMouseButtonDown(1) || g_Input.IsMouseButtonDown(2)) Frame();
    CheckUndoRedo(-1);
    std::printf("undone and redone: %zu steps\n", checked);
    const size_t count = g_Scene.objects.size() + g_Scene.controllers.size();
    std::printf("after the steps: %zu nodes\n", count);
    ASSERT_TRUE(app->editing.SaveSceneFile(scenes + "end.xml")) << app->editing.LastMessage();
    ASSERT_TRUE(app->editing.LoadSceneFile(scenes + "end.xml"));
    EXPECT_EQ(g_Scene.objects.size() + g_Scene.controllers.size(), count);
}
