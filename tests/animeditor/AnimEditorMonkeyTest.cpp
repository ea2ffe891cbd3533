// Seeded random use of the graph editor: clicks on whatever widget is
// shown, the editing keys with and without Control, left and right drags,
// double clicks and pans on the canvas, text typed into the dialogs, undo
// and redo, and answers for the file dialogs (graphs, clips, a file that is
// neither). Nothing presses Quit. Whatever happens, the editor holds
// together: the selection names a node and a link that exist or none, the
// graph it saves reads back the same, and undoing every step and redoing
// them all again gives the same graph.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "animeditor/AnimEditorFixture.h"

namespace {
void ShownWidgets(Base_Widget* w, std::vector<std::string>& out) {
    if (!w || !w->IsVisible()) return;
    if (w->GetID()[0] && std::string(w->GetID()) != "IDCP_Quit") out.push_back(w->GetID());
    for (int i = 0; i < w->GetChildCount(); ++i) ShownWidgets(w->GetChild(i), out);
}
}  // namespace

TEST_F(AnimEditorTest, SeededRandomUseKeepsTheGraphWhole) {
    // Another seed (VELMOR_MONKEY_SEED) and more steps (VELMOR_MONKEY_STEPS)
    // for a longer look; the suite's run is fixed.
    const char* seed = std::getenv("VELMOR_MONKEY_SEED");
    std::mt19937 rng(seed ? uint32_t(std::strtoul(seed, nullptr, 10)) : 20261219u);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    auto frac = [&](float lo, float hi) { return lo + (hi - lo) * float(pick(1000)) / 1000; };
    const uint8_t keys[] = {DIK_P, DIK_O, DIK_U, DIK_Y, DIK_I, DIK_Z, DIK_Z, DIK_A, DIK_1, DIK_PERIOD,
                            DIK_BACK, DIK_RETURN, DIK_ESCAPE, DIK_TAB, DIK_LEFT, DIK_RIGHT};
    std::ofstream(dir.File("junk.esa"), std::ios::binary) << "esa";
    const std::string answers[] = {"",
                                   dir.File("a.eap"),
                                   dir.File("b.eap"),
                                   dir.File("Data/Meshes/figure.eap"),
                                   dir.File("Data/Anims/figure_walk.esa"),
                                   dir.File("Data/Anims/figure_wave.esa"),
                                   dir.File("junk.esa"),
                                   dir.File("missing/x.eap")};
    const char* steps = std::getenv("VELMOR_MONKEY_STEPS");
    const int total = steps ? std::max(1, std::atoi(steps)) : 300;
    for (int step = 0; step < total; ++step) {
        ScriptedFileAnswers::Clear();
        ScriptedFileAnswers::Push(answers[size_t(pick(int(std::size(answers))))]);
        const int what = pick(12);
        const float x = frac(0.02f, 0.98f), y = frac(0.02f, 0.98f);
        // Presses anywhere but on Quit, which would end the run.
        const GUI_Rect quit = g_GUI.FindByID("IDCP_Quit")->ScreenRect(false);
        const auto onQuit = [&](float px, float py) {
            return px >= quit.x - 0.01f && px <= quit.x + quit.w + 0.01f && py >= quit.y - 0.01f &&
                   py <= quit.y + quit.h + 0.01f;
        };
        const size_t count = app->project.nodes.size();
        const int n1 = count ? pick(int(count)) : 0, n2 = count ? pick(int(count)) : 0;
        if (onQuit(x, y) || (count && (onQuit(NX(n1), NY(n1)) || onQuit(NX(n2), NY(n2))))) continue;
        if (what < 4) {
            std::vector<std::string> ids;
            for (int i = 0; i < g_GUI.GetChildCount(); ++i) ShownWidgets(g_GUI.GetChild(i), ids);
            if (!ids.empty()) ClickOn(ids[size_t(pick(int(ids.size())))].c_str());
        } else if (what < 6) {
            const uint8_t k = keys[pick(int(sizeof keys))];
            if (pick(2))
                Ctrl(k);
            else
                Key(k);
        } else if (what == 6) {
            Drag(x, y, frac(0.02f, 0.98f), frac(0.02f, 0.98f), pick(2));
        } else if (what == 7) {
            // Onto a node, where one is, else anywhere.
            if (count)
                DoubleClick(NX(n1), NY(n1));
            else
                DoubleClick(x, y);
        } else if (what == 8) {
            Pan(x, y, frac(-0.2f, 0.2f), frac(-0.2f, 0.2f));
        } else if (what == 9) {
            if (count > 1) Drag(NX(n1), NY(n1), NX(n2), NY(n2), 1);
        } else if (what == 10) {
            Click(x, y, pick(3) == 0 ? 1 : 0);
        } else if (pick(2)) {
            Key(DIK_Z, {DIK_LCONTROL, DIK_LSHIFT});
        } else {
            Key(pick(2) ? DIK_1 : DIK_A);
        }
        // The selection and the drag name what exists.
        const int nodes = int(app->project.nodes.size());
        ASSERT_LT(app->selectedNode, nodes) << "step " << step;
        ASSERT_LT(app->linkSource, nodes) << "step " << step;
        ASSERT_LT(app->linkTarget, nodes) << "step " << step;
        if (app->selectedNode >= 0 && app->selectedLink >= 0) {
            ASSERT_LT(size_t(app->selectedLink), app->project.nodes[size_t(app->selectedNode)].links.size())
                << "step " << step;
        }
        if (nodes == 0) {
            ASSERT_STREQ(app->project.startNodeName, "") << "step " << step;
        }
        // Keep the canvas in reach: a long walk of pans would leave every node off screen.
        if (std::abs(app->viewX) > 0.6f || std::abs(app->viewY) > 0.6f) app->viewX = app->viewY = 0;
    }
    std::printf("after the steps: %zu nodes, %zu clips, %zu undo steps\n", app->project.nodes.size(),
                app->project.clips.size(), app->work.History().UndoCount());
    // Whatever is open is closed (the questions cancelled), then every step
    // is undone and redone.
    for (const char* id : {"IDUS_Cancel", "IDRC_Discard", "IDLnk_Cancel", "IDAND_Cancel", "IDLND_Ok"})
        if (g_GUI.IsWidgetShown(id)) ClickOn(id);
    if (app->work.Shortcuts().IsShown()) Key(DIK_ESCAPE);
    const std::string last = app->project.Write();
    const size_t undoSteps = app->work.History().UndoCount();
    const std::string atEnd = app->project.Write();
    for (size_t i = 0; i < undoSteps; ++i) ASSERT_TRUE(app->Undo()) << i;
    EXPECT_FALSE(app->work.History().CanUndo());
    for (size_t i = 0; i < undoSteps; ++i) ASSERT_TRUE(app->Redo()) << i;
    EXPECT_EQ(app->project.Write(), atEnd);
    EXPECT_EQ(atEnd, last);
    const std::string text = app->project.Write();
    ASSERT_TRUE(app->SaveProject(dir.File("end.eap").c_str())) << app->Status();
    const TAnimGraphProject before = app->project;
    app->ClearProject();
    ASSERT_TRUE(app->LoadProject(dir.File("end.eap").c_str())) << app->Status();
    EXPECT_EQ(app->project.Write(), text);
    EXPECT_EQ(app->project.nodes.size(), before.nodes.size());
}
