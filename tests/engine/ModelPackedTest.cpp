// Packed mode as the exported saver meets it: meshes, clips and graphs read
// from the media archive appended to the running program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "fixtures/ModelFixtures.h"
#include "RarTestUtil.h"
#include "RunProgram.h"
#include "common/TestUtil.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "engine/mesh/TMesh.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/archive/TRarWriter.h"
#include "platform/TResourceBundle.h"
#include "platform/TextUtil.h"

namespace {
const char kBundledMarker[] = "VELMOR_TEST_EXPECT_MODEL_BUNDLE";

void AddBytes(TRarWriter& w, const char* name, const std::vector<uint8_t>& bytes) {
    w.AddFile(name, bytes.data(), bytes.size(), 0);
}

// Checks made inside the bundled copy, whose folder holds none of the files.
void CheckPackedLoads() {
    TMeshManager meshes;
    meshes.IsPacked = true;
    const TMeshRef box = meshes.Load("box.emd", "Data\\Meshes\\");
    const TMesh* mesh = meshes.Get(box.index);
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->Data().boxMax.y, 2);
    EXPECT_STREQ(mesh->Data().materials[0].textures[0].folder, "Data\\Meshes\\");
    EXPECT_EQ(meshes.Get(meshes.Load("gone.emd", "Data\\Meshes\\").index), nullptr);

    g_AnimGraphs.IsPacked = true;
    TAnimGraph graph;
    const bool loaded = g_AnimGraphs.LoadGraph("g.eap", "Data\\Anims\\", graph);
    g_AnimGraphs.IsPacked = false;
    ASSERT_TRUE(loaded);
    ASSERT_EQ(graph.sequences.size(), 2u);
    EXPECT_EQ(graph.sequences[1].length, 800);
    EXPECT_STREQ(graph.sequences[1].name, "Data\\Anims\\walk.esa");  // named by its archive path
    EXPECT_EQ(graph.bones.size(), 2u);
    EXPECT_STREQ(graph.CurrentNode()->name, "Walk");
}
}  // namespace

// Run plainly, the test writes a copy of its own program with an archive of
// model files appended and runs that copy on this same test.
TEST(ModelsPacked, MeshesClipsAndGraphsComeFromTheArchive) {
    if (getenv(kBundledMarker)) {
        CheckPackedLoads();
        return;
    }
    TempDir dir;
    TRarWriter w(TRarWriter::Mode::Compressed);
    AddBytes(w, "Data\\Meshes\\box.emd", WriteEmd(FixtureBox({0, 0, 0}, {1, 2, 1})));
    AddBytes(w, "Data\\Anims\\idle.esa", WriteEsa(FixtureClip(2, 500, 100)));
    AddBytes(w, "Data\\Anims\\walk.esa", WriteEsa(FixtureClip(2, 800, 100)));
    TAnimGraphFile graph;
    CopyText(graph.startNode, "Walk");
    graph.nodes.push_back({FixtureNode("Walk", 1, false), 0, 0});
    graph.clips.resize(2);
    CopyText(graph.clips[0].name, "idle.esa");
    CopyText(graph.clips[1].name, "walk.esa");
    for (TAnimGraphFileClip& c : graph.clips) CopyText(c.path, "\\Data\\Anims\\");
    ASSERT_TRUE(WriteAnimGraphFile(dir.File("g.eap").c_str(), graph));
    const std::string text = ReadWholeFile(dir.File("g.eap"));
    w.AddFile("Data\\Anims\\g.eap", BytesOf(text), text.size(), 0);

    std::string error;
    const std::string copy = dir.File("bundled");
    ASSERT_TRUE(WriteBundledExecutable("/proc/self/exe", copy,
                                       {{kResourceTypeMediaData, kResourceIdMediaData, w.Bytes()}}, error))
        << error;
    const int rc = RunProgram({copy, "--gtest_filter=ModelsPacked.MeshesClipsAndGraphsComeFromTheArchive"},
                              dir.Path().string(), dir.File("out.txt"), {std::string(kBundledMarker) + "=1"});
    EXPECT_EQ(rc, 0) << ReadWholeFile(dir.File("out.txt"));
    EXPECT_NE(ReadWholeFile(dir.File("out.txt")).find("[  PASSED  ] 1 test"), std::string::npos);
}
