// A model from an outside tool in a scene of an author's tree: imported with
// velmor-tool, checked with "scene check", filmed by the saver with --data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "saver_e2e/SaverProcess.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
// The figure stands at the origin; the camera looks at it along +z.
const char kScene[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Scene>
  <xc val="0.0"></xc>
  <yc val="0.0"></yc>
  <zc val="-2.5"></zc>
  <alpha val="90.0"></alpha>
  <betta val="0.0"></betta>
  <SceneObjects>
    <Node><Name val="Walker"></Name><Type val="Model"></Type>
      <Properties><FileName val="walker.emd"></FileName><Path val="Data\Meshes\"></Path>
        <AnimGraphName val="walker.eap"></AnimGraphName><Techique val="Single"></Techique></Properties></Node>
  </SceneObjects>
  <SceneControllers>
  </SceneControllers>
</Scene>
)";

// The figure's light grey base colour, as its texture carries it.
bool IsFigure(const unsigned char* p) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(p[c]) - 204) > 6) return false;
    return true;
}
}  // namespace

TEST(ImportedModel, AnImportedFigurePassesSceneCheckAndMovesInTheSaver) {
    const fs::path samples = SharedTestData("gltf");
    if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
    TempDir tree;
    fs::copy(fs::path(VELMOR_DEMO_DIR) / "Data", tree.Path() / "Data", fs::copy_options::recursive);
    ProgramResult imported = RunProgram(VELMOR_TOOL,
                                        {"import", (samples / "RiggedFigure.gltf").string(), "--out",
                                         tree.File("Data"), "--name", "walker"},
                                        120s);
    ASSERT_EQ(imported.exit, 0) << imported.err;
    EXPECT_NE(imported.out.find("bones: 19"), std::string::npos) << imported.out;
    WriteWholeFile(tree.File("Data/Scene.xml"), kScene);

    ProgramResult check = RunProgram(VELMOR_TOOL, {"scene", "check", tree.File("Data/Scene.xml")}, 120s);
    EXPECT_EQ(check.exit, 0) << check.out << check.err;

    TempDir dir;
    pid_t pid = StartProgram(VELMOR_SAVER, dir,
                             {"--capture", "film", "--seconds", "1.2", "--size", "160x120", "--log", "--data",
                              tree.Path().string()},
                             "offscreen", false);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(WaitExit(pid, 180s), 0) << Stderr(dir);
    EXPECT_EQ(Stderr(dir).find("walker.emd not loaded"), std::string::npos) << Stderr(dir);

    // The loading picture comes first; then the scene's frames show the
    // figure in its texture's colour, its arms and head moving as the clip
    // plays.
    std::vector<std::vector<bool>> masks;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "film/frame%05d.png", i);
        if (!fs::exists(dir.File(name))) break;
        const Picture p = LoadPng(dir.File(name));
        std::vector<bool> mask(size_t(p.w) * size_t(p.h));
        int n = 0;
        for (size_t k = 0; k < mask.size(); ++k) n += mask[k] = IsFigure(&p.rgb[k * 3]);
        if (n > 150) masks.push_back(std::move(mask));
    }
    // 1.2 s at 25 frames a second, but for the loading picture's frames.
    ASSERT_GE(masks.size(), 25u);
    int moved = 0;
    for (const std::vector<bool>& m : masks) {
        int changed = 0;
        for (size_t k = 0; k < m.size(); ++k) changed += m[k] != masks[0][k];
        moved = std::max(moved, changed);
    }
    EXPECT_GT(moved, 30);
}
