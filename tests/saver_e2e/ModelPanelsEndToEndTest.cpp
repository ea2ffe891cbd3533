// The model, Attach, light, flare, lighting and reflection panels worked
// by an input script in the real editor: a scene made only through them
// is saved with what the controls said, comes back the same through a
// second run, and plays in the saver as it looked in the editor's play test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Button numbers of the type panel: Model 2 on the first sheet; the
// lights 4, 5 and 6 on the fourth ("Lighting").
std::string BuildScript(const std::string& saveAs) {
    std::vector<std::string> lines = {
        // The lit, mirrored crate: colour, picker, effect, mesh, placement.
        "click NDPTabSheet0", "click NDP_Button2",
        "slide IDEMD_R 0.3", "slide IDEMD_G 0.6", "slide IDEMD_B 0.9",
        "dclick IDEMD_CLR", "click IDD_CPKR_PALLETE", "click IDD_CPKR_OK",
        "slide IDEMD_Alpha 0.85", "slide IDEMD_AlphaRef 0.2",
        "click ID_EMD_Th", "key End", "key Backspace", "key Backspace", "key Backspace", "key Backspace",
        "key Backspace", "key Backspace", "text Unlit", "key Return",
        "file Data/Meshes/crate.emd", "click ID_EMD_EMDLoad",
        "click ID_EMD_OrgSize", "click ID_EMD_ResetRot", "click ID_EMD_OrgPos", "click ID_EMD_ReloadTex",
        "select IDNE_GFXSel DynamicLghting", "select IDNE_GFXSel Reflection",
        // A sphere on the crate: the target chosen, the size flag off, H.
        "click IDCP_Move", "click NDP_Button2",
        "select IDNE_GFXSel Attach", "select IDGFAttName Model_0", "click IDGFAttAttachSize",
        "move 300 400", "key H",
        // An animated figure, hidden at the start.
        "click IDCP_Move", "click NDP_Button2",
        "file Data/Meshes/figure.emd", "click ID_EMD_EMDLoad",
        "file Data/Meshes/figure.eap", "click ID_EMD_ESALoad", "click IDNE_Show",
        // The lights and the flare.
        "click NDPTabSheet3", "click NDP_Button4",
        "slide IDAL_R 0.4", "slide IDAL_G 0.3", "slide IDAL_B 0.2",
        "click NDP_Button5", "slide IDDL_R 0.9", "slide IDDL_G 0.5", "slide IDDL_B 0.1",
        "click NDP_Button6", "slide IDPL_R 0.7", "slide IDPL_G 0.8", "slide IDPL_B 0.3", "slide IDPL_Radius 0.5",
        "select IDNE_GFXSel PtL Flare", "file Data/Textures/glow.png", "click IDPLF_Load",
        "slide IDPLF_Size 0.1",
        "file " + saveAs, "click IDCP_SaveAs"};
    std::string script;
    double t = 0.5;
    for (const std::string& l : lines) {
        char at[16];
        std::snprintf(at, sizeof at, "%.2f ", t);
        script += at + l + "\n";
        t += 0.15;
    }
    char end[32];
    std::snprintf(end, sizeof end, "%.2f close\n", t + 0.5);
    return script + end;
}

struct EditorRun {
    int exit = -1;
    std::string err;
};

EditorRun RunEditor(const TempDir& dir, const std::string& name, const std::string& script,
                    std::vector<std::string> extra = {"--seconds", "120"}) {
    WriteWholeFile(dir.File(name), script);
    extra.insert(extra.end(), {"--script", name, "--data", dir.Path().string()});
    pid_t pid = StartProgram(VELMOR_EDITOR, dir, extra, "offscreen", false);
    EditorRun r;
    if (pid <= 0) return r;
    r.exit = WaitExit(pid, 300s);
    r.err = Stderr(dir);
    return r;
}

// The properties of each node and modifier of a scene file: "Model_0.R",
// "Model_0/Attach.AttachName".
std::map<std::string, std::string> Properties(const std::string& file) {
    std::map<std::string, std::string> props;
    std::string node, owner;
    bool nextIsType = false, inGfx = false;
    for (const std::string& raw : Lines(ReadWholeFile(file))) {
        const size_t a = raw.find_first_not_of(' ');
        if (a == std::string::npos) continue;
        const std::string line = raw.substr(a);
        if (line == "<GFX>") {
            inGfx = nextIsType = true;
            continue;
        }
        if (line == "</GFX>") {
            inGfx = false;
            node = owner;
            continue;
        }
        if (line[0] != '<' || line[1] == '/') continue;
        const size_t sp = line.find(' '), q = line.find("val=\"");
        if (sp == std::string::npos || q == std::string::npos) continue;
        const std::string element = line.substr(1, sp - 1);
        const std::string value = line.substr(q + 5, line.find('"', q + 5) - q - 5);
        if (element == "Name" && !inGfx) {
            node = owner = value;
            continue;
        }
        if (element == "Type" && nextIsType) {
            node = owner + "/" + value;
            nextIsType = false;
            continue;
        }
        props[node + "." + element] = value;
    }
    return props;
}

double Num(const std::map<std::string, std::string>& p, const std::string& key) {
    auto it = p.find(key);
    return it == p.end() ? NAN : std::atof(it->second.c_str());
}

// A slider's value as a click at fraction f puts it: within a few steps of
// f x range (the thumb's half width shifts it), and a whole number of steps.
void ExpectSlid(double value, double f, double step, const std::string& what, int range = 100) {
    EXPECT_NEAR(value, f * range * step, 0.1 * range * step) << what;
    EXPECT_NEAR(std::fmod(value + 1e-4, step), 0, 2e-4) << what << " = " << value;
}
// What a frame shows over its background (its most frequent colour) above
// the bottom sixth: the pixels and their bounding box.
struct Shape {
    std::vector<bool> mask;
    int count = 0, x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Shape ShapeOf(const Picture& p) {
    std::map<uint32_t, int> colours;
    auto at = [&](int x, int y) { return &p.rgb[(size_t(y) * p.w + x) * 3]; };
    for (int y = 0; y < p.h; y += 3)
        for (int x = 0; x < p.w; x += 3) {
            const unsigned char* c = at(x, y);
            ++colours[uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]];
        }
    uint32_t bg = 0;
    int most = 0;
    for (const auto& [c, n] : colours)
        if (n > most) most = n, bg = c;
    Shape s;
    s.mask.assign(size_t(p.w) * p.h, false);
    for (int y = 0; y < p.h * 5 / 6; ++y)
        for (int x = 0; x < p.w; ++x) {
            const unsigned char* c = at(x, y);
            const int d = std::abs(c[0] - int(bg >> 16)) + std::abs(c[1] - int(bg >> 8 & 255)) + std::abs(c[2] - int(bg & 255));
            if (d < 30) continue;
            s.mask[size_t(y) * p.w + x] = true;
            ++s.count;
            s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x), s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
        }
    return s;
}
// The mean colour of what the frame shows in the lower third of its box.
std::array<int, 3> LowerColour(const Picture& p, const Shape& s) {
    long sum[3] = {0, 0, 0}, n = 0;
    for (int y = s.y1 - (s.y1 - s.y0) / 3; y <= s.y1; ++y)
        for (int x = s.x0; x <= s.x1; ++x)
            if (s.mask[size_t(y) * p.w + x]) {
                for (int c = 0; c < 3; ++c) sum[c] += p.rgb[(size_t(y) * p.w + x) * 3 + c];
                ++n;
            }
    if (!n) return {-1000, -1000, -1000};
    return {int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)};
}
}  // namespace

TEST(ModelPanelsEndToEnd, ASceneMadeThroughThePanelsIsSavedReadBackAndPlaysInTheSaverAsInTheEditor) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::string first = dir.File("first.xml"), second = dir.File("second.xml");
    EditorRun made = RunEditor(dir, "make.txt", BuildScript(first));
    ASSERT_EQ(made.exit, 0) << made.err;
    const auto p = Properties(first);

    // The crate: the picker's colour over the sliders' (hue and saturation
    // from the palette's centre, the lightness the sliders gave).
    EXPECT_NEAR(Num(p, "Model_0.R"), 0.4, 0.05);
    EXPECT_NEAR(Num(p, "Model_0.G"), 0.8, 0.05);
    EXPECT_NEAR(Num(p, "Model_0.B"), 0.8, 0.05);
    ExpectSlid(Num(p, "Model_0.Alpha"), 0.85, 0.01, "Alpha");
    ExpectSlid(Num(p, "Model_0.AlphaRef"), 0.2, 0.01, "AlphaRef");
    EXPECT_EQ(p.at("Model_0.Techique"), "Unlit");
    EXPECT_EQ(p.at("Model_0.FileName"), "crate.emd");
    EXPECT_EQ(p.at("Model_0.Path"), "Data/Meshes/");
    EXPECT_EQ(p.at("Model_0.m12"), "0.000000");
    EXPECT_EQ(p.at("Model_0.m11"), "1.000000");
    EXPECT_GT(Num(p, "Model_0.sy"), 0.1);
    EXPECT_EQ(p.count("Model_0/DynamicLghting.Type") + p.count("Model_0/Reflection.Type"), 0u);
    EXPECT_TRUE(ReadWholeFile(first).find("\"DynamicLghting\"") != std::string::npos);
    EXPECT_TRUE(ReadWholeFile(first).find("\"Reflection\"") != std::string::npos);
    // The sphere on it: H put it on the crate's own frame.
    EXPECT_EQ(p.at("Model_1/Attach.AttachName"), "Model_0");
    EXPECT_EQ(p.at("Model_1/Attach.AttachSize"), "0");
    EXPECT_EQ(p.at("Model_1/Attach.m41"), "0.000000");
    EXPECT_EQ(p.at("Model_1/Attach.m11"), "1.000000");
    EXPECT_NEAR(Num(p, "Model_1.x"), Num(p, "Model_0.x"), 1e-3);
    EXPECT_NEAR(Num(p, "Model_1.y"), Num(p, "Model_0.y"), 1e-3);
    // The figure with its graph, hidden at the start.
    EXPECT_EQ(p.at("Model_2.FileName"), "figure.emd");
    EXPECT_EQ(p.at("Model_2.AnimGraphName"), "figure.eap");
    EXPECT_EQ(p.at("Model_2.ShowOnStartUp"), "0");
    // The lights.
    ExpectSlid(Num(p, "AmbientLight_3.R"), 0.4, 0.01, "ambient R");
    ExpectSlid(Num(p, "AmbientLight_3.B"), 0.2, 0.01, "ambient B");
    ExpectSlid(Num(p, "DirectionLight_4.R"), 0.9, 0.01, "direction R");
    ExpectSlid(Num(p, "DirectionLight_4.G"), 0.5, 0.01, "direction G");
    ExpectSlid(Num(p, "PointLight_5.G"), 0.8, 0.01, "point G");
    ExpectSlid(Num(p, "PointLight_5.Radius"), 0.5, 0.5, "radius", 200);
    EXPECT_EQ(p.at("PointLight_5/PtL Flare.TexName"), "glow.png");
    ExpectSlid(Num(p, "PointLight_5/PtL Flare.Size") - 0.1, 0.1, 0.15, "flare size");

    // Loaded and saved again by a second run, the file is the same.
    EditorRun again = RunEditor(dir, "again.txt",
                                "0.5 file " + first + "\n0.6 click IDCP_Load\n1.5 file " + second +
                                    "\n1.6 click IDCP_SaveAs\n2.5 close\n");
    ASSERT_EQ(again.exit, 0) << again.err;
    EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first));

    // The editor's play test and the saver, filmed at the same size.
    EditorRun play = RunEditor(dir, "play.txt", "0.2 file " + first + "\n0.3 click IDCP_Load\n1.0 key F1\n",
                               {"--capture", "editor_film", "--seconds", "3", "--size", "320x240"});
    ASSERT_EQ(play.exit, 0) << play.err;
    fs::copy_file(first, dir.File("Data/Scene.xml"), fs::copy_options::overwrite_existing);
    pid_t saver = StartProgram(VELMOR_SAVER, dir,
                               {"--data", dir.File("Data"), "--capture", dir.File("saver_film"), "--seconds", "2",
                                "--size", "320x240"},
                               "offscreen", false);
    ASSERT_GT(saver, 0);
    ASSERT_EQ(WaitExit(saver, 240s), 0) << Stderr(dir);
    std::vector<fs::path> editorFrames, saverFrames;
    for (auto& e : fs::directory_iterator(dir.File("editor_film"))) editorFrames.push_back(e.path());
    for (auto& e : fs::directory_iterator(dir.File("saver_film"))) saverFrames.push_back(e.path());
    std::sort(editorFrames.begin(), editorFrames.end());
    std::sort(saverFrames.begin(), saverFrames.end());
    ASSERT_GT(editorFrames.size(), 60u);
    ASSERT_GT(saverFrames.size(), 40u);
    const Picture ed = LoadPng(editorFrames[editorFrames.size() - 3].string());
    const Picture sv = LoadPng(saverFrames[saverFrames.size() - 3].string());
    ASSERT_EQ(ed.w, sv.w);
    ASSERT_EQ(ed.h, sv.h);
    // The two hosts clear to colours of their own, and the saver draws its
    // clock at the bottom: the scene is what differs from each frame's own
    // background above the clock. It covers the same pixels, and the crate's
    // face (below the flare) has the same colour.
    const Shape e = ShapeOf(ed), s = ShapeOf(sv);
    ASSERT_GT(s.count, 200) << "the saver's frame shows the scene";
    int both = 0, either = 0;
    for (size_t i = 0; i < e.mask.size(); ++i) {
        both += e.mask[i] && s.mask[i];
        either += e.mask[i] || s.mask[i];
    }
    EXPECT_GT(both, either * 6 / 10) << both << " of " << either << " pixels drawn in both: "
                                     << editorFrames[editorFrames.size() - 3] << " "
                                     << saverFrames[saverFrames.size() - 3];
    const std::array<int, 3> a = LowerColour(ed, e), b = LowerColour(sv, s);
    EXPECT_LT(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 45)
        << a[0] << "," << a[1] << "," << a[2] << " in the editor, " << b[0] << "," << b[1] << "," << b[2]
        << " in the saver";
}
