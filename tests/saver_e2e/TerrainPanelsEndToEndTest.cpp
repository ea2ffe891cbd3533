// The terrain sculpted and painted in the scene editor run as its own
// program with an input script: a terrain made from the type panel, two
// materials added through the file dialog, a raising stroke with the 7 x 7
// brush and a painting stroke with the 3 x 3 one pressed in the view, the
// scene saved. Filmed (so every frame is 1/25 s), the saved heights are the
// brush's weights x 1.25 x the stroke's time, on exactly the brush's
// vertices, and the painted vertices exactly the small brush's flagged ones.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

namespace {
using namespace std::chrono_literals;

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a);
}

std::string ValueOf(const std::string& line, const std::string& property) {
    const std::string open = "<" + property + " val=\"";
    const std::string t = Trimmed(line);
    if (t.rfind(open, 0) != 0) return "";
    const size_t end = t.find('"', open.size());
    return end == std::string::npos ? "" : t.substr(open.size(), end - open.size());
}

struct Cell {
    int material = 0;
    float height = 0;
};

// The land cells of the first terrain of a scene file, row by row.
std::vector<Cell> LandCells(const std::string& file, std::vector<std::string>& materials) {
    std::vector<Cell> cells;
    const std::vector<std::string> lines = Lines(ReadWholeFile(file));
    for (size_t i = 0; i + 2 < lines.size(); ++i) {
        const std::string t = Trimmed(lines[i]);
        if (t == "<LandCell>") {
            cells.push_back({std::stoi(ValueOf(lines[i + 1], "TextIndex")), std::stof(ValueOf(lines[i + 3], "Height"))});
        } else if (t == "<Material>") {
            materials.push_back(ValueOf(lines[i + 1], "TexName"));
        }
    }
    return cells;
}

struct Brush {
    int size = 0;
    std::vector<float> weight;
    std::vector<int> paint;
};

// The editor's brushes file: a count, then per brush its side and side x
// side pairs of weight and flag.
std::vector<Brush> ReadBrushes(const std::string& file) {
    std::istringstream in(ReadWholeFile(file));
    int count = 0;
    in >> count;
    std::vector<Brush> out;
    for (int b = 0; b < count && in; ++b) {
        Brush brush;
        in >> brush.size;
        for (int k = 0; k < brush.size * brush.size; ++k) {
            float w = 0;
            int f = 0;
            in >> w >> f;
            brush.weight.push_back(w);
            brush.paint.push_back(f);
        }
        out.push_back(brush);
    }
    return out;
}
}  // namespace

TEST(TerrainPanelsEndToEnd, StrokesInTheViewRaiseAndPaintExactlyTheBrushesVertices) {
    TempDir dir;
    CopyDemoTree(dir.Path().string());
    const std::vector<Brush> brushes = ReadBrushes(dir.File("Data/Editor/Brushes.txt"));
    ASSERT_EQ(brushes.size(), 4u);
    const std::string saved = dir.File("sculpted.xml");
    // The Terrain button is the fourteenth type, on the first sheet.
    const std::string script = "0.5 click NDPTabSheet0\n"
                               "0.8 click NDP_Button13\n"
                               "1.2 file " + dir.File("Data/Textures/Terra/grass.jpg") + "\n"
                               "1.2 click IDTR_Add\n"
                               "1.6 file " + dir.File("Data/Textures/Terra/rock.jpg") + "\n"
                               "1.6 click IDTR_Add\n"
                               "2.0 select IDTR_BrushSz 7x7\n"
                               "2.4 click IDTR_Up\n"
                               "2.8 move 400 460\n"
                               "3.0 drag 400 460 400 460\n"
                               "3.6 select IDTR_BrushSz 3x3\n"
                               "4.0 click IDTR_Paint\n"
                               "4.4 drag 400 460 400 460\n"
                               "5.0 file " + saved + "\n"
                               "5.0 click IDCP_SaveAs\n"
                               "5.5 close\n";
    WriteWholeFile(dir.File("sculpt.txt"), script);
    pid_t pid = StartProgram(VELMOR_EDITOR, dir,
                             {"--seconds", "30", "--size", "1024x768", "--capture", dir.File("film"), "--script",
                              "sculpt.txt", "--data", dir.Path().string()},
                             "offscreen", false);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 240s), 0) << Stderr(dir);

    std::vector<std::string> materials;
    const std::vector<Cell> cells = LandCells(saved, materials);
    ASSERT_EQ(cells.size(), 18u * 18u);
    EXPECT_EQ(materials, (std::vector<std::string>{"grass.jpg", "rock.jpg"}));

    // The raised vertices: around the highest, by the big brush's weights.
    size_t top = 0;
    for (size_t k = 0; k < cells.size(); ++k)
        if (cells[k].height > cells[top].height) top = k;
    const int tc = int(top % 18), tr = int(top / 18);
    const Brush& big = brushes[3];
    const int h = big.size / 2;
    // Each frame of the stroke adds 1/25 s x 1.25 x the weight.
    const float perFrame = 0.04f * 1.25f;
    const float frames = cells[top].height / perFrame;
    EXPECT_NEAR(frames, std::round(frames), 1e-3f) << "whole frames of stroke";
    EXPECT_GE(std::round(frames), 2.0f);
    int raised = 0;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            const int a = j - tc + h, b = i - tr + h;
            const float w = a >= 0 && b >= 0 && a < big.size && b < big.size ? big.weight[size_t(b * big.size + a)] : 0;
            const float want = std::round(frames) * perFrame * w;
            EXPECT_NEAR(cells[size_t(i * 18 + j)].height, want, 1e-4f) << j << " " << i;
            raised += w > 0;
        }
    EXPECT_GT(raised, 9);

    // The painted vertices: the small brush's flagged ones around one
    // vertex, material 2; every other vertex keeps material 1.
    const Brush& small = brushes[1];
    int pc = -1, pr = -1;
    for (int i = 0; i < 18 && pc < 0; ++i)
        for (int j = 0; j < 18 && pc < 0; ++j) {
            bool all = true;
            for (int b = 0; b < small.size; ++b)
                for (int a = 0; a < small.size; ++a) {
                    const int cj = j - 1 + a, ci = i - 1 + b;
                    if (cj < 0 || ci < 0 || cj >= 18 || ci >= 18) continue;
                    const bool flagged = small.paint[size_t(b * small.size + a)] == 1;
                    all = all && (cells[size_t(ci * 18 + cj)].material == 2) == flagged;
                }
            if (all && cells[size_t(i * 18 + j)].material == 2) pc = j, pr = i;
        }
    ASSERT_GE(pc, 0) << "a painted cross";
    int painted = 0;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            const int a = j - pc + 1, b = i - pr + 1;
            const bool flagged = a >= 0 && b >= 0 && a < small.size && b < small.size &&
                                 small.paint[size_t(b * small.size + a)] == 1;
            EXPECT_EQ(cells[size_t(i * 18 + j)].material, flagged ? 2 : 1) << j << " " << i;
            painted += flagged;
        }
    EXPECT_EQ(painted, 5);
    EXPECT_LE(std::abs(pc - tc) + std::abs(pr - tr), 2) << "painted where it was raised";
}
