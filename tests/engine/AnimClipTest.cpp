/*
 * Checks how .esa clips are decoded, appended to a TAnimGraph and sampled into bone matrices.
 * Clips are built in memory, turned into bytes by WriteEsa and handed to LoadClip, so the graph
 * needs no clip file on disk. PlayClip then installs one node, the test sets currentTime directly,
 * and ComputePose fills the bone matrices. A clip has to be loaded first, since the skeleton comes
 * from it. With keys 100 ms apart, the fixture's bones move 1 unit along x and turn 10 degrees
 * about y per key, so 400 ms means x = 4.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures/ModelFixtures.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EsaReader.h"
#include "engine/mesh/TAnimGraph.h"
#include "platform/TextUtil.h"

namespace {
void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

bool AddClip(TAnimGraph& graph, const TEsaClip& clip, const char* name = "clip.esa") {
    const std::vector<uint8_t> bytes = WriteEsa(clip);
    return graph.LoadClip(name, "\\Anims\\", &bytes);
}

// One node, not looped, playing clip index `clip`.
void PlayClip(TAnimGraph& graph, int clip) {
    // No start node is named, so the graph starts at its first and only node. SetNodes leaves the
    // loaded sequences and bones usable, which lets a test switch clips by calling this again.
    TAnimGraphFile file;
    file.nodes.push_back({FixtureNode("play", clip, false), 0, 0});
    graph.SetNodes(file);
}

// Rotation angle about y of a pose matrix, in degrees, and its translation.
float YawDegrees(const Matrix& m) { return std::atan2(-m.m[0][2], m.m[0][0]) / kDegToRad; }
Vec3 Origin(const Matrix& m) { return Vec3TransformCoord({0, 0, 0}, m); }
}  // namespace

TEST(AnimClip, PoseAt250IsHalfwayBetweenKeysTwoAndThree) {
    TAnimGraph graph;
    ASSERT_TRUE(AddClip(graph, FixtureClip(2, 1000, 100)));
    // Keys sit at both ends of the clip: 1000 / 100 gives 10 intervals and therefore 11 keys.
    ASSERT_EQ(graph.sequences[0].tracks[0].positions.size(), 11u);
    PlayClip(graph, 0);
    const struct {
        int32_t t;
        float x, yaw;
    } cases[] = {{250, 2.5f, 25}, {0, 0, 0}, {1000, 10, 100}, {999, 9.99f, 99.9f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        // Setting the time directly bypasses Update, so nothing wraps or changes node. At 1000,
        // the clip's full length, the last key must be returned and not the first.
        graph.currentTime = c.t;
        graph.ComputePose();
        for (const TAnimBone& b : graph.bones) {
            // Both bones are expected at the same place, so the keys are not added up from parent
            // to child.
            ExpectVec(Origin(b.final), {c.x, 0, 0});
            EXPECT_NEAR(YawDegrees(b.final), c.yaw, 1e-2f);
        }
    }
}

TEST(AnimClip, FinalIsInverseBindTimesPose) {
    TAnimGraph graph;
    ASSERT_TRUE(AddClip(graph, FixtureClip(1, 1000, 100)));
    PlayClip(graph, 0);
    // The two matrices must be set as a true inverse pair. At 300 ms the inverse takes (0, 2, 0)
    // to the origin and the pose then moves it to (3, 0, 0); without the inverse, y would stay 2.
    graph.bones[0].bind = MatrixTranslation(0, 2, 0);
    graph.bones[0].inverseBind = MatrixTranslation(0, -2, 0);
    graph.currentTime = 300;
    graph.ComputePose();
    // A point at the bone's bind place ends at the key-3 position.
    ExpectVec(Vec3TransformCoord({0, 2, 0}, graph.bones[0].final), {3, 0, 0});
    // localPose leaves the inverse bind out, so here the bone's own origin lands on the key
    // position.
    ExpectVec(Origin(graph.bones[0].localPose), {3, 0, 0});
}

TEST(AnimClip, SkeletonComesFromTheFirstClip) {
    TAnimGraph graph;
    ASSERT_TRUE(AddClip(graph, FixtureClip(2, 500, 100, "arm")));
    ASSERT_TRUE(AddClip(graph, FixtureClip(3, 800, 100, "leg")));
    ASSERT_EQ(graph.bones.size(), 2u);
    EXPECT_STREQ(graph.bones[0].name, "arm0");
    EXPECT_EQ(graph.bones[1].parent, 0);
    ASSERT_EQ(graph.sequences.size(), 2u);
    // The second clip has three tracks, but only as many as the skeleton has bones are kept. Its
    // bones are named differently, so tracks are not matched by name.
    EXPECT_EQ(graph.sequences[1].tracks.size(), 2u);
    EXPECT_EQ(graph.sequences[1].length, 800);
    EXPECT_STREQ(graph.sequences[1].folder, "\\Anims\\");

    TAnimGraph fromFile;
    const std::vector<uint8_t> skeleton = WriteEsa(FixtureClip(4, 100, 100, "spine"));
    ASSERT_TRUE(fromFile.LoadSkeleton("s.esa", &skeleton));
    EXPECT_EQ(fromFile.bones.size(), 4u);
    EXPECT_TRUE(fromFile.sequences.empty());
}

TEST(AnimClip, RefusedClipsAreNotAppended) {
    TAnimGraph graph;
    ASSERT_TRUE(AddClip(graph, FixtureClip(1, 500, 100)));
    std::vector<uint8_t> wrongVersion = WriteEsa(FixtureClip(1, 500, 100));
    // Byte 4 lies in the version field and byte 0 in the magic; changing either one alone must be
    // enough for a refusal.
    wrongVersion[4] = 0x05;
    EXPECT_FALSE(graph.LoadClip("v.esa", "", &wrongVersion));
    std::vector<uint8_t> wrongMagic = WriteEsa(FixtureClip(1, 500, 100));
    wrongMagic[0] = 'E';
    EXPECT_FALSE(graph.LoadClip("m.esa", "", &wrongMagic));
    EXPECT_FALSE(graph.LoadClip("missing.esa", "\\nowhere\\", nullptr));
    // Nodes refer to clips by index, so a refused clip must not take up a slot: this one has to
    // become sequence 1.
    ASSERT_TRUE(AddClip(graph, FixtureClip(1, 700, 100), "next.esa"));
    ASSERT_EQ(graph.sequences.size(), 2u);
    EXPECT_STREQ(graph.sequences[1].name, "next.esa");
}

TEST(AnimClip, ShortClipsKeepTheBonesTheyLackAtBindPose) {
    TAnimGraph graph;
    ASSERT_TRUE(AddClip(graph, FixtureClip(3, 1000, 100)));
    // Fewer tracks than the skeleton, and a file cut inside its second track.
    ASSERT_TRUE(AddClip(graph, FixtureClip(1, 1000, 100), "one.esa"));
    std::vector<uint8_t> cut = WriteEsa(FixtureClip(3, 1000, 100));
    const size_t oneTrack = WriteEsa(FixtureClip(1, 1000, 100)).size();
    // Leaves the header, one full track and 40 bytes of the second. Loading still succeeds, with
    // the incomplete track dropped.
    cut.resize(oneTrack + 40);
    ASSERT_TRUE(graph.LoadClip("cut.esa", "", &cut));
    // Short tracks: only three keys although the clip lasts a second.
    TEsaClip shortKeys = FixtureClip(3, 200, 100);
    shortKeys.length = 1000;
    ASSERT_TRUE(AddClip(graph, shortKeys, "short.esa"));

    for (int clip = 1; clip <= 2; ++clip) {
        PlayClip(graph, clip);
        // A bind pose away from the origin makes the check meaningful: inverse bind times bind is
        // the identity, whereas an identity pose would leave the bone at y = -5.
        graph.bones[2].bind = MatrixTranslation(0, 5, 0);
        graph.bones[2].inverseBind = MatrixTranslation(0, -5, 0);
        graph.currentTime = 400;
        graph.ComputePose();
        ExpectVec(Origin(graph.bones[0].final), {4, 0, 0});
        EXPECT_TRUE(graph.bones[2].final == Matrix()) << clip;
    }
    PlayClip(graph, 3);
    graph.currentTime = 1000;  // past the last key: the last key holds
    graph.ComputePose();
    ExpectVec(Origin(graph.bones[1].final), {2, 0, 0});
}

TEST(AnimClip, ClipIndexNamingNoClipPlaysNothing) {
    TAnimGraph graph;
    ASSERT_TRUE(AddClip(graph, FixtureClip(2, 1000, 100)));
    for (int clip : {5, -1}) {
        PlayClip(graph, clip);
        EXPECT_EQ(graph.ClipLength(graph.currentNode), 0);
        // The clip length is 0 here, so advancing time must cope with having no length to wrap by.
        graph.Update(0.3f);
        graph.ComputePose();
        for (const TAnimBone& b : graph.bones) EXPECT_TRUE(b.final == Matrix());
    }
}

TEST(AnimClip, TruncatedAndHostileFilesAreReadSafely) {
    const std::vector<uint8_t> good = WriteEsa(FixtureClip(2, 300, 100));
    TEsaClip clip;
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        // The header is all-or-nothing; tracks cut short are dropped whole.
        EXPECT_EQ(DecodeEsa(cut.data(), cut.size(), -1, "cut", clip), n >= 18) << n;
        // The same clip object is reused for each prefix, so a decode must not add to the tracks
        // left by the one before.
        EXPECT_LT(clip.tracks.size(), 2u);
    }
    std::vector<uint8_t> huge = good;
    const int32_t boneCount = 0x7FFFFFFF;
    // The bone count fills the last four of the 18 header bytes. Reading has to stop where the
    // data ends, giving the two real tracks, and not rely on the count. memcpy is used because
    // offset 14 is not aligned for an int32_t.
    std::memcpy(huge.data() + 14, &boneCount, 4);
    ASSERT_TRUE(DecodeEsa(huge.data(), huge.size(), -1, "huge", clip));
    EXPECT_EQ(clip.tracks.size(), 2u);
}
