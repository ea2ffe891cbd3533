// The editor's operations on paths without the GUI: key points added,
// inserted and deleted with their handles, the loop closed and opened,
// points moved with the handle constraint, keys turned, points picked in a
// view; and the nodes' manipulator hand-over and the Track modifier's test
// run built on them.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Manipulator.h"
#include "engine/MathHelpers.h"
#include "engine/TCamera.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/tracks/TNode_Track.h"
#include "nodes/tracks/TPathEditing.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"
#include "testtypes/TestTypes.h"

namespace {
using Path = TPath<TTrackPoint>;

Vec3 P(const Path& p, int i) { return Path::Pos(p.points[i]); }

void ExpectNear(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Whether c lies on the line through key away from h (the partner side).
void ExpectOppositeOnLine(const Vec3& key, const Vec3& h, const Vec3& partner, float length) {
    const Vec3 want = key + Vec3Normalize(key - h) * length;
    ExpectNear(partner, want, 1e-3f);
}

// An open path of keys at x = 0, 10, 20, ... with handles 3 units off them.
Path Straight(int keys) {
    Path p;
    p.pointCount = uint16_t(3 * (keys - 1) + 1);
    for (int i = 0; i < p.pointCount; ++i) {
        const int key = KeyOfPoint(i);
        p.points[i].x = float(key) * 10.0f / 3.0f + (i % 3 == 1 ? 3.0f : i % 3 == 2 ? -3.0f : 0.0f);
        p.points[i].Speed = 2.0f + float(key / 3);
    }
    p.Rebuild();
    return p;
}

// Keys on a square (0,0,0), (20,0,0), (20,0,20), back to start; handles
// along the edges.
Path Square(bool looped) {
    Path p;
    const Vec3 keys[4] = {{0, 0, 0}, {20, 0, 0}, {20, 0, 20}, {0, 0, 20}};
    p.pointCount = 10;
    for (int k = 0; k < 4; ++k) {
        p.points[3 * k] = {keys[k].x, keys[k].y, keys[k].z, 2.0f + float(k)};
        if (k < 3) {
            const Vec3 d = (keys[k + 1] - keys[k]) * 0.25f;
            const Vec3 a = keys[k] + d, b = keys[k + 1] - d;
            p.points[3 * k + 1] = {a.x, a.y, a.z, 2};
            p.points[3 * k + 2] = {b.x, b.y, b.z, 2};
        }
    }
    if (looped) {
        int sel = 0;
        EXPECT_TRUE(PathSetLooped(p, true, sel));
    }
    p.Rebuild();
    return p;
}
}  // namespace

TEST(PathEditing, AppendingToAOnePointPathAimsTheFirstHandleAtTheNewKey) {
    Path p;
    p.pointCount = 1;
    p.points[0] = {1, 2, 3, 5};
    int sel = 0;
    ASSERT_TRUE(PathAddKey(p, sel, {21, 2, 3}));
    EXPECT_EQ(p.pointCount, 4);
    EXPECT_EQ(sel, 3);
    ExpectNear(P(p, 3), {21, 2, 3});
    EXPECT_FLOAT_EQ(p.points[3].Speed, 2.0f);
    ExpectNear(P(p, 1), {1 + kNewHandleLength, 2, 3});   // towards the new key
    ExpectNear(P(p, 2), {21 - kNewHandleLength, 2, 3});  // back towards the old one
    EXPECT_FLOAT_EQ(p.points[0].Speed, 5.0f);

    // A camera key made so computes its tangents.
    TPath<TCameraPoint> c;
    c.pointCount = 1;
    sel = 0;
    ASSERT_TRUE(PathAddKey(c, sel, {0, 0, 10}));
    EXPECT_TRUE(c.points[3].autoGenTangent);
    EXPECT_FALSE(c.points[3].UseTPoint);
    EXPECT_FLOAT_EQ(c.points[3].FreezeTime, 0.0f);
}

TEST(PathEditing, AppendingCarriesOnTheLastKeysIncomingHandle) {
    Path p = Straight(2);  // keys at 0 and 10, incoming handle of 10 at 7
    int sel = 3;
    ASSERT_TRUE(PathAddKey(p, sel, {10, 0, 30}));
    ASSERT_EQ(p.pointCount, 7);
    EXPECT_EQ(sel, 6);
    ExpectNear(P(p, 4), {10 + kNewHandleLength, 0, 0});  // away from the incoming handle
    ExpectNear(P(p, 5), {10, 0, 30 - kNewHandleLength});
    ExpectNear(P(p, 2), {7, 0, 0});
}

TEST(PathEditing, InsertingAfterAMiddleKeyPutsHandlesAlongTheNeighbours) {
    Path p = Straight(3);  // keys 0, 10, 20
    const Vec3 nextIn = P(p, 2);  // the incoming handle of the key at 10
    int sel = 0;
    ASSERT_TRUE(PathAddKey(p, sel, {5, 4, 0}));
    ASSERT_EQ(p.pointCount, 10);
    EXPECT_EQ(sel, 3);
    ExpectNear(P(p, 3), {5, 4, 0});
    // d = direction from the key before (0) to the key after (10).
    ExpectNear(P(p, 2), {5 - kNewHandleLength, 4, 0});
    ExpectNear(P(p, 4), {5 + kNewHandleLength, 4, 0});
    ExpectNear(P(p, 5), nextIn);  // what followed moved up by three
    ExpectNear(P(p, 6), {10, 0, 0});
    ExpectNear(P(p, 9), {20, 0, 0});
}

TEST(PathEditing, AddingNeedsAKeySelectedAndRoomForThreePoints) {
    Path p = Straight(2);
    int sel = 1;  // a handle
    EXPECT_FALSE(PathAddKey(p, sel, {1, 1, 1}));
    sel = -1;
    EXPECT_FALSE(PathAddKey(p, sel, {1, 1, 1}));
    EXPECT_EQ(p.pointCount, 4);

    Path full = Straight(50);  // 148 points
    ASSERT_EQ(full.pointCount, 148);
    sel = 147;
    EXPECT_FALSE(PathAddKey(full, sel, {0, 0, 0}));
    EXPECT_EQ(full.pointCount, 148);
    EXPECT_EQ(sel, 147);
}

TEST(PathEditing, DeletingRemovesAKeyWithItsHandles) {
    struct Case {
        int keys, selected;
        int count, selectedAfter;
        float firstKeyX, lastKeyX;
    } cases[] = {
        {3, 3, 4, 3, 0, 20},  // middle key: its neighbours join
        {3, 0, 4, 0, 10, 20},  // first key: the next one leads
        {3, 6, 4, 3, 0, 10},   // last key: the selection moves to the new last
        {2, 0, 1, 0, 10, 10},  // down to one point
    };
    for (const Case& c : cases) {
        Path p = Straight(c.keys);
        int sel = c.selected;
        ASSERT_TRUE(PathDeleteKey(p, sel)) << c.keys << " keys, " << c.selected;
        EXPECT_EQ(p.pointCount, c.count) << c.selected;
        EXPECT_EQ(sel, c.selectedAfter) << c.selected;
        EXPECT_FLOAT_EQ(p.points[0].x, c.firstKeyX) << c.selected;
        EXPECT_FLOAT_EQ(p.points[p.pointCount - 1].x, c.lastKeyX) << c.selected;
    }
    // The middle key gone, key 0's outgoing handle meets key 20's incoming one.
    Path p = Straight(3);
    int sel = 3;
    ASSERT_TRUE(PathDeleteKey(p, sel));
    ExpectNear(P(p, 1), {3, 0, 0});
    ExpectNear(P(p, 2), {17, 0, 0});

    Path one;
    one.pointCount = 1;
    sel = 0;
    EXPECT_FALSE(PathDeleteKey(one, sel));
    Path handle = Straight(3);
    sel = 2;
    EXPECT_FALSE(PathDeleteKey(handle, sel));
    EXPECT_EQ(handle.pointCount, 7);
}

TEST(PathEditing, ALoopKeepsSevenPointsAndClosesAgainWhenItsFirstKeyGoes) {
    Path seven = Straight(3);
    int sel = 0;
    ASSERT_TRUE(PathSetLooped(seven, true, sel));
    sel = 3;
    EXPECT_FALSE(PathDeleteKey(seven, sel)) << "a loop of seven points would be left with four";
    EXPECT_EQ(seven.pointCount, 7);

    Path p = Square(true);
    ASSERT_EQ(p.pointCount, 10);
    sel = 0;
    ASSERT_TRUE(PathDeleteKey(p, sel));
    ASSERT_EQ(p.pointCount, 7);
    EXPECT_TRUE(p.loped);
    EXPECT_EQ(sel, 0);
    // (20,0,0) leads now, and the last point is on it again.
    ExpectNear(P(p, 0), {20, 0, 0});
    ExpectNear(P(p, 6), P(p, 0));
    EXPECT_FLOAT_EQ(p.points[6].Speed, p.points[0].Speed);
    // The handle before the joint lines up with point 1 through point 0.
    const Vec3 d1 = Vec3Normalize(P(p, 0) - P(p, 1)), d2 = Vec3Normalize(P(p, 5) - P(p, 0));
    ExpectNear(d1, d2);
}

TEST(PathEditing, TheLoopNeedsFivePointsAndPutsTheLastOnTheFirst) {
    Path four = Straight(2);
    int sel = 0;
    EXPECT_FALSE(PathSetLooped(four, true, sel));
    EXPECT_FALSE(four.loped);

    Path p = Square(false);
    const float reach = Vec3Length(P(p, 8) - P(p, 9));
    sel = 9;
    ASSERT_TRUE(PathSetLooped(p, true, sel));
    EXPECT_EQ(sel, 0) << "the last point is point 0 now";
    ExpectNear(P(p, 9), P(p, 0));
    EXPECT_FLOAT_EQ(p.points[9].Speed, p.points[0].Speed);
    // Beyond point 0 on the line from point 1, at its old distance.
    ExpectOppositeOnLine(P(p, 0), P(p, 1), P(p, 8), reach);

    EXPECT_FALSE(PathSetLooped(p, true, sel));
    ASSERT_TRUE(PathSetLooped(p, false, sel));
    EXPECT_FALSE(p.loped);
    ExpectNear(P(p, 9), P(p, 0));  // switching off only clears the flag
}

TEST(PathEditing, AMovedHandleTurnsItsPartnerOntoTheLineThroughTheKey) {
    Path p = Square(false);
    // Handle 4 is key 3's outgoing one; its partner is key 3's incoming one (2).
    const float partnerLength = Vec3Length(P(p, 2) - P(p, 3));
    const Vec3 to{25, 3, -4};
    PathMovePoint(p, 4, to);
    ExpectNear(P(p, 4), to);
    ExpectOppositeOnLine(P(p, 3), to, P(p, 2), partnerLength);

    // The incoming handle of key 6 drives its outgoing one (7).
    const float out = Vec3Length(P(p, 7) - P(p, 6));
    PathMovePoint(p, 5, {18, -2, 14});
    ExpectOppositeOnLine(P(p, 6), {18, -2, 14}, P(p, 7), out);

    // An open path's first and last handles have no partner.
    const Path before = p;
    PathMovePoint(p, 1, {3, 3, 3});
    for (int i = 2; i < p.pointCount; ++i) ExpectNear(P(p, i), P(before, i));
    EXPECT_EQ(PartnerHandle(p, 1), -1);
    EXPECT_EQ(PartnerHandle(p, 8), -1);

    // A loop's first and last handles are partners across the joint.
    Path loop = Square(true);
    EXPECT_EQ(PartnerHandle(loop, 1), 8);
    EXPECT_EQ(PartnerHandle(loop, 8), 1);
    const float across = Vec3Length(P(loop, 8) - P(loop, 0));
    PathMovePoint(loop, 1, {4, 5, 6});
    ExpectOppositeOnLine(P(loop, 0), {4, 5, 6}, P(loop, 8), across);
}

TEST(PathEditing, AMovedKeyTakesItsHandlesAndALoopsJointMovesWhole) {
    Path p = Square(false);
    const Vec3 in = P(p, 2), out = P(p, 4);
    PathMovePoint(p, 3, {20, 5, 0});
    ExpectNear(P(p, 2), in + Vec3{0, 5, 0});
    ExpectNear(P(p, 4), out + Vec3{0, 5, 0});

    Path loop = Square(true);
    const Vec3 h1 = P(loop, 1), h8 = P(loop, 8);
    PathMovePoint(loop, 0, {1, 2, 3});
    ExpectNear(P(loop, 9), {1, 2, 3});
    ExpectNear(P(loop, 1), h1 + Vec3{1, 2, 3});
    ExpectNear(P(loop, 8), h8 + Vec3{1, 2, 3});
}

TEST(PathEditing, TurningAKeyTurnsItsHandleAndThePartnerFollows) {
    Path p = Square(false);
    const Matrix quarter = MatrixRotationY(90 * kDegToRad);
    // Key 3 at (20,0,0): incoming handle (15,0,0), outgoing (20,0,5).
    PathTurnKey(p, 3, quarter);
    const Vec3 key = P(p, 3);
    const Vec3 turned = key + Vec3TransformNormal(Vec3{15, 0, 0} - key, quarter);
    ExpectNear(P(p, 2), turned);
    ExpectOppositeOnLine(key, turned, P(p, 4), 5.0f);
    // Key 0 steers with its outgoing handle.
    PathTurnKey(p, 0, quarter);
    ExpectNear(P(p, 1), Vec3TransformNormal({5, 0, 0}, quarter));
}

TEST(PathEditing, PickingFindsTheNearestPointInFrontUnderThePointer) {
    const Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 0.05f, 300.0f);
    const Matrix vp = view * proj;
    const std::vector<TPickCandidate> c = {{0, {0, 0, 5}}, {1, {0, 0, 0}}, {2, {0, 0, -20}}, {3, {3, 0, 0}}};
    EXPECT_EQ(PickCandidate(c, vp, 0.5f, 0.5f), 1) << "nearest in front; the one behind the eye is no candidate";
    EXPECT_EQ(PickCandidate({{2, {0, 0, -20}}}, vp, 0.5f, 0.5f), -1);
    EXPECT_EQ(PickCandidate(c, vp, 0.02f, 0.98f), -1);
    // Half a clip unit about the point: within 1 / (2w) of the centre.
    const Vec4 clip = Vec4Transform({3, 0, 0, 1}, vp);
    const float sx = (clip.x / clip.w + 1) / 2;
    EXPECT_EQ(PickCandidate(c, vp, sx + 0.9f / (2 * clip.w), 0.5f), 3);
    EXPECT_EQ(PickCandidate(c, vp, sx + 1.1f / (2 * clip.w), 0.5f), -1);
}

namespace {
class PathNodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterBuiltinTypes();
        RegisterTestTypes();
        FindGFXDesc("Track")->AddCompatibleType("TestObject");
    }
    void TearDown() override {
        g_Scene.SelectWithoutPanels(nullptr, nullptr);
        g_Scene.ClearScene();
        g_Scene.playing = false;
    }
    template <class T>
    static T* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        return static_cast<T*>(n);
    }
};
}  // namespace

TEST_F(PathNodes, CameraTrackPicksOnlyWhatItShows) {
    auto* t = Add<TNode_CameraTrack>("CameraTrack", "Cam");
    t->path.pointCount = 7;
    for (int i = 0; i < 7; ++i) t->path.points[i].x = float(i) * 5;
    t->path.points[0].autoGenTangent = true;  // its handle (1) is not shown
    t->path.points[6].autoGenTangent = true;  // nor this one's (5)
    t->path.points[3].UseTPoint = true;
    t->path.points[3].tx = 1, t->path.points[3].ty = 9, t->path.points[3].tz = 2;
    t->path.loped = true;
    std::vector<int> ids;
    for (const TPickCandidate& c : t->PickCandidates()) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 3, TNode_CameraTrack::kTargetPickId + 3, 4})) ;

    // A picked target takes the manipulator; moving it moves the target.
    g_Scene.SelectWithoutPanels(t, nullptr);
    const Matrix vp = MatrixLookAtLH({1, 9, -10}, {1, 9, 2}, {0, 1, 0}) * MatrixPerspectiveFovLH(1, 1, 0.05f, 300);
    ASSERT_TRUE(t->PickPoint(vp, 0.5f, 0.5f));
    EXPECT_EQ(t->selectedTarget, 3);
    EXPECT_EQ(t->selectedPoint, -1);
    Manipulator& m = g_Scene.manipulator;
    ExpectNear(m.position, {1, 9, 2});
    EXPECT_TRUE(m.visible);
    m.position = {2, 9, 2};
    t->ApplyManipulator();
    EXPECT_FLOAT_EQ(t->path.points[3].tx, 2.0f);
    EXPECT_FALSE(t->AddKey({0, 0, 0})) << "a target is no key to add after";
}

TEST_F(PathNodes, TheManipulatorMovesAndTurnsTheSelectedPoint) {
    auto* t = Add<TNode_Track>("Track", "Rail");
    t->path = Square(false);
    t->selectedPoint = 3;
    t->RebuildPath();
    g_Scene.SelectWithoutPanels(t, nullptr);
    Manipulator& m = g_Scene.manipulator;
    ExpectNear(m.position, {20, 0, 0});
    const float lengthBefore = t->path.segmentLength[0];
    m.position = {20, 0, -6};
    t->ApplyManipulator();
    ExpectNear(P(t->path, 3), {20, 0, -6});
    ExpectNear(P(t->path, 2), {15, 0, -6});
    EXPECT_NE(t->path.segmentLength[0], lengthBefore) << "lengths follow the edit";

    m.orientation = MatrixRotationY(90 * kDegToRad);
    t->ApplyManipulator();
    EXPECT_TRUE(m.orientation == Matrix()) << "the turn is taken once";
    ExpectNear(P(t->path, 2), Vec3{20, 0, -6} + Vec3TransformNormal({-5, 0, 0}, MatrixRotationY(90 * kDegToRad)));

    // Nothing selected: the node itself follows.
    t->selectedPoint = -1;
    t->SyncManipulator();
    m.position = {7, 8, 9};
    t->ApplyManipulator();
    ExpectNear(t->position, {7, 8, 9});
    ExpectNear(P(t->path, 0), {0, 0, 0});
}

TEST_F(PathNodes, APreviewCarriesTheCameraAsTheSaverControllerWould) {
    auto* t = Add<TNode_CameraTrack>("CameraTrack", "Cam");
    t->path.pointCount = 1;
    t->path.points[0] = {};
    int sel = 0;
    ASSERT_FALSE(t->SetPreview(true)) << "one point: nothing to look along";
    ASSERT_TRUE(PathAddKey(t->path, sel, {30, 0, 0}));
    t->RebuildPath();
    ASSERT_TRUE(t->SetPreview(true));
    EXPECT_FLOAT_EQ(g_Camera.xc, 0.0f);
    t->Update(0.5f);  // speed 2: 10 units
    EXPECT_NEAR(g_Camera.xc, 10.0f, 0.05f);
    EXPECT_NEAR(g_Camera.alpha, 0.0f, 0.5f);
    for (int i = 0; i < 3; ++i) t->Update(0.5f);  // past the end: back to the start
    EXPECT_NEAR(g_Camera.xc, 0.0f, 1e-3f);
    t->Start();
    EXPECT_FALSE(t->previewing) << "play ends the preview";
}

TEST_F(PathNodes, ATestRunGivesTheOwnerBackItsPlaceAndRotation) {
    auto* rail = Add<TNode_Track>("Track", "Rail");
    rail->path = Straight(2);
    rail->RebuildPath();
    auto* runner = Add<TestObject>("TestObject", "Runner");
    auto* g = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    g->Attach(runner);
    runner->gfx.push_back(g);
    runner->SetPosition(-5, 1, 2);
    runner->rotation = MatrixRotationX(0.3f);
    const Matrix rotation = runner->rotation;

    EXPECT_FALSE(g->StartTestRun()) << "no track named";
    CopyText(g->TrackName, "Rail");
    ASSERT_TRUE(g->StartTestRun());
    g_Scene.Update(0.25f);
    EXPECT_NEAR(runner->position.x, 5.0f, 0.05f);
    EXPECT_FALSE(runner->rotation == rotation);
    g->StopTestRun();
    ExpectNear(runner->position, {-5, 1, 2});
    EXPECT_TRUE(runner->rotation == rotation);

    // Play begun in the middle of a test run starts from the owner's own place.
    ASSERT_TRUE(g->StartTestRun());
    g_Scene.Update(0.25f);
    g_Scene.Play();
    EXPECT_FALSE(g->testRun);
    g_Scene.Stop();
    ExpectNear(runner->position, {-5, 1, 2});
}

TEST_F(PathNodes, APathReadAgainShorterKeepsTheSelectionOnIt) {
    auto* t = Add<TNode_CameraTrack>("CameraTrack", "Cam");
    t->path = TPath<TCameraPoint>{};
    t->path.pointCount = 10;
    t->path.points[9].UseTPoint = true;
    t->selectedPoint = 9;
    t->selectedTarget = 9;
    t->path.pointCount = 4;  // as a reader of an older state leaves it
    t->RebuildPath();
    EXPECT_EQ(t->selectedPoint, 3);
    EXPECT_EQ(t->selectedTarget, -1);
    g_Scene.SelectWithoutPanels(t, nullptr);
    t->SyncManipulator();
    EXPECT_TRUE(t->AddKey({1, 2, 3})) << "the selection is a key of the path again";
}
