// The animation-graph editor as its own program, driven by input scripts
// (dialogs by their IDs, the canvas by pixel positions at 1024 x 768: a new
// node lands in the middle of the view, 512 x 384), and the graphs it saves
// read by velmor-tool and played by the saver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
struct GraphRun {
    int exit = -1;
    std::string err;
};

// One scripted run of the editor in the project tree; extra arguments first.
GraphRun RunAnimEditor(const TempDir& tree, const std::string& script, std::vector<std::string> extra = {}) {
    WriteWholeFile(tree.File("graph-script.txt"), script);
    std::vector<std::string> args = {"--size", "1024x768", "--seconds", "120", "--script", "graph-script.txt",
                                     "--data", tree.Path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t pid = StartProgram(VELMOR_ANIMEDITOR, tree, args, "offscreen", false);
    GraphRun r;
    if (pid <= 0) return r;
    r.exit = WaitExit(pid, 240s);
    r.err = Stderr(tree);
    return r;
}

void ExpectClean(const GraphRun& r) {
    EXPECT_EQ(r.exit, 0) << r.err;
    for (const std::string& line : Lines(r.err)) EXPECT_NE(line.find("no audio device"), std::string::npos) << line;
}

std::string Text(const std::string& path) {
    std::string s;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A scene of one model playing GRAPH (beside its mesh), seen from the
// front, and a trigger that sends the model "Link COMMAND" after 0.6 s.
std::string ModelScene(const char* mesh, const char* graph, const char* command) {
    return std::string(R"(<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <xc val="0.0"></xc><yc val="0.9"></yc><zc val="-3.2"></zc>
  <alpha val="90.0"></alpha><betta val="0.0"></betta>
  <SceneObjects>
    <Node><Name val="Figure"></Name><Type val="Model"></Type>
      <Properties><FileName val=")") + mesh + R"("></FileName><Path val="Data\Meshes\"></Path>
        <AnimGraphName val=")" + graph + R"("></AnimGraphName><Techique val="Single"></Techique></Properties></Node>
  </SceneObjects>
  <SceneControllers>
    <Node><Name val="Cue"></Name><Type val="Triger"></Type>
      <Properties><ActiveOnStartUp val="1"></ActiveOnStartUp><TimeToSend val="0.6"></TimeToSend>
        <command><Node val="Figure"></Node><command val="Link"></command><p1 val=")" + command + R"("></p1></command>
      </Properties></Node>
  </SceneControllers>
</Scene>
)";
}

// The saver's film of the tree's scene: its frames.
std::vector<Picture> Film(const TempDir& tree, float seconds) {
    TempDir dir;
    char s[32];
    std::snprintf(s, sizeof s, "%.2f", double(seconds));
    pid_t pid = StartProgram(VELMOR_SAVER, dir,
                             {"--capture", "film", "--seconds", s, "--size", "160x120", "--data", tree.Path().string()},
                             "offscreen", false);
    std::vector<Picture> frames;
    if (pid <= 0 || WaitExit(pid, 180s) != 0) {
        ADD_FAILURE() << "saver: " << Stderr(dir);
        return frames;
    }
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "film/frame%05d.png", i);
        if (!fs::exists(dir.File(name))) break;
        frames.push_back(LoadPng(dir.File(name)));
    }
    return frames;
}

int Differing(const Picture& a, const Picture& b) {
    int n = 0;
    for (size_t k = 0; k + 2 < a.rgb.size() && k + 2 < b.rgb.size(); k += 3)
        n += std::abs(int(a.rgb[k]) - int(b.rgb[k])) + std::abs(int(a.rgb[k + 1]) - int(b.rgb[k + 1])) > 24;
    return n;
}
}  // namespace

// A logic node first makes nothing; three nodes are Node0..Node2, Node0 the start.
TEST(AnimGraphEditorEndToEnd, NewNodesFromTheControlPanelAreSaved) {
    TempDir tree;
    CopyDemoTree(tree.Path().string());
    const GraphRun r = RunAnimEditor(tree, "0.2 click IDCP_AddLogicNode\n"
                                      "0.8 click IDCP_AddNode\n"
                                      "1.4 click IDCP_AddNode\n"
                                      "2.0 click IDCP_AddNode\n"
                                      "2.4 drag 512 384 200 500\n"
                                      "3.0 drag 512 384 700 500\n"
                                      "3.6 file " + tree.File("three.eap") + "\n"
                                      "3.8 click IDCP_Save\n"
                                      "4.4 close\n");
    ExpectClean(r);
    const std::string text = Text(tree.File("three.eap"));
    EXPECT_NE(text.find("<StartNode val=\"Node0\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<counter val=\"3\">"), std::string::npos) << text;
    for (const char* n : {"Node0", "Node1", "Node2"})
        EXPECT_EQ(Count(text, std::string("<Name val=\"") + n + "\">"), 1u) << n;
    EXPECT_EQ(Count(text, "<LogicNode val=\"1\">"), 0u);
    // Node2 was dragged to (200, 500) of 1024 x 768.
    EXPECT_NE(text.find("<x val=\"0.195\">"), std::string::npos) << text;
}

// Two clips, a logic node and commands, all made in the editor; the tool
// reads the graph and a model plays it, switching clips on the trigger's command.
TEST(AnimGraphEditorEndToEnd, AGraphBuiltInTheEditorPlaysInTheSaver) {
    TempDir tree;
    CopyDemoTree(tree.Path().string());
    const std::string anims = tree.File("Data/Anims/");
    const std::string script =
        "0.2 click IDCP_AddNode\n"
        "0.6 drag 512 384 250 300\n"
        "1.2 click IDCP_AddNode\n"
        "1.6 drag 512 384 650 300\n"
        "2.2 click IDCP_AddLogicNode\n"
        "2.6 drag 512 384 450 600\n"
        // Node0 plays the idle clip, Node1 the wave once.
        "3.2 move 250 300\n"
        "3.2 dclick\n"
        "3.4 file " + anims + "figure_idle.esa\n"
        "3.6 click IDAND_LoadClip\n"
        "3.8 click IDAND_Ok\n"
        "4.4 move 650 300\n"
        "4.4 dclick\n"
        "4.6 file " + anims + "figure_wave.esa\n"
        "4.8 click IDAND_LoadClip\n"
        "5.0 click IDAND_Looped\n"
        "5.2 click IDAND_Ok\n"
        // Node0 -> Node1 on "wave"; Node1 -> the logic node, which leads back on "idle".
        "5.8 drag 250 300 650 300 right\n"
        "6.4 move 465 300\n"
        "6.4 dclick\n"
        "6.6 click IDLnk_Command\n"
        "6.8 text wave\n"
        "7.0 click IDLnk_Ok\n"
        "7.6 drag 650 300 450 600 right\n"
        "8.2 move 450 600\n"
        "8.2 dclick\n"
        "8.4 click IDLND_Add\n"
        "8.6 select IDLND_Node Node0\n"
        "8.8 click IDLND_Command\n"
        "9.0 text idle\n"
        "9.2 click IDLND_Ok\n"
        "9.8 file " + tree.File("Data/Meshes/built.eap") + "\n"
        "10.0 click IDCP_Save\n"
        "10.6 close\n";
    ExpectClean(RunAnimEditor(tree, script));
    const std::string text = Text(tree.File("Data/Meshes/built.eap"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Count(text, "<AnimSequence>"), 2u) << text;
    EXPECT_NE(text.find("<command val=\"wave\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<command val=\"idle\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<LogicNode val=\"1\">"), std::string::npos) << text;
    EXPECT_NE(text.find("<Path val=\"/Data/Anims/\">"), std::string::npos) << text;

    const ProgramResult info = RunProgram(VELMOR_TOOL, {"eap", "info", tree.File("Data/Meshes/built.eap")}, 60s);
    ASSERT_EQ(info.exit, 0) << info.err;
    EXPECT_NE(info.out.find("Node0"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("figure_wave.esa"), std::string::npos) << info.out;

    // The same scene twice: once the trigger's command names the link, once nothing.
    WriteWholeFile(tree.File("Data/Scene.xml"), ModelScene("figure.emd", "built.eap", "wave"));
    const std::vector<Picture> waved = Film(tree, 2.0f);
    WriteWholeFile(tree.File("Data/Scene.xml"), ModelScene("figure.emd", "built.eap", "nothing"));
    const std::vector<Picture> idle = Film(tree, 2.0f);
    ASSERT_EQ(waved.size(), idle.size());
    ASSERT_GE(waved.size(), 45u);
    // Alike until the command (0.6 s, frame 15 of the scene), then apart.
    const size_t last = waved.size() - 1;
    int alike = 0, apart = 0;
    for (size_t i = last - 45; i < last - 38; ++i) alike = std::max(alike, Differing(waved[i], idle[i]));
    for (size_t i = last - 20; i <= last; ++i) apart = std::max(apart, Differing(waved[i], idle[i]));
    std::printf("before the command %d pixels differ, after it %d\n", alike, apart);
    EXPECT_GT(apart, 20);
    EXPECT_LT(alike * 4, apart);
}

// The importer's starter graph opens from the command line, takes a second
// node linked from the first, is saved over itself and still plays.
TEST(AnimGraphEditorEndToEnd, TheImportersStarterGraphOpensIsEditedAndPlays) {
    const fs::path samples = SharedTestData("gltf");
    if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
    TempDir tree;
    CopyDemoTree(tree.Path().string());
    const ProgramResult imported = RunProgram(
        VELMOR_TOOL, {"import", (samples / "RiggedFigure.gltf").string(), "--out", tree.File("Data"), "--name", "walker"},
        120s);
    ASSERT_EQ(imported.exit, 0) << imported.err;
    const std::string graph = tree.File("Data/Meshes/walker.eap");
    ASSERT_NE(Text(graph).find("<Name val=\"clip1\">"), std::string::npos);
    // The starter's one node stands at (0.15, 0.3) of the view: (154, 230).
    const std::string script = "0.2 click IDCP_AddNode\n"
                               "0.8 move 512 384\n"
        "0.8 dclick\n"
                               "1.0 file " + tree.File("Data/Anims/walker_clip1.esa") + "\n"
                               "1.2 click IDAND_LoadClip\n"
                               "1.4 click IDAND_Ok\n"
                               "2.0 drag 154 230 512 384 right\n"
                               "2.6 file " + graph + "\n"
                               "2.8 click IDCP_Save\n"
                               "3.4 close\n";
    ExpectClean(RunAnimEditor(tree, script, {graph}));
    const std::string text = Text(graph);
    EXPECT_EQ(Count(text, "<AnimNode>"), 2u) << text;
    EXPECT_EQ(Count(text, "<AnimSequence>"), 1u) << text;  // the one clip, reused
    EXPECT_NE(text.find("<AnimNode val=\"Node1\">"), std::string::npos) << text;

    WriteWholeFile(tree.File("Data/Scene.xml"), ModelScene("walker.emd", "walker.eap", "nothing"));
    const std::vector<Picture> frames = Film(tree, 1.2f);
    ASSERT_GE(frames.size(), 25u);
    int moved = 0;
    for (const Picture& p : frames) moved = std::max(moved, Differing(p, frames[frames.size() / 3]));
    EXPECT_GT(moved, 20);
}

TEST(AnimGraphEditorEndToEnd, AGraphThatDoesNotOpenIsOneLineAndExitCodeOne) {
    TempDir tree;
    CopyDemoTree(tree.Path().string());
    WriteWholeFile(tree.File("bad.eap"), "<NotAGraph/>");
    const GraphRun r = RunAnimEditor(tree, "0.2 close\n", {tree.File("bad.eap")});
    EXPECT_EQ(r.exit, 1);
    size_t lines = 0;
    for (const std::string& line : Lines(r.err))
        if (line.find("no audio device") == std::string::npos) {
            ++lines;
            EXPECT_NE(line.find("bad.eap"), std::string::npos) << line;
        }
    EXPECT_EQ(lines, 1u) << r.err;
    const ProgramResult two = RunProgram(VELMOR_ANIMEDITOR, {"a.eap", "b.eap"}, 30s);
    EXPECT_EQ(two.exit, 2);
}
