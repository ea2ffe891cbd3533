/*
 * Serialises small in-memory models and compares the result byte for byte with the stored samples,
 * so a changed writer or fixture shows up as a mismatch. The single test passes every sample
 * through Check, with CorpusFile supplying the path. Meshes and clips come back from their writers
 * as byte vectors; the graph writer takes a path, so SampleGraph goes through a temporary file
 * first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fixtures/ModelFixtures.h"
#include "common/TestUtil.h"
#include "contentio/ModelWriters.h"
#include "platform/TextUtil.h"

// The fuzz corpora's model files (also the tool tests' samples) are what the
// writers make of the fixtures; VELMOR_WRITE_CORPUS=1 rewrites them after a
// deliberate format change.
namespace {
std::string CorpusFile(const char* target, const char* name) {
    return std::string(VELMOR_SOURCE_DIR) + "/fuzz/corpus/" + target + "/" + name;
}

TAnimGraphFile SampleGraph() {
    TAnimGraphFile g;
    CopyText(g.startNode, "Idle");
    TAnimNode choose = FixtureNode("Choose", 0, false, {FixtureLink("", "Walk"), FixtureLink("", "Idle", 0.5f)});
    choose.logic = true;
    choose.randomLinkMove = true;
    g.nodes.push_back({FixtureNode("Idle", 0, true, {FixtureLink("walk", "Walk", 0.3f), FixtureLink("", "Choose")}), 10, 20});
    g.nodes.push_back({FixtureNode("Walk", 1, false, {FixtureLink("stop", "Idle")}, 0), 80, 20});
    g.nodes.push_back({choose, 40, 60});
    // Node clip numbers index this list, so its order matters: Idle plays 0 (idle.esa) and Walk
    // plays 1 (walk.esa).
    g.clips.resize(2);
    CopyText(g.clips[0].name, "idle.esa");
    CopyText(g.clips[0].path, "\\Data\\Anims\\");
    CopyText(g.clips[1].name, "walk.esa");
    CopyText(g.clips[1].path, "\\Data\\Anims\\");
    return g;
}

void Check(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Presence alone counts, so a value of 0 rewrites too. The comparison below then reads the
    // fresh file back.
    if (std::getenv("VELMOR_WRITE_CORPUS")) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(WriteBinaryFile(path.c_str(), bytes)) << path;
    }
    EXPECT_EQ(ReadWholeFile(path), std::string(bytes.begin(), bytes.end())) << path;
}
}  // namespace

TEST(ModelCorpus, SamplesMatchTheWriters) {
    Check(CorpusFile("emd", "box.emd"), WriteEmd(FixtureBox({-1, 0, -1}, {1, 2, 1})));
    const TMeshData skinned = FixtureSkinned(3);
    Check(CorpusFile("emd", "skinned300.emd"), WriteEmd(skinned, kEmdVersion300));
    Check(CorpusFile("emd", "skinned303.emd"), WriteEmd(skinned, kEmdVersion303));
    Check(CorpusFile("emd", "skinned306.emd"), WriteEmd(skinned, kEmdVersion306));
    Check(CorpusFile("esa", "walk.esa"), WriteEsa(FixtureClip(3, 300, 100)));
    std::vector<uint8_t> cut = WriteEsa(FixtureClip(3, 300, 100));
    // Dropping the last 30 bytes leaves a clip that ends early; the size is unsigned, so the full
    // image must be longer than that.
    cut.resize(cut.size() - 30);
    Check(CorpusFile("esa", "cut.esa"), cut);

    TempDir dir;
    ASSERT_TRUE(WriteAnimGraphFile(dir.File("g.eap").c_str(), SampleGraph()));
    const std::string text = ReadWholeFile(dir.File("g.eap"));
    Check(CorpusFile("eap", "graph.eap"), std::vector<uint8_t>(text.begin(), text.end()));
}
