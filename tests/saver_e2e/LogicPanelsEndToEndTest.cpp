// The panels of the logic, sound, sky and fade types worked by input
// scripts in the real editor: a scene made only through them is saved with
// what the controls said, loads back to the same file through the panels
// (which read their fields back every frame), shows its sky and fade in
// the editor's frames, and plays in the screensaver as in the editor's
// play test: the trigger's "appear" reaches the fade in both.
#include <gtest/gtest.h>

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

// Script lines a quarter of a second apart.
class Script {
public:
    Script& operator()(const std::string& line) {
        char at[16];
        std::snprintf(at, sizeof at, "%.2f ", t);
        text += at + line + "\n";
        t += 0.25;
        return *this;
    }
    // A box emptied (End, then Backspace over the old text) and typed into.
    Script& Retype(const std::string& id, const std::string& typed, int old = 12) {
        (*this)("click " + id)("key End");
        for (int i = 0; i < old; ++i) (*this)("key Backspace");
        return (*this)("text " + typed);
    }
    // The type panel's button of a type (its index in the type table).
    Script& AddType(int sheet, int button) {
        return (*this)("click NDPTabSheet" + std::to_string(sheet))("click NDP_Button" + std::to_string(button))(
            "click IDCP_Move");
    }
    std::string text;
    double t = 0.5;
};

struct EditorRun {
    int exit = -1;
    std::string err;
};

EditorRun RunEditor(const TempDir& dir, const std::string& name, const std::string& script,
              std::vector<std::string> extra = {}) {
    WriteWholeFile(dir.File(name), script);
    std::vector<std::string> args = {"--script", name, "--data", dir.Path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    pid_t pid = StartProgram(VELMOR_EDITOR, dir, args, "offscreen", false);
    EditorRun r;
    if (pid <= 0) return r;
    r.exit = WaitExit(pid, 280s);
    r.err = Stderr(dir);
    return r;
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

// The value of the first <Property val="..."> of a file after the line
// naming the node, "" when there is none.
std::string PropertyOf(const std::string& file, const std::string& node, const std::string& property,
                       int occurrence = 0) {
    const std::vector<std::string> lines = Lines(ReadWholeFile(file));
    bool inNode = false;
    for (const std::string& line : lines) {
        const std::string t = Trimmed(line);
        if (t.rfind("<Name val=\"", 0) == 0) inNode = t == "<Name val=\"" + node + "\">";
        const std::string open = "<" + property + " val=\"";
        if (inNode && t.rfind(open, 0) == 0 && occurrence-- == 0) {
            const size_t end = t.find('"', open.size());
            return t.substr(open.size(), end - open.size());
        }
    }
    return "";
}

// The name of the first node of a type in a scene file.
std::string NameOfType(const std::string& file, const std::string& type) {
    std::string name;
    for (const std::string& line : Lines(ReadWholeFile(file))) {
        const std::string t = Trimmed(line);
        if (t.rfind("<Name val=\"", 0) == 0) name = t.substr(11, t.size() - 13);
        if (t == "<Type val=\"" + type + "\">") return name;
    }
    return "";
}

float Number(const std::string& s) { return s.empty() ? -1.0f : std::stof(s); }

std::string FirstDifference(const std::string& a, const std::string& b) {
    const std::vector<std::string> x = Lines(ReadWholeFile(a)), y = Lines(ReadWholeFile(b));
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
        const std::string p = i < x.size() ? x[i] : "(end)", q = i < y.size() ? y[i] : "(end)";
        if (p != q) return "line " + std::to_string(i + 1) + ": " + Trimmed(p) + " instead of " + Trimmed(q);
    }
    return "";
}

int Channel(const Picture& p, float fx, float fy, int c) { return p.At(fx, fy)[c]; }

// Whether a point of the frame is the colour within a tolerance.
::testing::AssertionResult PixelNear(const Picture& p, float fx, float fy, int r, int g, int b, int tolerance) {
    if (p.w == 0) return ::testing::AssertionFailure() << "no picture";
    const int got[3] = {Channel(p, fx, fy, 0), Channel(p, fx, fy, 1), Channel(p, fx, fy, 2)};
    const int want[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(got[c] - want[c]) > tolerance)
            return ::testing::AssertionFailure() << "(" << got[0] << ", " << got[1] << ", " << got[2] << ") instead of ("
                                                 << r << ", " << g << ", " << b << ") at " << fx << ", " << fy;
    return ::testing::AssertionSuccess();
}

std::string Frame(const TempDir& dir, const char* film, int frame) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/frame%05d.png", film, frame);
    return dir.File(name);
}
}  // namespace

TEST(LogicPanelsEndToEnd, ASceneMadeThroughThePanelsSavesLoadsAndPlaysInTheSaver) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string scene = dir.File("Data/Scene.xml"), again = dir.File("again.xml");
    fs::remove(scene);
    fs::create_directories(dir.Path() / "outside");
    WriteWholeFile(dir.File("outside/lost.wav"), "not a sound");

    // Sheets: 1 PostProcess, 2 Screen Saver, 4 Enviroment, 8 Logic, 9 Sound;
    // buttons by the type table: 1 Fade, 3 SaverController, 7 SkyBox, 8 Sun,
    // 18 DualTriger, 19 Triger, 20 Music, 21 Sound.
    Script s;
    s.AddType(1, 1);  // Fade_0
    s("slide IDFade_R 0.02")("slide IDFade_G 0.5")("slide IDFade_B 0.98");
    s.AddType(4, 7);  // SkyBox_1
    const char* sides[] = {"Front Side", "Back Side", "Right Side", "Left Side", "Up Side", "Down Side"};
    const char* files[] = {"sky_front.tga", "sky_back.tga", "sky_right.tga", "sky_left.tga", "sky_up.tga", "sky_down.tga"};
    for (int i = 0; i < 6; ++i)
        s("select IDSB_Sides " + std::string(sides[i]))("file " + dir.File("Data/Textures/SkyBox/" + std::string(files[i])))(
            "click IDSB_Load");
    s.AddType(4, 8);  // Sun_2
    s.AddType(2, 3);  // SaverController
    // The strip's right arrow, three times: the Logic and Sound sheets come into view.
    for (int i = 0; i < 3; ++i) s("move 750 105")("click");
    s.AddType(8, 19);  // Triger
    s("click IDTRG_Add").Retype("IDTRG_Node", "Fade_0").Retype("IDTRG_Cmd", "appear").Retype("IDTRG_P1", "1");
    s.Retype("IDTRG_P2", "x").Retype("IDTRG_Delay", "0.5");
    s.AddType(8, 18);  // DualTriger
    s("click IDDTRG_Add").Retype("IDDTRG_Node", "Sun_2")("click IDDTRG_Add").Retype("IDDTRG_Node", "SkyBox_1");
    s("click IDDTRG_SendBoth");
    s.Retype("rollout_widget_IDD_DualTriger1", "Show")("key Return");
    s.Retype("rollout_widget_IDD_DualTriger13", "Show")("key Return");
    // The delays lie below the column's end: its margin takes the wheel.
    s("move 775 500")("click")("wheel -20");
    s.Retype("rollout_widget_IDD_DualTriger25", "0.25")("key Return");
    s.Retype("rollout_widget_IDD_DualTriger27", "3.5")("key Return");
    s.AddType(9, 20);  // Music
    s("file " + dir.File("Data/Sound/intro.ogg"))("click IDDMSC_Start");
    s("file " + dir.File("Data/Sound/loop.ogg"))("click IDDMSC_Loop")("slide IDDMSC_Volume 0.6");
    s.AddType(9, 21);  // Sound
    s("file " + dir.File("outside/lost.wav"))("click IDDSND_SFX");  // not in Data/Sound: one log line
    s("file " + dir.File("Data/Sound/chime.wav"))("click IDDSND_SFX");
    s("click IDDSND_3D")("click IDDSND_Looped").Retype("IDDSND_Dist", "44.5").Retype("IDDSND_FallDist", "7.25");
    s("slide IDDSND_Volume 0.3");
    s("file " + scene)("click IDCP_SaveAs")("close");
    const EditorRun made = RunEditor(dir, "make.txt", s.text, {"--seconds", "250", "--size", "1024x768"});
    ASSERT_EQ(made.exit, 0) << made.err;
    ASSERT_TRUE(fs::exists(scene));

    // What the controls said.
    const float r = Number(PropertyOf(scene, "Fade_0", "R")), g = Number(PropertyOf(scene, "Fade_0", "G")),
                b = Number(PropertyOf(scene, "Fade_0", "B"));
    EXPECT_LT(r, 0.1f);
    EXPECT_NEAR(g, 0.5f, 0.1f);
    EXPECT_GT(b, 0.9f);
    EXPECT_LE(b, 1.0f);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PropertyOf(scene, "SkyBox_1", "Side", i), files[i]);
    const std::string triger = NameOfType(scene, "Triger"), dual = NameOfType(scene, "DualTriger"),
                      music = NameOfType(scene, "Music"), sound = NameOfType(scene, "Sound");
    EXPECT_EQ(NameOfType(scene, "Fade"), "Fade_0");
    EXPECT_EQ(NameOfType(scene, "Sun"), "Sun_2");
    EXPECT_EQ(PropertyOf(scene, triger, "TimeToSend"), "0.500000");
    EXPECT_EQ(PropertyOf(scene, triger, "Node"), "Fade_0");
    EXPECT_EQ(PropertyOf(scene, triger, "command"), "appear");
    EXPECT_EQ(PropertyOf(scene, triger, "p1"), "1");
    EXPECT_EQ(PropertyOf(scene, triger, "p2"), "x");
    EXPECT_EQ(PropertyOf(scene, dual, "Node", 0), "Sun_2");
    EXPECT_EQ(PropertyOf(scene, dual, "Node", 1), "SkyBox_1");
    EXPECT_EQ(PropertyOf(scene, dual, "SendBothCmd"), "0");
    EXPECT_EQ(PropertyOf(scene, dual, "cmd1_name"), "Show");
    EXPECT_EQ(PropertyOf(scene, dual, "cmd2_name"), "Show");
    EXPECT_EQ(PropertyOf(scene, dual, "delay1"), "0.250000");
    EXPECT_EQ(PropertyOf(scene, dual, "delay2"), "3.500000");
    EXPECT_EQ(PropertyOf(scene, music, "Start"), "Data\\Sound\\intro.ogg");
    EXPECT_EQ(PropertyOf(scene, music, "Loop"), "Data\\Sound\\loop.ogg");
    EXPECT_NEAR(Number(PropertyOf(scene, music, "Volume")), 0.6f, 0.1f);
    EXPECT_EQ(PropertyOf(scene, sound, "SFX"), "Data\\Sound\\chime.wav");
    EXPECT_EQ(PropertyOf(scene, sound, "SND3D"), "0");
    EXPECT_EQ(PropertyOf(scene, sound, "Looped"), "1");
    EXPECT_EQ(PropertyOf(scene, sound, "Distance"), "44.500000");
    EXPECT_EQ(PropertyOf(scene, sound, "DistToFall"), "7.250000");
    EXPECT_NEAR(Number(PropertyOf(scene, sound, "Volume")), 0.3f, 0.1f);
    int lost = 0;
    for (const std::string& line : Lines(ReadWholeFile(dir.File("Log.txt"))))
        if (line.find("lost.wav") != std::string::npos) ++lost;
    EXPECT_EQ(lost, 1) << ReadWholeFile(dir.File("Log.txt"));

    // Loaded again, every panel shown in turn (they read their fields back
    // every frame), saved: the same file. Filmed: the sky in the view, the
    // selected fade over it, then the play test.
    Script l;
    l("file " + scene)("click IDCP_Load");
    l.t = 2.0;
    for (const std::string& node : {std::string("Fade_0"), std::string("SkyBox_1"), std::string("Sun_2"), triger, dual,
                                    music, sound, NameOfType(scene, "SaverController")})
        l("click IDCP_NodeList")("select IDNL_LIST " + node)("click IDNL_Sel");
    l("file " + again)("click IDCP_SaveAs");
    const double fadeShown = l.t;  // the controller selected, the fade not: the sky alone
    l("click IDCP_NodeList")("select IDNL_LIST Fade_0")("click IDNL_Sel");
    const double fadeSelected = l.t + 0.5;
    l.t += 1.0;
    l("key F1");
    const double played = l.t - 0.25;
    l.t += 3.0;
    l("key Escape")("close");
    const EditorRun loaded = RunEditor(dir, "load.txt", l.text, {"--capture", "film", "--seconds", "40", "--size", "320x240"});
    ASSERT_EQ(loaded.exit, 0) << loaded.err;
    EXPECT_EQ(FirstDifference(again, scene), "");

    const Picture before = LoadPng(Frame(dir, "film", 10));  // the empty scene
    const Picture sky = LoadPng(Frame(dir, "film", int(fadeShown * 25) + 2));
    const Picture fade = LoadPng(Frame(dir, "film", int(fadeSelected * 25) + 4));
    const Picture play = LoadPng(Frame(dir, "film", int((played + 2.5) * 25)));
    ASSERT_GT(sky.w, 0);
    const int fr = int(r * 255), fg = int(g * 255), fb = int(b * 255);
    // The view's upper left: the sky covers the clear colour.
    EXPECT_FALSE(PixelNear(sky, 0.1f, 0.5f, Channel(before, 0.1f, 0.5f, 0), Channel(before, 0.1f, 0.5f, 1),
                           Channel(before, 0.1f, 0.5f, 2), 6));
    EXPECT_TRUE(PixelNear(fade, 0.1f, 0.5f, fr, fg, fb, 4)) << "the selected fade shows at full opacity";
    // Playing, the trigger's "appear" (after 0.5 s, over 1 s) has covered everything.
    EXPECT_TRUE(PixelNear(play, 0.5f, 0.5f, fr, fg, fb, 4));

    // The screensaver on the same Data tree: the same picture at the same scene time.
    pid_t saver = StartProgram(VELMOR_SAVER, dir, {"--capture", "saverfilm", "--seconds", "3", "--size", "320x240",
                                                   "--data", dir.Path().string()},
                               "offscreen", false);
    ASSERT_GT(saver, 0);
    ASSERT_EQ(WaitExit(saver, 240s), 0) << Stderr(dir);
    const Picture early = LoadPng(Frame(dir, "saverfilm", 5));
    const Picture late = LoadPng(Frame(dir, "saverfilm", 70));
    ASSERT_GT(late.w, 0);
    EXPECT_FALSE(PixelNear(early, 0.5f, 0.5f, fr, fg, fb, 4)) << "before the trigger sends, the scene shows";
    for (float fx : {0.2f, 0.5f, 0.8f})
        EXPECT_TRUE(PixelNear(late, fx, 0.4f, Channel(play, fx, 0.4f, 0), Channel(play, fx, 0.4f, 1),
                              Channel(play, fx, 0.4f, 2), 4));
}
