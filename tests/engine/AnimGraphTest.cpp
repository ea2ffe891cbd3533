/*
 * Exercises the animation graph from its XML file to blended poses. A test fills the fixture's
 * file description with nodes, and Load writes it, hooks in a fixed random value and loads it
 * through g_AnimGraphs together with three small clips. From then on Update moves time and follows
 * default links, SendCommand follows links by command, and ComputePose turns the current node,
 * mixed with the outgoing pose during a blend, into bone matrices. The start node, the nodes and a
 * randomValue that affects the start must all be set before Load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "fixtures/ModelFixtures.h"
#include "common/HostileXml.h"
#include "common/TestUtil.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "platform/TextUtil.h"

namespace {
// A graph written to disk with its clips, loaded through the cache like a
// model does. Clips: 0 = 500 ms, 1 = 1000 ms, 2 = 300 ms.
class AnimGraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir.Path() / "Data" / "Anims");
        const int lengths[] = {500, 1000, 300};
        for (int i = 0; i < 3; ++i) {
            const std::string name = "clip" + std::to_string(i) + ".esa";
            // Keys are 100 ms apart in each clip, so clips differ only in length and x is the time
            // divided by 100 in any of them.
            ASSERT_TRUE(WriteBinaryFile(dir.File("Data/Anims/" + name).c_str(), WriteEsa(FixtureClip(2, lengths[i], 100))));
            TAnimGraphFileClip c;
            CopyText(c.name, name.c_str());
            CopyText(c.path, "\\Data\\Anims\\");
            file.clips.push_back(c);
        }
    }

    void AddNode(const TAnimNode& n) { file.nodes.push_back({n, 0, 0}); }

    // Writes the graph and loads it; clip paths resolve from the folder.
    bool Load() {
        ScopedCwd cwd(dir.Path());
        if (!WriteAnimGraphFile("Data/Anims/g.eap", file)) return false;
        // Must be set before loading, because entering a looped start node already asks for a
        // random number. The lambda reads randomValue at each call, so a test can change it later
        // without loading again.
        graph.random = [this] { return randomValue; };
        return g_AnimGraphs.LoadGraph("g.eap", "Data\\Anims\\", graph);
    }

    std::string Current() const { return graph.CurrentNode() ? graph.CurrentNode()->name : "(none)"; }

    TempDir dir;
    TAnimGraphFile file;
    TAnimGraph graph;
    float randomValue = 0;
};
}  // namespace

TEST_F(AnimGraphFixture, FileRoundTripsEveryValue) {
    CopyText(file.startNode, "Walk");
    file.counter = 7;
    // The link to "Run" names a node that is not in this file. Links are stored by name, so it
    // must still survive the round trip.
    TAnimNode walk = FixtureNode("Walk", 1, true, {FixtureLink("run", "Run", 0.5f), FixtureLink("stop", "Idle")}, 1);
    walk.startFrame = 3;
    walk.endFrame = 40;
    AddNode(walk);
    TAnimNode logic = FixtureNode("Choose", 0, false, {FixtureLink("x", "Walk")});
    logic.logic = true;
    logic.randomLinkMove = true;
    AddNode(logic);
    // AddNode stores position 0, 0, so the position is set afterwards on the newest node. The file
    // keeps three decimals, enough for both values to come back exactly.
    file.nodes.back().x = 12.5f;
    file.nodes.back().y = -3.25f;
    AddNode(FixtureNode("Idle", 2, false));
    ASSERT_TRUE(Load());

    // Decoding the written file a second time allows values such as counter, x and y to be
    // compared with what was set above.
    TAnimGraphFile back;
    ASSERT_TRUE(DecodeAnimGraph(ReadWholeFile(dir.File("Data/Anims/g.eap")), "g.eap", back));
    EXPECT_STREQ(back.startNode, "Walk");
    EXPECT_EQ(back.counter, 7);
    ASSERT_EQ(back.nodes.size(), 3u);
    const TAnimNode& w = back.nodes[0].node;
    EXPECT_TRUE(w.looped);
    EXPECT_EQ(w.clip, 1);
    EXPECT_EQ(w.defaultLink, 1);
    EXPECT_EQ(w.startFrame, 3);
    EXPECT_EQ(w.endFrame, 40);
    ASSERT_EQ(w.links.size(), 2u);
    EXPECT_STREQ(w.links[0].command, "run");
    EXPECT_STREQ(w.links[0].target, "Run");
    EXPECT_FLOAT_EQ(w.links[0].blendTime, 0.5f);
    EXPECT_TRUE(back.nodes[1].node.logic);
    EXPECT_TRUE(back.nodes[1].node.randomLinkMove);
    EXPECT_EQ(back.nodes[1].node.defaultLink, 0);  // links and no default: link 0
    EXPECT_FLOAT_EQ(back.nodes[1].x, 12.5f);
    EXPECT_FLOAT_EQ(back.nodes[1].y, -3.25f);
    EXPECT_EQ(back.nodes[2].node.defaultLink, -1);
    ASSERT_EQ(back.clips.size(), 3u);
    EXPECT_STREQ(back.clips[2].name, "clip2.esa");
    EXPECT_STREQ(back.clips[2].path, "\\Data\\Anims\\");

    // Loading the graph file also loads the clips it lists, and the two bones come from those
    // clips.
    EXPECT_EQ(graph.sequences.size(), 3u);
    EXPECT_EQ(graph.bones.size(), 2u);
    EXPECT_EQ(Current(), "Walk");
}

TEST_F(AnimGraphFixture, WriterProducesTheEditorsLayout) {
    CopyText(file.startNode, "A");
    file.clips.resize(1);
    AddNode(FixtureNode("A", 0, false, {FixtureLink("go", "A", 0.25f)}, 0));
    ASSERT_TRUE(WriteAnimGraphFile(dir.File("g.eap").c_str(), file));
    // The comparison is byte for byte, so indentation, the newline inside each element and the
    // order of elements all count. Flags are written as 0 or 1, floats with three decimals, and
    // backslashes in paths as they are.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "  <AnimGraph>\n"
        "    <StartNode val=\"A\">\n</StartNode>\n"
        "      <counter val=\"0\">\n</counter>\n"
        "    <AnimNode>\n"
        "      <Name val=\"A\">\n</Name>\n"
        "      <DefLink val=\"0\">\n</DefLink>\n"
        "      <StartFrame val=\"0\">\n</StartFrame>\n"
        "      <EndFrame val=\"0\">\n</EndFrame>\n"
        "      <AnimSequence val=\"0\">\n</AnimSequence>\n"
        "      <Looped val=\"0\">\n</Looped>\n"
        "      <LogicNode val=\"0\">\n</LogicNode>\n"
        "      <RNDLinkMove val=\"0\">\n</RNDLinkMove>\n"
        "      <x val=\"0.000\">\n</x>\n"
        "      <y val=\"0.000\">\n</y>\n"
        "      <AnimLink>\n"
        "        <command val=\"go\">\n</command>\n"
        "        <AnimNode val=\"A\">\n</AnimNode>\n"
        "        <BlendTime val=\"0.250\">\n</BlendTime>\n"
        "      </AnimLink>\n"
        "    </AnimNode>\n"
        "    <AnimSequence>\n"
        "      <Name val=\"clip0.esa\">\n</Name>\n"
        "      <Path val=\"\\Data\\Anims\\\">\n</Path>\n"
        "    </AnimSequence>\n"
        "  </AnimGraph>\n";
    EXPECT_EQ(ReadWholeFile(dir.File("g.eap")), expected);
}

TEST_F(AnimGraphFixture, MissingValuesTakeSoundDefaults) {
    // The first node has a link without command or blend time and no default link; the second has
    // no name or clip and a Looped value that is neither 0 nor 1.
    const std::string text =
        "<AnimGraph><StartNode val=\"nobody\"/>"
        "<AnimNode><Name val=\"First\"/><AnimLink><AnimNode val=\"Second\"/></AnimLink></AnimNode>"
        "<AnimNode><Looped val=\"2\"/></AnimNode></AnimGraph>";
    TAnimGraphFile parsed;
    ASSERT_TRUE(DecodeAnimGraph(text, "t", parsed));
    const TAnimNode& first = parsed.nodes[0].node;
    EXPECT_FLOAT_EQ(first.links[0].blendTime, 0.2f);
    EXPECT_STREQ(first.links[0].command, "");
    EXPECT_EQ(first.defaultLink, 0);
    EXPECT_FALSE(first.logic);
    EXPECT_FALSE(first.randomLinkMove);
    EXPECT_STREQ(parsed.nodes[1].node.name, "");
    EXPECT_EQ(parsed.nodes[1].node.clip, 0);
    EXPECT_FALSE(parsed.nodes[1].node.looped);  // only 1 sets a flag

    // An unknown start node starts at the first node.
    TAnimGraph g;
    g.SetNodes(parsed);
    EXPECT_STREQ(g.CurrentNode()->name, "First");

    // A wrong root, unclosed elements, a run of 5000 opening brackets and very deep nesting must
    // each end in a plain false, without exhausting the stack.
    EXPECT_FALSE(DecodeAnimGraph("<Scene></Scene>", "t", parsed));
    EXPECT_FALSE(DecodeAnimGraph("<AnimGraph><AnimNode>", "t", parsed));
    EXPECT_FALSE(DecodeAnimGraph(std::string(5000, '<') + "AnimGraph>", "t", parsed));
    std::string deep = "<AnimGraph>";
    for (int i = 0; i < 1000; ++i) deep += "<a>";
    EXPECT_FALSE(DecodeAnimGraph(deep, "t", parsed));
    for (const HostileXml& h : DeeplyNestedXml("AnimGraph"))
        EXPECT_FALSE(DecodeAnimGraph(h.text, "t", parsed)) << h.what;
    EXPECT_FALSE(g_AnimGraphs.LoadGraph("none.eap", "Data\\", g));
}

TEST_F(AnimGraphFixture, NonLoopedNodeFollowsItsDefaultLinkWhenItsClipEnds) {
    CopyText(file.startNode, "A");
    AddNode(FixtureNode("A", 0, false, {FixtureLink("", "B")}, 0));
    AddNode(FixtureNode("B", 1, false));
    ASSERT_TRUE(Load());
    graph.Update(0.4f);
    EXPECT_EQ(Current(), "A");
    EXPECT_EQ(graph.currentTime, 400);
    // 400 + 200 = 600 ms passes the 500 ms end. The extra 100 ms is not carried over: B starts at
    // 0.
    graph.Update(0.2f);
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(graph.currentTime, 0);
    EXPECT_EQ(graph.previousNode, 0);
    // B has no default link: it wraps and stays.
    graph.Update(1.25f);
    // 1250 ms in a 1000 ms clip wraps to 250. Unlike a change of node, wrapping keeps the
    // remainder.
    EXPECT_EQ(Current(), "B");
    EXPECT_EQ(graph.currentTime, 250);
}

TEST_F(AnimGraphFixture, LoopedNodeNeverFollowsItsDefaultLink) {
    CopyText(file.startNode, "Loop");
    AddNode(FixtureNode("Loop", 0, true, {FixtureLink("", "Other")}, 0));
    AddNode(FixtureNode("Other", 1, false));
    // The looped start lands at 0.5 * 500 = 250 ms.
    randomValue = 0.5f;
    ASSERT_TRUE(Load());
    EXPECT_EQ(graph.currentTime, 250);  // a looped start begins at a random point
    graph.Update(0.25f);
    EXPECT_EQ(graph.currentTime, 500);  // equal to the length: not yet wrapped
    // 500 + 10100 = 10600 ms, which is 21 whole rounds of 500 and 100 left over. The default link
    // is ignored at each of those ends.
    graph.Update(10.1f);
    EXPECT_EQ(Current(), "Loop");
    EXPECT_EQ(graph.currentTime, 100);
    graph.Update(1e12f);  // an absurd frame time neither overflows nor hangs
    EXPECT_GE(graph.currentTime, 0);
    EXPECT_LE(graph.currentTime, 500);
}

TEST_F(AnimGraphFixture, FirstDefaultTransitionDoesNotBlendLaterOnesDo) {
    CopyText(file.startNode, "A");
    AddNode(FixtureNode("A", 1, false, {FixtureLink("", "B", 0.4f)}, 0));
    AddNode(FixtureNode("B", 2, false, {FixtureLink("", "A", 0.6f)}, 0));
    ASSERT_TRUE(Load());
    // Passes A's 1000 ms end. The link asks for a 0.4 s blend, but the first default transition
    // after a start cuts straight to B and only sets firstTransition.
    graph.Update(1.01f);
    EXPECT_EQ(Current(), "B");
    EXPECT_TRUE(graph.firstTransition);
    EXPECT_FLOAT_EQ(graph.blendRemaining, 0);
    graph.ComputePose();
    // B lasts 300 ms, so this is the second default transition, and the link's 0.6 s is now used.
    graph.Update(0.31f);
    EXPECT_EQ(Current(), "A");
    EXPECT_FLOAT_EQ(graph.blendDuration, 0.6f);
    EXPECT_FLOAT_EQ(graph.blendRemaining, 0.6f);
    graph.Update(0.2f);
    EXPECT_NEAR(graph.blendRemaining, 0.4f, 1e-6f);
    // 0.4 s of blend minus 0.5 s stops at 0 and does not go negative. The clip's time runs on
    // during the blend: 200 + 500 = 700 ms.
    graph.Update(0.5f);
    EXPECT_FLOAT_EQ(graph.blendRemaining, 0);
    EXPECT_EQ(graph.currentTime, 700);

    // Resetting clears firstTransition as well, so the flag does not outlive a restart.
    graph.ResetGraph();
    EXPECT_FALSE(graph.firstTransition);
    EXPECT_EQ(Current(), "A");
}

TEST_F(AnimGraphFixture, BlendMixesFromTheOutgoingPose) {
    CopyText(file.startNode, "A");
    AddNode(FixtureNode("A", 1, true, {FixtureLink("go", "B", 1.0f)}));
    AddNode(FixtureNode("B", 1, true));
    ASSERT_TRUE(Load());
    graph.currentTime = 1000;  // pose: (10, 0, 0), 100 degrees about y
    graph.ComputePose();
    // Commands match whatever their case: the link is spelled "go". This is the graph's first
    // change of node and still blends, unlike a first default transition.
    ASSERT_TRUE(graph.SendCommand("GO"));
    EXPECT_EQ(graph.currentTime, 0);
    graph.ComputePose();  // w = 1: all the outgoing pose
    EXPECT_NEAR(graph.bones[0].final.m[3][0], 10, 1e-4f);
    // The weight of the outgoing pose is the time remaining over the duration: 0.5 / 1.0. So x =
    // 0.5 * 10 + 0.5 * 5 = 7.5.
    graph.Update(0.5f);  // w = 0.5, new pose at 500 ms: (5, 0, 0)
    graph.ComputePose();
    EXPECT_NEAR(graph.bones[0].final.m[3][0], 7.5f, 1e-4f);
    // Halfway between 50 and 100 degrees.
    const float yaw = std::atan2(-graph.bones[0].final.m[0][2], graph.bones[0].final.m[0][0]) / kDegToRad;
    EXPECT_NEAR(yaw, 75, 1e-2f);
    // B has now reached 1000 ms, equal to its length and so not wrapped, which is why x is 10
    // again.
    graph.Update(0.5f);
    graph.ComputePose();
    EXPECT_NEAR(graph.bones[0].final.m[3][0], 10, 1e-4f);  // blend over: the new pose alone
}

TEST_F(AnimGraphFixture, CommandsFollowMatchingLinksOnly) {
    CopyText(file.startNode, "Idle");
    TAnimNode gate = FixtureNode("Gate", 0, false, {FixtureLink("jump", "Jump", 0.3f), FixtureLink("duck", "Duck")});
    gate.logic = true;
    AddNode(FixtureNode("Idle", 1, true, {FixtureLink("Walk", "Walk", 0.5f), FixtureLink("", "Gate"), FixtureLink("fly", "Nowhere")}));
    AddNode(gate);
    AddNode(FixtureNode("Walk", 1, true));
    AddNode(FixtureNode("Jump", 1, true));
    AddNode(FixtureNode("Duck", 1, true));
    ASSERT_TRUE(Load());
    // Moves off time 0, so that a refused command which restarted the clip would show up.
    graph.Update(0.1f);
    const int32_t before = graph.currentTime;

    // No match, and a link whose target does not exist: nothing changes.
    for (const char* cmd : {"dance", "fly"}) {
        EXPECT_FALSE(graph.SendCommand(cmd)) << cmd;
        EXPECT_EQ(Current(), "Idle");
        EXPECT_EQ(graph.currentTime, before);
    }
    // A link of a logic node the current node links to.
    EXPECT_TRUE(graph.SendCommand("DUCK"));
    EXPECT_EQ(Current(), "Duck");
    EXPECT_FLOAT_EQ(graph.blendRemaining, 0.2f);  // commands always blend

    // Puts the graph back on Idle without a transition. Node names are found whatever their case.
    graph.currentNode = graph.FindNodeIndex("idle");
    EXPECT_TRUE(graph.SendCommand("walk"));
    EXPECT_EQ(Current(), "Walk");
    EXPECT_EQ(graph.currentTime, 0);
    EXPECT_FLOAT_EQ(graph.blendDuration, 0.5f);
    EXPECT_FALSE(graph.SendCommand("walk"));  // Walk has no links

    // A graph without nodes has no current node, and all three calls must return without touching
    // one.
    TAnimGraph empty;
    EXPECT_FALSE(empty.SendCommand("walk"));
    empty.Update(1);
    empty.ComputePose();
}

TEST_F(AnimGraphFixture, DefaultLinksPassThroughLogicNodes) {
    CopyText(file.startNode, "Start");
    TAnimNode pick = FixtureNode("Pick", 0, false, {FixtureLink("", "Left", 0.1f), FixtureLink("", "Right", 0.3f)});
    pick.logic = true;
    pick.randomLinkMove = true;
    TAnimNode first = FixtureNode("First", 0, false, {FixtureLink("", "Left")});
    first.logic = true;
    TAnimNode dead = FixtureNode("Dead", 0, false);
    dead.logic = true;
    AddNode(FixtureNode("Start", 2, false, {FixtureLink("", "Pick")}, 0));
    AddNode(pick);
    AddNode(first);
    AddNode(dead);
    AddNode(FixtureNode("Left", 2, false, {FixtureLink("", "First")}, 0));
    AddNode(FixtureNode("Right", 2, false, {FixtureLink("", "Dead")}, 0));
    AddNode(FixtureNode("Lost", 2, false, {FixtureLink("", "Missing")}, 0));
    // With two links, 0.99 * 2 = 1.98 is cut down to index 1, the link to Right.
    randomValue = 0.99f;  // random link move picks the last link
    ASSERT_TRUE(Load());
    // 0.375 s is exact in binary, so this is exactly 375 ms against clips of 300 ms. A node that
    // stays wraps to 75, while one that was entered anew starts at 0.
    graph.Update(0.375f);
    EXPECT_EQ(Current(), "Right");
    graph.Update(0.375f);  // through a logic node without links: stays
    EXPECT_EQ(Current(), "Right");
    EXPECT_EQ(graph.currentTime, 75);

    randomValue = 0;
    // Returns to Start, and with randomValue at 0 Pick now chooses its link 0.
    graph.ResetGraph();
    graph.Update(0.375f);
    EXPECT_EQ(Current(), "Left");
    graph.Update(0.375f);  // non-random logic node: its link 0, back to Left
    EXPECT_EQ(Current(), "Left");
    // Time 0, not 75, tells a real transition from Left to itself apart from simple wrapping. It
    // is the second transition since the reset, so it blends.
    EXPECT_EQ(graph.currentTime, 0);
    EXPECT_FLOAT_EQ(graph.blendDuration, 0.2f);

    graph.currentNode = graph.FindNodeIndex("Lost");
    graph.Update(0.375f);  // a target that does not exist: stays
    EXPECT_EQ(Current(), "Lost");
}

TEST_F(AnimGraphFixture, CacheRecordsEachGraphFileOnce) {
    AddNode(FixtureNode("A", 0, true));
    ASSERT_TRUE(WriteAnimGraphFile(dir.File("Data/Anims/g.eap").c_str(), file));
    ScopedCwd cwd(dir.Path());
    // A cache of its own keeps the record count independent of what other tests load through
    // g_AnimGraphs.
    TAnimGraphManager cache;
    TAnimGraph other;
    EXPECT_TRUE(cache.LoadGraph("g.eap", "Data/Anims/", graph));
    EXPECT_TRUE(cache.LoadGraph("g.eap", "Data/Anims/", graph));
    EXPECT_TRUE(cache.LoadGraph("g.eap", "Data/Anims/", other));
    // Three loads make two records: repeating the same file for the same graph adds none, while
    // another graph object gets its own record and its own clips.
    ASSERT_EQ(cache.Records().size(), 2u);
    EXPECT_STREQ(cache.Records()[0].folder, "Data/Anims/");
    EXPECT_EQ(cache.Records()[1].graph, &other);
    EXPECT_EQ(other.sequences.size(), 3u);

    // Packed, without a media archive in this program: a clean failure.
    cache.IsPacked = true;
    // The loose files are still on disk, so these failures also show that packed mode does not
    // fall back to them.
    TAnimGraph packed;
    EXPECT_FALSE(cache.LoadGraph("g.eap", "Data/Anims/", packed));
    EXPECT_FALSE(cache.LoadClip("clip0.esa", "\\Data\\Anims\\", packed));
    EXPECT_TRUE(packed.nodes.empty());
}
