// The demo figure as the engine sees it: its file decodes to a standing,
// forward-facing skeleton; its clips pose the skinned mesh plausibly from
// the bind pose; its graph loads with the clips and answers the scene's
// commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ContentFigure.h"
#include "DemoData.h"
#include "common/TestUtil.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/Skinning.h"
#include "engine/mesh/TAnimGraph.h"
#include "nodes/tracks/TNode_GFX_Track.h"

namespace {
TMeshData DecodedFigure() {
    std::vector<uint8_t> bytes = WriteEmd(FigureMesh());
    TMeshData mesh;
    EXPECT_TRUE(DecodeEmd(bytes.data(), bytes.size(), "figure.emd", "", mesh));
    return mesh;
}

const TEsaClip& Clip(const std::vector<TFigureClip>& clips, const char* file) {
    for (const TFigureClip& c : clips)
        if (std::string(c.file) == file) return c.clip;
    ADD_FAILURE() << "no clip " << file;
    return clips.front().clip;
}

// Every vertex of the mesh posed by the clip at t ms.
std::vector<Vec3> Posed(const TMeshData& mesh, const TEsaClip& clip, int t) {
    std::vector<Matrix> palette(mesh.bones.size());
    for (size_t i = 0; i < palette.size(); ++i) {
        Matrix local;
        EXPECT_TRUE(SampleTrack(clip.tracks[i].keys, clip.frameDuration, t, local));
        palette[i] = MatrixMultiply(mesh.bones[i].inverseBind, local);
    }
    std::vector<Vec3> out;
    for (const TSkinnedVertex& v : mesh.objects[0].vertices) out.push_back(SkinnedPosition(v, palette));
    return out;
}

int BoneIndex(const TMeshData& mesh, const char* name) {
    for (size_t i = 0; i < mesh.bones.size(); ++i)
        if (std::string(mesh.bones[i].name) == name) return static_cast<int>(i);
    ADD_FAILURE() << "no bone " << name;
    return 0;
}

// A bone's model-space position at key k of a clip.
Vec3 BoneAt(const TEsaClip& clip, int bone, int key) { return clip.tracks[bone].keys.positions[key].position; }
}  // namespace

TEST(DemoFigure, StandsOnTheGroundFacingPlusZWithItsLocators) {
    TMeshData mesh = DecodedFigure();
    EXPECT_GE(mesh.bones.size(), 20u);
    EXPECT_LE(mesh.bones.size(), 40u);
    EXPECT_NEAR(mesh.boxMin.y, 0, 0.01f);
    EXPECT_NEAR(mesh.boxMax.y, 1.8f, 0.02f);
    // The nose and the toes stick out at the front (+z).
    float headFront = -1, headBack = 1, feetFront = -1, feetBack = 1;
    for (const TSkinnedVertex& v : mesh.objects[0].vertices) {
        float& front = v.position[1] > 1.5f ? headFront : feetFront;
        float& back = v.position[1] > 1.5f ? headBack : feetBack;
        if (v.position[1] > 1.5f || v.position[1] < 0.1f) {
            front = std::max(front, v.position[2]);
            back = std::min(back, v.position[2]);
        }
    }
    EXPECT_GT(headFront, -headBack + 0.04f);
    EXPECT_GT(feetFront, -feetBack + 0.08f);
    ASSERT_EQ(mesh.attachments.size(), 2u);
    EXPECT_STREQ(mesh.attachments[0].name, "hand");
    EXPECT_STREQ(mesh.bones[mesh.attachments[0].bone].name, "R_Hand");
    EXPECT_GT(mesh.attachments[0].position.x, 0.1f);  // the right hand is on +x
    EXPECT_STREQ(mesh.attachments[1].name, "head");
    EXPECT_NEAR(mesh.attachments[1].position.y, 1.8f, 0.02f);
}

TEST(DemoFigure, ClipsFollowTheSkeletonAndStartNearTheBindPose) {
    TMeshData mesh = DecodedFigure();
    const std::vector<TFigureClip> clips = FigureClips();
    for (const TFigureClip& c : clips) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(c.clip.tracks.size(), mesh.bones.size());
        EXPECT_EQ(c.clip.frameDuration, kFigureFrameMs);
        for (size_t i = 0; i < mesh.bones.size(); ++i) {
            EXPECT_STREQ(c.clip.tracks[i].boneName, mesh.bones[i].name);
            EXPECT_EQ(c.clip.tracks[i].parent, mesh.bones[i].parent);
            EXPECT_EQ(c.clip.tracks[i].keys.positions.size(), size_t(c.clip.length / kFigureFrameMs + 1));
        }
    }
    // Idle, wave and look begin in a relaxed stance close to the bind pose
    // (a clip in another space than the bind matrices would be a metre off).
    for (const char* file : {"figure_idle.esa", "figure_wave.esa", "figure_look.esa"}) {
        std::vector<Vec3> posed = Posed(mesh, Clip(clips, file), 0);
        float worst = 0;
        for (size_t i = 0; i < posed.size(); ++i) {
            const float* p = mesh.objects[0].vertices[i].position;
            worst = std::max(worst, Vec3Length(posed[i] - Vec3{p[0], p[1], p[2]}));
        }
        EXPECT_LT(worst, 0.12f) << file;
    }
}

TEST(DemoFigure, WalkStepsEachFootForwardAndKeepsThemOnTheGround) {
    TMeshData mesh = DecodedFigure();
    const std::vector<TFigureClip> clips = FigureClips();
    const TEsaClip& walk = Clip(clips, "figure_walk.esa");
    const int left = BoneIndex(mesh, "L_Toes"), right = BoneIndex(mesh, "R_Toes");
    const int keys = walk.length / walk.frameDuration;
    EXPECT_GT(BoneAt(walk, left, keys / 4).z, BoneAt(walk, right, keys / 4).z + 0.3f);
    EXPECT_GT(BoneAt(walk, right, 3 * keys / 4).z, BoneAt(walk, left, 3 * keys / 4).z + 0.3f);
    // A seamless loop: the last key repeats the first.
    for (size_t b = 0; b < mesh.bones.size(); ++b)
        EXPECT_LT(Vec3Length(BoneAt(walk, int(b), keys) - BoneAt(walk, int(b), 0)), 1e-4f) << mesh.bones[b].name;
    for (int t = 0; t < walk.length; t += 100) {
        std::vector<Vec3> posed = Posed(mesh, walk, t);
        float lowest = 1e9f;
        for (const Vec3& p : posed) lowest = std::min(lowest, p.y);
        EXPECT_NEAR(lowest, 0, 0.08f) << "at " << t << " ms";
    }
}

TEST(DemoFigure, WaveRaisesTheRightHandAboveTheHead) {
    TMeshData mesh = DecodedFigure();
    const std::vector<TFigureClip> clips = FigureClips();
    const TEsaClip& wave = Clip(clips, "figure_wave.esa");
    const int hand = BoneIndex(mesh, "R_Hand"), other = BoneIndex(mesh, "L_Hand");
    const int middle = wave.length / wave.frameDuration / 2;
    EXPECT_GT(BoneAt(wave, hand, middle).y, 1.7f);
    EXPECT_LT(BoneAt(wave, other, middle).y, 1.0f);
}

TEST(DemoFigure, GraphLoadsItsClipsAndAnswersTheSceneCommands) {
    TempDir tmp;
    TContentReport report;
    MakeFolder((tmp.Path() / "Data").string());
    GenerateModels((tmp.Path() / "Data").string(), report);
    ASSERT_TRUE(report.errors.empty());
    ScopedCwd cwd(tmp.Path());
    TAnimGraph graph;
    graph.random = [] { return 0.5f; };
    ASSERT_TRUE(graph.LoadGraph("Data/Meshes/figure.eap"));
    EXPECT_EQ(graph.sequences.size(), 4u);
    EXPECT_EQ(graph.bones.size(), DecodedFigure().bones.size());
    ASSERT_NE(graph.CurrentNode(), nullptr);
    EXPECT_STREQ(graph.CurrentNode()->name, "Idle");
    EXPECT_TRUE(graph.SendCommand("walk"));
    EXPECT_STREQ(graph.CurrentNode()->name, "Walk");
    graph.Update(5.0f);  // a looped walk goes on
    EXPECT_STREQ(graph.CurrentNode()->name, "Walk");
    EXPECT_TRUE(graph.SendCommand("wave"));
    EXPECT_STREQ(graph.CurrentNode()->name, "Wave");
    // When the wave is over, the logic node picks what follows.
    graph.Update(2.5f);
    const std::string after = graph.CurrentNode()->name;
    EXPECT_TRUE(after == "Idle" || after == "Look" || after == "Wave") << after;
    EXPECT_TRUE(graph.SendCommand("walk"));
    EXPECT_TRUE(graph.SendCommand("idle"));
    EXPECT_STREQ(graph.CurrentNode()->name, "Idle");
    EXPECT_FALSE(graph.SendCommand("fly"));
}

TEST(DemoFigure, FacesAlongItsTrackWithTheScenesTurn) {
    // The scene turns figures by 270 degrees on their tracks: the figure's
    // front (+z) must then point the way the track goes.
    for (float yaw : {0.0f, 90.0f, 215.0f}) {
        Vec3 front = Vec3TransformNormal({0, 0, 1}, TrackOrientation(0, yaw + 270));
        const float a = yaw * 3.14159265f / 180;
        EXPECT_NEAR(front.x, std::cos(a), 1e-4f) << yaw;
        EXPECT_NEAR(front.z, std::sin(a), 1e-4f) << yaw;
    }
}
