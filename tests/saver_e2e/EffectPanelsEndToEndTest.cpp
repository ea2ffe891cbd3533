// The panels of the particle emitters, the oceans and the billboards driven
// through the real scene editor with input scripts (widgets named by their
// GUI ID, the view by pixel positions, file dialogs answered by the
// script): what the controls said is read back from the scene files the
// runs save, the emitter's cone from the frames a capture films, and a
// scene of billboards made this way is played by the saver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Type buttons in the type table's order: BillBoards 0, Model 2, the
// emitters 9 (Box) to 12 (EMD Point), FlatOcean 14, Ocean 15; sheets by
// category: Geometry 0, Enviroment 4, Particals 5.
int RunEditorScript(const TempDir& dir, const std::string& name, const std::string& script,
                    std::vector<std::string> extra = {}) {
    WriteWholeFile(dir.File(name), script);
    std::vector<std::string> args = {"--script", name, "--data", dir.Path().string()};
    if (extra.empty()) extra = {"--seconds", "120"};
    args.insert(args.begin(), extra.begin(), extra.end());
    const pid_t pid = StartProgram(VELMOR_EDITOR, dir, args, "offscreen", false);
    if (pid <= 0) return -1;
    return WaitExit(pid, 240s);
}

// The val of the first `element` after the first `after` in the file ("" for none).
std::string Val(const std::string& text, const std::string& element, const std::string& after = "") {
    const size_t from = after.empty() ? 0 : text.find(after);
    if (from == std::string::npos) return "";
    const std::string open = "<" + element + " val=\"";
    const size_t at = text.find(open, from);
    if (at == std::string::npos) return "";
    const size_t start = at + open.size();
    return text.substr(start, text.find('"', start) - start);
}

// Typed into the edit box with the given ID, replacing what it held.
std::string Retype(const std::string& t, const std::string& id, const std::string& text, bool enter) {
    std::string s = t + " click " + id + "\n" + t + " key End\n";
    for (int i = 0; i < 12; ++i) s += t + " key Backspace\n";
    s += t + " text " + text + "\n";
    if (enter) s += t + " key Return\n";
    return s;
}

std::string Frame(const TempDir& dir, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "film/frame%05d.png", i);
    return dir.File(name);
}

// Pixels left of the node panel tinted as the cone is (green and blue well
// over red), sampled every other pixel.
// Runs of the middle row whose darkest channel is over 150, left to right.
struct Blob {
    int from = 0, to = 0, peak = 0;
    int Width() const { return to - from + 1; }
};
std::vector<Blob> Blobs(const Picture& p) {
    std::vector<Blob> blobs;
    bool in = false;
    for (int x = 0; x < p.w; ++x) {
        const unsigned char* c = &p.rgb[(size_t(p.h / 2) * size_t(p.w) + size_t(x)) * 3];
        const int v = std::min({c[0], c[1], c[2]});
        if (v > 150) {
            if (!in) blobs.push_back({x, x, v});
            in = true;
            blobs.back().to = x;
            blobs.back().peak = std::max(blobs.back().peak, v);
        } else {
            in = false;
        }
    }
    return blobs;
}

int CyanPixels(const Picture& p) {
    int n = 0;
    for (int y = 0; y < p.h; y += 2)
        for (int x = 0; x < p.w * 74 / 100; x += 2) {
            const unsigned char* c = &p.rgb[(size_t(y) * size_t(p.w) + size_t(x)) * 3];
            n += c[1] > c[0] + 40 && c[2] > c[0] + 40;
        }
    return n;
}
}  // namespace

// Both sprite and model emitters from the type panel: the point emitter's
// texture chosen in the dialog, its alpha toggled and a rollout value typed
// with Enter; the model emitter's count slid and its model chosen. Loaded
// again and saved, the file is the same.
TEST(EffectPanelsEndToEnd, EmitterControlsAreSavedAndComeBack) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string a = dir.File("a.xml"), b = dir.File("b.xml");
    std::string script =
        "0.3 click NDPTabSheet0\n"
        "0.5 click NDP_Button2\n"
        "0.7 click NDPTabSheet5\n"
        "0.9 click NDP_Button10\n"
        "1.1 click IDPRE_Alpha\n"
        "1.3 file " + dir.File("Data/Textures/fire.jpg") + "\n"
        "1.3 click IDPRE_Load\n";
    script += Retype("1.5", "rollout_widget_IDD_ParticaleEmmiter1", "1.5", true);  // Gravity
    script += "1.8 click IDCP_Move\n"
              "2.0 click NDP_Button12\n"
              "2.2 slide IDPRMD_SPNM_SL 0.5\n"
              "2.4 select IDPRMD_MDName Model_0\n"
              "2.6 file " + a + "\n"
              "2.6 click IDCP_SaveAs\n"
              "3.0 close\n";
    ASSERT_EQ(RunEditorScript(dir, "emitters.txt", script), 0) << Stderr(dir);
    const std::string text = ReadWholeFile(a);
    EXPECT_EQ(Val(text, "TexName", "ParticaleEmmiter\""), "fire.jpg");
    EXPECT_EQ(Val(text, "UseAlpha", "ParticaleEmmiter\""), "1");
    EXPECT_EQ(Val(text, "Gravity", "ParticaleEmmiter\""), "1.500000");
    const int count = std::atoi(Val(text, "NumPerSpawn", "ParticaleModelEmmiter\"").c_str());
    EXPECT_GE(count, 15);
    EXPECT_LE(count, 27);
    EXPECT_EQ(Val(text, "ModelName", "ParticaleModelEmmiter\""), "Model_0");

    ASSERT_EQ(RunEditorScript(dir, "again.txt",
                              "0.3 file " + a + "\n"
                              "0.3 click IDCP_Load\n"
                              "0.8 file " + b + "\n"
                              "0.8 click IDCP_SaveAs\n"
                              "1.2 close\n"),
              0)
        << Stderr(dir);
    EXPECT_EQ(ReadWholeFile(b), text);
}

// The cone of a selected emitter shows in the filmed frame; once another
// node is selected it is gone. The emitter spawns nothing (its count typed
// as 0), so only the icon and the cone differ.
TEST(EffectPanelsEndToEnd, TheConeShowsWhileTheEmitterIsSelected) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    std::string script = "0.2 click NDPTabSheet5\n"
                         "0.3 click NDP_Button10\n";
    script += Retype("0.4", "rollout_widget_IDD_ParticaleEmmiter5", "0", true);  // NumPerSpawn
    script += "0.8 move 20 370\n"
              "2.8 click NDPTabSheet0\n"
              "3.0 click NDP_Button0\n"
              "3.2 move 20 370\n"
              "3.6 close\n";
    ASSERT_EQ(RunEditorScript(dir, "cone.txt", script, {"--capture", "film", "--seconds", "3.5", "--size", "512x384"}),
              0)
        << Stderr(dir);
    // 25 frames a second: the particles spawned before the count was typed
    // are gone by frame 70 (2.8 s); the billboards took the selection by 85.
    const Picture selected = LoadPng(Frame(dir, 68)), other = LoadPng(Frame(dir, 86));
    ASSERT_GT(selected.w, 0);
    ASSERT_GT(other.w, 0);
    const int with = CyanPixels(selected), without = CyanPixels(other);
    EXPECT_GT(with, 1000);
    EXPECT_LT(without, with / 20);
}

// Ctrl+J captures a cube map into the project folder; chosen for the
// ocean, it is copied into the textures (the demo's own cubemap.dds stays)
// and saved under that name. The colour sliders of both oceans are saved.
TEST(EffectPanelsEndToEnd, TheOceanTakesTheCubeMapCtrlJCaptured) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string demoCube = ReadWholeFile(dir.File("Data/Textures/cubemap.dds"));
    const std::string a = dir.File("a.xml");
    const std::string script = "0.3 click NDPTabSheet4\n"
                               "0.5 click NDP_Button15\n"
                               "0.7 keydown Left Ctrl\n"
                               "0.8 key J\n"
                               "0.9 keyup Left Ctrl\n"
                               "1.1 file " + dir.File("cubemap.dds") + "\n"
                               "1.1 click IDOC_Load\n"
                               "1.3 slide IDOC_G1 0.75\n"
                               "1.5 click NDP_Button14\n"
                               "1.7 slide IDFOC_R 0.25\n"
                               "1.9 file " + a + "\n"
                               "1.9 click IDCP_SaveAs\n"
                               "2.3 close\n";
    ASSERT_EQ(RunEditorScript(dir, "ocean.txt", script), 0) << Stderr(dir);
    const std::string text = ReadWholeFile(a);
    EXPECT_EQ(Val(text, "cubeTexName", "\"Ocean\""), "cubemap_2.dds");
    ASSERT_TRUE(fs::exists(dir.File("cubemap.dds")));
    EXPECT_EQ(ReadWholeFile(dir.File("Data/Textures/cubemap_2.dds")), ReadWholeFile(dir.File("cubemap.dds")));
    EXPECT_EQ(ReadWholeFile(dir.File("Data/Textures/cubemap.dds")), demoCube);
    const float g1 = std::strtof(Val(text, "G1", "\"Ocean\"").c_str(), nullptr);
    EXPECT_GT(g1, 0.6f);
    EXPECT_LT(g1, 0.9f);
    const float r = std::strtof(Val(text, "R", "\"FlatOcean\"").c_str(), nullptr);
    EXPECT_GT(r, 0.1f);
    EXPECT_LT(r, 0.4f);
    EXPECT_EQ(Val(text, "cubeTexName", "\"FlatOcean\""), "cubemap.dds");
}

// Two billboards added ahead of the camera, the second moved 2 units to the
// left with the move dialog; each picked in the view takes the size typed
// into the box then. Saved as the Data tree's scene, the saver plays it and
// shows both sprites where its projection puts them, as the editor's play
// test shows them where its own does.
TEST(EffectPanelsEndToEnd, BillboardsPickedInTheViewAndPlayedByTheSaver) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string scene = dir.File("Data/Scene.xml");
    // 1024 x 768: the billboards are 7 units ahead, the camera's x scale
    // 1 / tan(0.9308423 / 2); the second one 2 units left of the first.
    const int left = int(std::lround((0.5 - 0.5 * (2.0 / 7.0) / std::tan(0.9308423 / 2)) * 1024));
    std::string script = "0.3 click NDPTabSheet0\n"
                         "0.5 click NDP_Button0\n"
                         "0.7 click IDBBS_Add\n"
                         "0.9 click IDBBS_Add\n"
                         "1.1 key F11\n";
    script += Retype("1.3", "IDNDM_oZ", "2", true);
    script += "1.7 click IDNDM_Ok\n"
              "1.9 move 512 384\n"
              "1.9 click\n";
    script += Retype("2.1", "IDBBS_Sz", "0.5", false);
    script += "2.5 move " + std::to_string(left) + " 384\n"
              "2.5 click\n";
    script += Retype("2.7", "IDBBS_Power", "0.75", false);
    script += "3.1 file " + scene + "\n"
              "3.1 click IDCP_SaveAs\n"
              "3.5 close\n";
    ASSERT_EQ(RunEditorScript(dir, "billboards.txt", script, {"--seconds", "120", "--size", "1024x768"}), 0)
        << Stderr(dir);
    const std::string text = ReadWholeFile(scene);
    const size_t second = text.find("<BillBoard>", text.find("<BillBoard>") + 1);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(Val(text, "size", "<BillBoard>"), "0.500000");
    EXPECT_EQ(Val(text, "power", "<BillBoard>"), "1.000000");
    EXPECT_EQ(Val(text.substr(second), "size"), "1.000000");
    EXPECT_EQ(Val(text.substr(second), "power"), "0.750000");
    const float z0 = std::strtof(Val(text, "z", "<BillBoard>").c_str(), nullptr);
    const float z1 = std::strtof(Val(text.substr(second), "z").c_str(), nullptr);
    EXPECT_NEAR(z1 - z0, 2.0f, 1e-3);

    // The saver plays the Data tree; the editor plays the same scene (F1).
    TempDir saverRun;
    const pid_t pid = StartProgram(VELMOR_SAVER, saverRun,
                                   {"--data", dir.Path().string(), "--capture", "film", "--seconds", "0.4", "--size",
                                    "512x384"},
                                   "offscreen", false);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 120s), 0) << Stderr(saverRun);
    ASSERT_EQ(RunEditorScript(dir, "play.txt",
                              "0.2 file " + scene + "\n"
                              "0.2 click IDCP_Load\n"
                              "0.6 key F1\n"
                              "1.2 close\n",
                              {"--capture", "film", "--seconds", "1.1", "--size", "512x384"}),
              0)
        << Stderr(dir);
    const Picture saver = LoadPng(Frame(saverRun, 8)), editor = LoadPng(Frame(dir, 24));
    ASSERT_GT(saver.w, 0);
    ASSERT_GT(editor.w, 0);
    // The projections differ (the saver's is narrower), so the frames are
    // compared by what does not depend on it: on the middle row, two sprites
    // (runs of pixels whose darkest channel is bright), the first in the
    // middle, the second left of it and, twice the size, wider by about the
    // same factor in both; each as bright in both.
    const std::vector<Blob> inSaver = Blobs(saver), inEditor = Blobs(editor);
    ASSERT_EQ(inSaver.size(), 2u) << "the saver's frame";
    ASSERT_EQ(inEditor.size(), 2u) << "the editor's frame";
    for (const auto* blobs : {&inSaver, &inEditor}) {
        const Blob& middle = (*blobs)[1];
        EXPECT_LE(middle.from, 256 + 3);
        EXPECT_GE(middle.to, 256 - 3);
        EXPECT_LT((*blobs)[0].to, middle.from);
    }
    const double ratioSaver = double(inSaver[0].Width()) / inSaver[1].Width();
    const double ratioEditor = double(inEditor[0].Width()) / inEditor[1].Width();
    EXPECT_GT(ratioEditor, 1.3);
    EXPECT_NEAR(ratioSaver / ratioEditor, 1.0, 0.3) << ratioSaver << " and " << ratioEditor;
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(inSaver[i].peak, inEditor[i].peak, 40) << "sprite " << i;
}
