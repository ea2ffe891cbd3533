// The graph editor as a user works it: nodes added from the control panel
// and the keys, placed and linked with the mouse, edited in their dialogs,
// deleted, panned, and the graph saved and loaded through the file dialogs
// (answered ahead of time).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "animeditor/AnimEditorFixture.h"
#include "engine/mesh/AnimGraphFile.h"

namespace {
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
bool Yellowish(uint32_t argb) {
    const int r = int(argb >> 16 & 255), g = int(argb >> 8 & 255), b = int(argb & 255);
    return r > 150 && g > 150 && b < 100;
}
}  // namespace

TEST_F(AnimEditorTest, NewNodesAreNumberedAndTheFirstIsTheStart) {
    ClickOn("IDCP_AddLogicNode");
    EXPECT_TRUE(app->project.nodes.empty()) << "a graph begins with an animation node";
    ClickOn("IDCP_AddNode");
    Ctrl(DIK_P);
    ClickOn("IDCP_AddNode");
    EXPECT_EQ(Names(), "Node0,Node1,Node2");
    EXPECT_STREQ(app->project.startNodeName, "Node0");
    for (const TAnimEditNode& n : app->project.nodes) {
        EXPECT_FLOAT_EQ(n.x, 0.5f);  // the middle of the view
        EXPECT_FLOAT_EQ(n.y, 0.5f);
    }
    Place(2, 0.25f, 0.7f);
    Place(1, 0.55f, 0.75f);
    EXPECT_FLOAT_EQ(app->project.nodes[2].x, 0.25f);
    // Only Node0 shows "Start", above its name.
    Frame();
    bool startAt0 = false, startAt2 = false;
    for (float dx = 0; dx < 0.06f; dx += 0.003f)
        for (float dy = -0.04f; dy < -0.02f; dy += 0.003f) {
            startAt0 |= Yellowish(PixelAt(NX(0) - 0.07f + dx, NY(0) + dy));
            startAt2 |= Yellowish(PixelAt(NX(2) - 0.07f + dx, NY(2) + dy));
        }
    EXPECT_TRUE(startAt0);
    EXPECT_FALSE(startAt2);
    ClickOn("IDCP_AddLogicNode");
    ASSERT_EQ(app->project.nodes.size(), 4u);
    EXPECT_TRUE(app->project.nodes[3].logicNode);
    EXPECT_STREQ(app->project.nodes[3].name, "Node3");
}

TEST_F(AnimEditorTest, TheCounterTravelsWithTheFile) {
    for (int i = 0; i < 5; ++i) ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddNode");
    // Delete the last one again: the counter does not go back.
    Place(5, 0.3f, 0.8f);
    Click(NX(5), NY(5));
    Ctrl(DIK_U);
    ASSERT_EQ(app->project.nodes.size(), 5u);
    ScriptedFileAnswers::Push(dir.File("five.eap"));
    ClickOn("IDCP_Save");
    ASSERT_NE(ReadAll(dir.File("five.eap")).find("<counter val=\"6\">"), std::string::npos) << app->Status();
    ClickOn("IDCP_AddNode");
    EXPECT_EQ(app->project.nodes.size(), 6u);
    ScriptedFileAnswers::Push(dir.File("five.eap"));
    ClickOn("IDCP_Load");
    // The added node is not saved: the editor asks first.
    ClickOn("IDUS_Discard");
    ASSERT_EQ(app->project.nodes.size(), 5u) << app->Status();
    ClickOn("IDCP_AddNode");
    EXPECT_STREQ(app->project.nodes.back().name, "Node6");
}

TEST_F(AnimEditorTest, LinksAreMadeByRightDragsAndLogicNodesOnlyReceiveThem) {
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddLogicNode");
    PlaceAll({{0.2f, 0.4f}, {0.6f, 0.4f}, {0.4f, 0.75f}});
    Drag(NX(0), NY(0), NX(1), NY(1), 1);
    Drag(NX(0), NY(0), NX(2), NY(2), 1);  // ends on a logic node: a link to it
    Drag(NX(2), NY(2), NX(1), NY(1), 1);  // starts on a logic node: nothing
    Drag(NX(1), NY(1), 0.6f, 0.9f, 1);    // ends on nothing: nothing
    ASSERT_EQ(app->project.nodes[0].links.size(), 2u);
    EXPECT_STREQ(app->project.nodes[0].links[0].target, "Node1");
    EXPECT_STREQ(app->project.nodes[0].links[1].target, "Node2");
    EXPECT_FLOAT_EQ(app->project.nodes[0].links[0].blendTime, 0.2f);
    EXPECT_TRUE(app->project.nodes[1].links.empty());
    EXPECT_TRUE(app->project.nodes[2].links.empty());

    // A double click on the link to the logic node opens nothing; on the
    // other link, its dialog.
    float x = 0, y = 0;
    ArrowPoint(0, 2, x, y);
    DoubleClick(x, y);
    EXPECT_EQ(app->selectedLink, 1);
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Link"));
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_LogicNode"));
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_AnimNode"));
    ArrowPoint(0, 1, x, y);
    DoubleClick(x, y);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Link"));
    EXPECT_STREQ(g_GUI.GetText("IDLnk_BlendTime"), "0.200");
    g_GUI.SetText("IDLnk_Command", "walk");
    g_GUI.SetText("IDLnk_BlendTime", "0.5");
    g_GUI.SetCheck("IDLnk_DefLink", 1);
    ClickOn("IDLnk_Ok");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Link"));
    EXPECT_STREQ(app->project.nodes[0].links[0].command, "walk");
    EXPECT_FLOAT_EQ(app->project.nodes[0].links[0].blendTime, 0.5f);
    EXPECT_EQ(app->project.nodes[0].defaultLink, 0);
}

TEST_F(AnimEditorTest, RenamingRetargetsLinksAndDeletingDropsEveryLinkToTheNode) {
    for (int i = 0; i < 3; ++i) ClickOn("IDCP_AddNode");
    PlaceAll({{0.2f, 0.4f}, {0.6f, 0.4f}, {0.4f, 0.8f}});
    // Node0 -> Node1 twice (neighbours), -> Node2, -> Node1; Node2 -> Node1.
    for (int t : {1, 1, 2, 1}) Drag(NX(0), NY(0), NX(t), NY(t), 1);
    Drag(NX(2), NY(2), NX(1), NY(1), 1);
    ASSERT_EQ(app->project.nodes[0].links.size(), 4u);

    DoubleClick(NX(1), NY(1));
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_AnimNode"));
    EXPECT_STREQ(g_GUI.GetText("IDAND_Name"), "Node1");
    g_GUI.SetText("IDAND_Name", "Walk");
    ClickOn("IDAND_Ok");
    EXPECT_STREQ(app->project.nodes[1].name, "Walk");
    for (int j : {0, 1, 3}) EXPECT_STREQ(app->project.nodes[0].links[size_t(j)].target, "Walk") << j;
    EXPECT_STREQ(app->project.nodes[2].links[0].target, "Walk");

    Click(NX(1), NY(1));
    ASSERT_EQ(app->selectedNode, 1);
    ClickOn("IDCP_DelNode");
    EXPECT_EQ(Names(), "Node0,Node2");
    ASSERT_EQ(app->project.nodes[0].links.size(), 1u);
    EXPECT_STREQ(app->project.nodes[0].links[0].target, "Node2");
    EXPECT_TRUE(app->project.nodes[1].links.empty());

    // The start node deleted while others remain: its name stays, no node shows "Start".
    Click(NX(0), NY(0));
    Ctrl(DIK_U);
    EXPECT_STREQ(app->project.startNodeName, "Node0");
    Click(NX(0), NY(0));
    Ctrl(DIK_U);
    EXPECT_TRUE(app->project.nodes.empty());
    EXPECT_STREQ(app->project.startNodeName, "");
    ClickOn("IDCP_AddNode");
    EXPECT_STREQ(app->project.startNodeName, "Node3");
}

TEST_F(AnimEditorTest, AClipChosenTwiceIsOneEntryAndIsSavedOnce) {
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddNode");
    PlaceAll({{0.25f, 0.5f}, {0.6f, 0.5f}});
    for (int i : {0, 1}) {
        DoubleClick(NX(i), NY(i));
        ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_AnimNode"));
        ScriptedFileAnswers::Push(dir.File("Data/Anims/figure_walk.esa"));
        ClickOn("IDAND_LoadClip");
        EXPECT_STREQ(g_GUI.GetText("IDAND_Clip"), "figure_walk.esa");
        ClickOn("IDAND_Looped");  // off
        ClickOn("IDAND_Ok");
    }
    ASSERT_EQ(app->project.clips.size(), 1u);
    EXPECT_STREQ(app->project.clips[0].folder, "/Data/Anims/");
    EXPECT_GT(app->project.clips[0].length, 0);
    EXPECT_EQ(app->project.nodes[0].clip, 0);
    EXPECT_EQ(app->project.nodes[1].clip, 0);
    EXPECT_FALSE(app->project.nodes[0].looped);
    ScriptedFileAnswers::Push(dir.File("clips.eap"));
    ClickOn("IDCP_Save");
    const std::string text = ReadAll(dir.File("clips.eap"));
    size_t count = 0;
    for (size_t at = text.find("figure_walk.esa"); at != std::string::npos; at = text.find("figure_walk.esa", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
    // The engine's reader takes it.
    TAnimGraphFile file;
    ASSERT_TRUE(DecodeAnimGraph(text, "clips.eap", file));
    ASSERT_EQ(file.clips.size(), 1u);
    EXPECT_STREQ(file.clips[0].path, "/Data/Anims/");
    // A clip that is not an ESA file is not added, and the node has none.
    std::ofstream(dir.File("Data/Anims/bad.esa")) << "not a clip";
    DoubleClick(NX(0), NY(0));
    ScriptedFileAnswers::Push(dir.File("Data/Anims/bad.esa"));
    ClickOn("IDAND_LoadClip");
    ClickOn("IDAND_Ok");
    EXPECT_EQ(app->project.nodes[0].clip, -1);
    EXPECT_EQ(app->project.clips.size(), 1u);
    // A clip outside the project could not be named by a folder below it.
    const TempDir elsewhere;
    std::filesystem::copy_file(dir.File("Data/Anims/figure_wave.esa"), elsewhere.File("wave.esa"));
    for (const std::string& outside : {elsewhere.File("wave.esa"), dir.File("Data/../../") + elsewhere.Path().filename().string() + "/wave.esa"}) {
        DoubleClick(NX(1), NY(1));
        ScriptedFileAnswers::Push(outside);
        ClickOn("IDAND_LoadClip");
        EXPECT_NE(app->Status().find("outside"), std::string::npos) << app->Status();
        EXPECT_STREQ(g_GUI.GetText("IDAND_Clip"), "figure_walk.esa");
        ClickOn("IDAND_Ok");
        EXPECT_EQ(app->project.nodes[1].clip, 0);
        EXPECT_EQ(app->project.clips.size(), 1u);
    }
}

TEST_F(AnimEditorTest, APanMovesNodesLinksArrowsAndTheirHitZones) {
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddNode");
    PlaceAll({{0.2f, 0.4f}, {0.6f, 0.6f}});
    Drag(NX(0), NY(0), NX(1), NY(1), 1);
    ASSERT_EQ(app->project.nodes[0].links.size(), 1u);
    float ax = 0, ay = 0;
    ArrowPoint(0, 1, ax, ay);
    const float x0 = NX(0), y0 = NY(0);
    Click(0.05f, 0.9f);
    const uint32_t nodeBefore = PixelAt(x0 + 0.06f, y0 + 0.035f);
    const uint32_t lineBefore = PixelAt((x0 + NX(1)) / 2 - 0.05f * (NX(1) - x0), (y0 + NY(1)) / 2 - 0.05f * (NY(1) - y0));

    const float dx = 0.1f, dy = 0.12f;
    Pan(0.4f, 0.3f, dx, dy);
    EXPECT_NEAR(app->viewX, dx, 1e-4);
    EXPECT_NEAR(app->viewY, dy, 1e-4);
    EXPECT_FLOAT_EQ(app->project.nodes[0].x, 0.2f);  // stored positions stay
    // The old places are empty canvas, the new ones hold what was there.
    Frame();
    EXPECT_EQ(PixelAt(x0 + 0.06f, y0 + 0.035f) & 0xFFFFFF, CAnimGraphEditor::kBackground & 0xFFFFFF);
    EXPECT_EQ(PixelAt(x0 + dx + 0.06f, y0 + dy + 0.035f), nodeBefore);
    (void)lineBefore;
    Click(x0, y0);
    EXPECT_EQ(app->selectedNode, -1);
    Click(x0 + dx, y0 + dy);
    EXPECT_EQ(app->selectedNode, 0);
    Click(ax, ay);
    EXPECT_EQ(app->selectedNode, -1);
    Click(ax + dx, ay + dy);
    EXPECT_EQ(app->selectedNode, 0);
    EXPECT_EQ(app->selectedLink, 0);
    // A new node lands in the middle of the view, wherever it was panned.
    ClickOn("IDCP_AddNode");
    EXPECT_NEAR(NX(2), 0.5f, 1e-4);
    EXPECT_NEAR(NY(2), 0.5f, 1e-4);
    Ctrl(DIK_Y);  // nothing selected: nothing deleted
    EXPECT_EQ(app->project.nodes[0].links.size(), 1u);
    Click(ax + dx, ay + dy);
    Ctrl(DIK_Y);
    EXPECT_TRUE(app->project.nodes[0].links.empty());
}

TEST_F(AnimEditorTest, TheLogicDialogEditsItsLinks) {
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_AddLogicNode");
    PlaceAll({{0.2f, 0.4f}, {0.6f, 0.4f}, {0.4f, 0.75f}});
    DoubleClick(NX(2), NY(2));
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_LogicNode"));
    EXPECT_EQ(app->logicLink, -1);
    EXPECT_EQ(g_GUI.GetCount("IDLND_Node"), 2);
    ClickOn("IDLND_Add");
    ClickOn("IDLND_Add");
    EXPECT_EQ(app->logicLink, 1);
    EXPECT_EQ(g_GUI.GetCount("IDLND_LinkList"), 2);
    EXPECT_STREQ(g_GUI.GetString("IDLND_LinkList", 0), "Node not set");
    g_GUI.SetCurSel("IDLND_Node", 1);
    g_GUI.SetLastCommand("IDLND_Node", 9);
    app->HandleDialogs();
    EXPECT_STREQ(app->project.nodes[2].links[1].target, "Node1");
    g_GUI.SetText("IDLND_Command", "jump");
    g_GUI.SetText("IDLND_BlendTime", "x");
    ClickOn("IDLND_RND");
    ClickOn("IDLND_Ok");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_LogicNode"));
    const TAnimEditNode& n = app->project.nodes[2];
    EXPECT_TRUE(n.randomLinkMove);
    EXPECT_STREQ(n.links[1].command, "jump");
    EXPECT_FLOAT_EQ(n.links[1].blendTime, 0.0f);
    // Removing selects the next remaining link, or none.
    DoubleClick(NX(2), NY(2));
    ASSERT_EQ(app->logicLink, 0);
    ClickOn("IDLND_Del");
    EXPECT_EQ(app->logicLink, 0);
    EXPECT_STREQ(app->project.nodes[2].links[0].command, "jump");
    ClickOn("IDLND_Del");
    EXPECT_EQ(app->logicLink, -1);
    EXPECT_TRUE(app->project.nodes[2].links.empty());
    ClickOn("IDLND_Cancel");
}

TEST_F(AnimEditorTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
    ClickOn("IDCP_AddNode");
    // The rename fails: a folder stands where the file would go.
    std::filesystem::create_directories(dir.File("graph.eap"));
    std::ofstream(dir.File("graph.eap/keep")) << "old";
    ScriptedFileAnswers::Push(dir.File("graph.eap"));
    ClickOn("IDCP_Save");
    EXPECT_NE(app->Status().find("NOT saved"), std::string::npos) << app->Status();
    EXPECT_NE(std::string(g_GUI.GetText("IDCP_Status")).find("NOT saved"), std::string::npos);
    EXPECT_EQ(ReadAll(dir.File("graph.eap/keep")), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.File("graph.eap.saving")));
    // The temporary file cannot be made: a file stands where its folder would be.
    std::ofstream(dir.File("plain")) << "x";
    EXPECT_FALSE(app->SaveProject(dir.File("plain/graph.eap").c_str()));
    EXPECT_NE(app->Status().find("NOT saved"), std::string::npos) << app->Status();
    // A text that would not read back (a name ending in a lone UTF-8 lead
    // byte swallows the quote after it) is refused, the old file kept.
    ASSERT_TRUE(app->SaveProject(dir.File("kept.eap").c_str()));
    const std::string kept = ReadAll(dir.File("kept.eap"));
    std::strcpy(app->project.nodes[0].name, "abc\xC3");
    EXPECT_FALSE(app->SaveProject(dir.File("kept.eap").c_str()));
    EXPECT_NE(app->Status().find("does not read back"), std::string::npos) << app->Status();
    EXPECT_EQ(ReadAll(dir.File("kept.eap")), kept);
    std::strcpy(app->project.nodes[0].name, "Node0");
    // Nor one that reads back as another graph: a lone lead byte in a file
    // from elsewhere swallowed a quote, so the graph's texts run on.
    ASSERT_TRUE(app->LoadProject(VELMOR_SOURCE_DIR "/fuzz/corpus/anim_project/lone-lead-byte.eap"));
    EXPECT_FALSE(app->SaveProject(dir.File("kept.eap").c_str()));
    EXPECT_EQ(ReadAll(dir.File("kept.eap")), kept);
    app->ClearProject();
    ClickOn("IDCP_AddNode");
    // A save that works says so.
    EXPECT_TRUE(app->SaveProject(dir.File("ok.eap").c_str()));
    EXPECT_EQ(app->Status(), "Saved ok.eap.");
}

// Files from elsewhere: texts longer than their fields cut at a character
// boundary, a stale default link kept, values missing, a file that is no graph.
TEST_F(AnimEditorTest, LoadingKeepsFieldsInBoundsAndRefusesNonGraphs) {
    std::string longName;
    for (int i = 0; i < 30; ++i) longName += "\xC3\xA9";  // 60 bytes of 'é'
    longName += "ab\xC3\xA9";                              // the last 'é' would straddle byte 63
    const std::string text = "<AnimGraph><StartNode val=\"" + longName +
                             "\"/><counter val=\"2\"/><AnimNode><Name val=\"" + longName +
                             "\"/><DefLink val=\"7\"/><AnimLink><AnimNode val=\"x\"/></AnimLink></AnimNode>"
                             "<AnimNode><x val=\"nan\"/></AnimNode></AnimGraph>";
    std::ofstream(dir.File("hostile.eap"), std::ios::binary) << text;
    ASSERT_TRUE(app->LoadProject(dir.File("hostile.eap").c_str())) << app->Status();
    ASSERT_EQ(app->project.nodes.size(), 2u);
    EXPECT_EQ(std::string(app->project.nodes[0].name), longName.substr(0, 62));
    EXPECT_EQ(app->project.nodes[0].defaultLink, 7);
    EXPECT_FLOAT_EQ(app->project.nodes[0].links[0].blendTime, 0.2f);
    EXPECT_STREQ(app->project.nodes[1].name, "Node2");
    EXPECT_TRUE(app->project.nodes[1].looped);
    EXPECT_EQ(app->project.nodes[1].clip, -1);
    EXPECT_FLOAT_EQ(app->project.nodes[1].x, 0.5f);
    Frames(2);  // draws without following the stale default link
    // Written again, the stale number stays what the engine reads as none.
    const std::string again = app->project.Write();
    EXPECT_NE(again.find("<DefLink val=\"7\">"), std::string::npos);
    for (const char* bad : {"", "<AnimGraph", "<Other/>", "\x00\x01"}) {
        std::ofstream(dir.File("bad.eap"), std::ios::binary) << bad;
        app->ClearProject();
        EXPECT_FALSE(app->LoadProject(dir.File("bad.eap").c_str())) << bad;
        EXPECT_TRUE(app->project.nodes.empty());
    }
}

// A clip file that is missing or broken keeps its place in the list: the
// nodes after it still name their own clips, and saving keeps its entry.
TEST_F(AnimEditorTest, AClipThatDoesNotLoadKeepsItsPlace) {
    std::ofstream(dir.File("Data/Anims/short.esa"), std::ios::binary) << std::string("esa\0\x03\x03", 6);
    const std::string text =
        "<AnimGraph><StartNode val=\"A\"/>"
        "<AnimNode><Name val=\"A\"/><AnimSequence val=\"2\"/></AnimNode>"
        "<AnimSequence><Name val=\"gone.esa\"/><Path val=\"\\Data\\Anims\\\"/></AnimSequence>"
        "<AnimSequence><Name val=\"short.esa\"/><Path val=\"\\Data\\Anims\\\"/></AnimSequence>"
        "<AnimSequence><Name val=\"figure_walk.esa\"/><Path val=\"\\Data\\Anims\\\"/></AnimSequence>"
        "</AnimGraph>";
    std::ofstream(dir.File("gaps.eap"), std::ios::binary) << text;
    ASSERT_TRUE(app->LoadProject(dir.File("gaps.eap").c_str()));
    ASSERT_EQ(app->project.clips.size(), 3u);
    EXPECT_STREQ(app->project.clips[2].name, "figure_walk.esa");
    EXPECT_GT(app->project.clips[2].length, 0);
    EXPECT_EQ(app->project.clips[1].length, 0);  // a header cut short is no clip
    ASSERT_TRUE(app->SaveProject(dir.File("gaps-out.eap").c_str()));
    const std::string out = ReadAll(dir.File("gaps-out.eap"));
    for (const char* name : {"gone.esa", "short.esa", "figure_walk.esa"}) EXPECT_NE(out.find(name), std::string::npos);
    EXPECT_NE(out.find("<AnimSequence val=\"2\">"), std::string::npos);
}

// The project is one value: its text read back gives the same project.
TEST(AnimGraphProject, WritesAndReadsBackTheWholeGraph) {
    TAnimGraphProject p;
    p.AddNode(0.1f, 0.2f, false);
    p.AddNode(0.4f, 0.6f, false);
    p.AddNode(0.7f, 0.3f, true);
    p.AddLink(0, 1);
    p.AddLink(0, 2);
    std::strcpy(p.nodes[0].links[0].command, "say \"hi\" <&>");
    p.nodes[0].defaultLink = 0;
    p.nodes[2].links.push_back(TAnimEditLink());
    TAnimSequence clip;
    std::strcpy(clip.name, "walk.esa");
    std::strcpy(clip.folder, "\\Data\\Anims\\");
    p.clips.push_back(clip);
    p.nodes[1].clip = 0;
    const std::string text = p.Write();
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  <AnimGraph>\n    <StartNode val=\"Node0\">\n"
                         "</StartNode>\n      <counter val=\"3\">\n</counter>\n",
                         0),
              0u);
    TAnimGraphProject back;
    std::vector<std::string> clipsAsked;
    std::string why;
    ASSERT_TRUE(back.Read(text, 0.5f, 0.5f,
                          [&](const char* path, const char* name) { clipsAsked.push_back(std::string(path) + name); },
                          why));
    back.clips = p.clips;
    EXPECT_EQ(back.Write(), text);
    EXPECT_EQ(clipsAsked, std::vector<std::string>{"\\Data\\Anims\\walk.esa"});
    EXPECT_STREQ(back.nodes[0].links[0].command, "say \"hi\" <&>");
}

// The preview plays the graph on the mesh beside it: the chosen node's
// clip, and a chosen link's command followed from its node.
TEST_F(AnimEditorTest, ThePreviewPlaysTheGraphOnTheModelBesideIt) {
    ClickOn("IDCP_AddNode");
    ClickOn("IDCP_Preview");
    EXPECT_FALSE(app->preview.IsOn());
    EXPECT_NE(app->Status().find("No preview"), std::string::npos) << app->Status();
    EXPECT_EQ(g_GUI.GetCheck("IDCP_Preview"), 0);

    ScriptedFileAnswers::Push(dir.File("Data/Meshes/figure.eap"));
    ClickOn("IDCP_Load");
    ClickOn("IDUS_Discard");
    ASSERT_EQ(app->project.nodes.size(), 5u) << app->Status();
    ClickOn("IDCP_Preview");
    ASSERT_TRUE(app->preview.IsOn()) << app->Status();
    EXPECT_EQ(g_GUI.GetCheck("IDCP_Preview"), 1);
    const auto figureInCorner = [&] {
        int n = 0;
        for (float x = 0.72f; x < 0.98f; x += 0.01f)
            for (float y = 0.62f; y < 0.97f; y += 0.01f)
                n += (PixelAt(x, y) & 0xFFFFFF) != (CAnimGraphEditor::kBackground & 0xFFFFFF);
        return n;
    };
    Frames(3);
    EXPECT_EQ(app->preview.CurrentNodeName(), "Idle");
    EXPECT_GT(figureInCorner(), 20);
    // The link Idle -> Walk ("walk"): from Idle, then the command.
    const int idle = app->FindEditNode("Idle"), walk = app->FindEditNode("Walk");
    ASSERT_GE(idle, 0);
    float x = 0, y = 0;
    ArrowPoint(idle, walk, x, y);
    Click(x, y);
    ASSERT_EQ(app->selectedNode, idle);
    ASSERT_GE(app->selectedLink, 0);
    ASSERT_STREQ(app->project.nodes[size_t(idle)].links[size_t(app->selectedLink)].command, "walk");
    Frame();
    EXPECT_EQ(app->preview.CurrentNodeName(), "Idle");
    bool walked = false;
    for (int i = 0; i < 400 && !walked; ++i) {
        Frame();
        walked = app->preview.CurrentNodeName() == "Walk";
    }
    EXPECT_TRUE(walked);
    // Off again: the corner is canvas.
    ClickOn("IDCP_Preview");
    EXPECT_FALSE(app->preview.IsOn());
    Frame();
    EXPECT_EQ(figureInCorner(), 0);
}
