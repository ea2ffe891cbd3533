/*
 * Exercises the path-following nodes through the global scene: a modifier that carries its owner
 * along a named track, the controller that plays camera tracks one after another, automatic
 * tangents, and the save and load of these types. Tests build nodes by type name, put them into
 * g_Scene, call Play and then step Update with chosen times, so that distance travelled can be
 * worked out by hand. Camera results are read from g_Camera, which the controller drives. Because
 * g_Scene, g_Camera and the type tables are shared by the whole process, the order of build, Play,
 * Update and Stop matters, and the fixture clears the scene between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "common/TestUtil.h"
#include "engine/TCamera.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/TNode_SaverController.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode_DualTriger.h"
#include "scene/TNode_Triger.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"
#include "testtypes/TestTypes.h"

namespace {
class TrackNodes : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The built-in types have to be registered
    // before FindGFXDesc("Track") is called, since its result is dereferenced at once.
    static void SetUpTestSuite() {
        RegisterBuiltinTypes();
        RegisterTestTypes();
        // Lets the test node carry the Track modifier in scene files too.
        FindGFXDesc("Track")->AddCompatibleType("TestObject");
    }
    // Clearing the nodes, the playing flag and the recorded test events keeps one test from
    // leaking into the next. g_Camera is not reset here, so a test that reads it has to set it
    // first or let a track drive it.
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        TestEvents().clear();
    }

    // Creates a node through the type table and hands it to g_Scene, in the controllers list when
    // controller is true and in the objects list otherwise. The cast is unchecked, so T must be
    // the class that the type string really creates.
    template <class T>
    static T* Add(const char* type, const char* name, bool controller = false) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        (controller ? g_Scene.controllers : g_Scene.objects).push_back(n);
        return static_cast<T*>(n);
    }
    // A straight path of one segment from (x0, 0, 0) to (x0 + 30, 0, 0).
    template <class T>
    static T* AddStraight(const char* type, const char* name, float x0 = 0) {
        auto* t = Add<T>(type, name);
        t->path.pointCount = 4;
        // Evenly spaced control points, x0, x0 + 10, x0 + 20 and x0 + 30, give a segment exactly
        // 30 long on which x equals x0 plus the distance travelled. The expected positions in the
        // tests below depend on this.
        for (int i = 0; i < 4; ++i) {
            t->path.points[i] = {};
            t->path.points[i].x = x0 + 10.0f * i;
        }
        // Has to follow the writes to the points, because the segment length is worked out from
        // them.
        t->RebuildPath();
        return t;
    }
};
}  // namespace

// Covers a whole run of the modifier: the owner is moved and turned along the rail, the node named
// by TrigerName is activated at the end, and Stop puts the owner back where it stood before Play.
TEST_F(TrackNodes, TrackModifierMovesItsOwnerAndFiresAtTheEnd) {
    AddStraight<TNode_Track>("Track", "Rail");
    auto* runner = Add<TestObject>("TestObject", "Runner");
    auto* fired = Add<TestObject>("TestObject", "Arrived");
    auto* g = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    g->Attach(runner);
    CopyText(g->TrackName, "Rail");
    CopyText(g->TrigerName, "Arrived");
    runner->gfx.push_back(g);
    runner->SetPosition(-5, -5, -5);

    g_Scene.Play();
    // Switched off after Play, so that finding it active later can only come from the updates that
    // follow.
    fired->Activate(false);
    ASSERT_TRUE(g->running);
    g_Scene.Update(0.5f);  // speed 2 x 10 x 0.5 = 10 along +x
    EXPECT_NEAR(runner->position.x, 10.0f, 1e-2f);
    // Facing +x: local +X maps onto the direction of travel.
    Vec3 ahead = Vec3TransformNormal({1, 0, 0}, runner->rotation);
    EXPECT_NEAR(ahead.x, 1.0f, 1e-3f);
    EXPECT_FALSE(fired->IsActive());
    // 1.1 s at 20 units a second adds 22 to the 10 already covered, and 32 is beyond the 30 unit
    // rail.
    g_Scene.Update(1.1f);  // past the end
    EXPECT_TRUE(fired->IsActive());

    g_Scene.Stop();
    EXPECT_EQ(runner->position.x, -5.0f);
}

TEST_F(TrackNodes, EmptyOrUnknownTrigerNameActivatesNothing) {
    for (const char* trigger : {"", "Nobody"}) {
        AddStraight<TNode_Track>("Track", "Rail");
        auto* runner = Add<TestObject>("TestObject", "Runner");
        auto* unnamed = Add<TestObject>("TestObject", "");  // as nodes saved without a name load
        auto* g = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
        g->Attach(runner);
        CopyText(g->TrackName, "Rail");
        CopyText(g->TrigerName, trigger);
        runner->gfx.push_back(g);
        g_Scene.Play();
        unnamed->Activate(false);
        // Each update passes the end of the rail, so the modifier gets several chances to activate
        // something it should not.
        for (int lap = 0; lap < 3; ++lap) g_Scene.Update(1.6f);  // 32 units a frame round a 30 unit rail
        EXPECT_FALSE(unnamed->IsActive()) << "TrigerName \"" << trigger << "\"";
        g_Scene.Stop();
        // The second pass adds a rail and a runner with the same names, so the first pair must be
        // gone before the name lookup runs again.
        g_Scene.ClearScene();
    }
}

// Angles are in degrees. The unit +X vector is the forward direction: a pitch of 90 turns it to
// +Y, a yaw of 90 to +Z and a yaw of 180 to -X. The tolerance is needed because the sine and
// cosine of these angles are not exact in float.
TEST_F(TrackNodes, TrackOrientationFollowsPitchYawAndRotate) {
    struct Case {
        float pitch, yaw;
        Vec3 dir;
    } cases[] = {{0, 0, {1, 0, 0}}, {0, 90, {0, 0, 1}}, {90, 0, {0, 1, 0}}, {0, 180, {-1, 0, 0}}};
    for (const Case& c : cases) {
        Vec3 d = Vec3TransformNormal({1, 0, 0}, TrackOrientation(c.pitch, c.yaw));
        EXPECT_NEAR(d.x, c.dir.x, 1e-5f);
        EXPECT_NEAR(d.y, c.dir.y, 1e-5f);
        EXPECT_NEAR(d.z, c.dir.z, 1e-5f);
    }
}

TEST_F(TrackNodes, ModifierWithoutItsTrackLeavesTheOwnerAlone) {
    auto* runner = Add<TestObject>("TestObject", "Runner");
    auto* g = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    g->Attach(runner);
    CopyText(g->TrackName, "Missing");
    runner->gfx.push_back(g);
    runner->SetPosition(1, 2, 3);
    g_Scene.Play();
    g_Scene.Update(1.0f);
    // With no track of that name in the scene the modifier never starts, and the owner keeps the
    // position it was given.
    EXPECT_FALSE(g->running);
    EXPECT_EQ(runner->position.y, 2.0f);
}

// With a single track there is nothing else to choose, so the controller has to start the same one
// again. The fourth update would reach 32 on a 30 unit path; the camera is then expected at
// exactly 0, so the 2 units of overshoot are dropped and not carried into the next run.
TEST_F(TrackNodes, ControllerReplaysASingleCameraTrack) {
    AddStraight<TNode_CameraTrack>("CameraTrack", "Fly");
    auto* ctl = Add<TNode_SaverController>("SaverController", "Director", true);
    g_Scene.Play();
    std::vector<float> xs;
    for (int i = 0; i < 8; ++i) {
        g_Scene.Update(0.4f);  // 8 units per frame on a 30 unit path
        xs.push_back(g_Camera.xc);
    }
    // 8, 16, 24, then back to the start of the same track.
    EXPECT_NEAR(xs[0], 8.0f, 0.05f);
    EXPECT_NEAR(xs[2], 24.0f, 0.05f);
    EXPECT_NEAR(xs[3], 0.0f, 1e-3f);
    EXPECT_NEAR(xs[4], 8.0f, 0.05f);
    EXPECT_EQ(ctl->current, 0);
    // The factor 0.017453292 turns degrees into radians. The entry is the cotangent of half the
    // field of view, so 45 degrees gives about 2.414.
    EXPECT_NEAR(ctl->projection.m[0][0], 1.0f / std::tan(45.0f * 0.017453292f / 2), 1e-5f);
    EXPECT_EQ(ctl->projection.m[3][3], 1.0f);
    g_Scene.Stop();
    // The argument is again a half angle in radians, 20.25 degrees, so after Stop the projection
    // has a field of 40.5 degrees and no longer the 45 seen during play.
    EXPECT_NEAR(ctl->projection.m[0][0], 1.0f / std::tan(0.35342917f), 1e-5f);
}

// Within one shuffled order no track comes twice; the risky place is the seam, where the last
// track of one order could also open the next. The test plays many orders in a row and looks for
// two equal neighbours.
TEST_F(TrackNodes, ControllerNeverRepeatsATrackAcrossNewOrders) {
    for (int i = 0; i < 3; ++i)
        AddStraight<TNode_CameraTrack>("CameraTrack", ("Fly" + std::to_string(i)).c_str(), i * 100.0f);
    Add<TNode_SaverController>("SaverController", "Director", true);
    // Seeded before Play so that the shuffles drawn from rand come out the same in each run.
    std::srand(7);
    g_Scene.Play();
    std::vector<int> played;
    float last = -1;
    for (int i = 0; i < 600; ++i) {
        g_Scene.Update(0.4f);
        // Tracks lie 100 apart along x; a jump back is a track starting over.
        int track = static_cast<int>(std::floor(g_Camera.xc / 100.0f));
        bool restarted = g_Camera.xc < last - 1;
        // A change of track shows as a new index, for example from 24 to 100. A repeated track
        // keeps its index but falls from 24 to 0, which is below last - 1, so it is recorded a
        // second time and the comparison at the end finds it.
        if (played.empty() || track != played.back() || restarted) played.push_back(track);
        last = g_Camera.xc;
    }
    // A track lasts four updates, at 0, 8, 16 and 24 from its start, so 600 updates give about 150
    // entries. The bound makes sure the loop below really has many seams to check.
    ASSERT_GT(played.size(), 50u);
    for (size_t i = 1; i < played.size(); ++i) EXPECT_NE(played[i], played[i - 1]) << "at " << i;
}

TEST_F(TrackNodes, ControllerIdleWithoutCameraTracks) {
    auto* ctl = Add<TNode_SaverController>("SaverController", "Director", true);
    g_Camera = {1, 2, 3, 4, 5};
    g_Scene.Play();
    g_Scene.Update(1.0f);
    // A current of -1 means that no track is playing, and in that state Update must leave the
    // camera as it was set above.
    EXPECT_EQ(ctl->current, -1);
    EXPECT_EQ(g_Camera.xc, 1.0f);
}

TEST_F(TrackNodes, ControllerMovesOnFromATrackTooShortToTravel) {
    // Fewer than four points make no segment: such a track is over at once.
    for (uint16_t points : {1, 2, 3}) {
        auto* still = Add<TNode_CameraTrack>("CameraTrack", "Still");
        still->path.pointCount = points;
        for (int i = 0; i < points; ++i) {
            still->path.points[i] = {};
            still->path.points[i].x = 500.0f + i;
        }
        still->RebuildPath();
        auto* fly = AddStraight<TNode_CameraTrack>("CameraTrack", "Fly");
        auto* ctl = Add<TNode_SaverController>("SaverController", "Director", true);
        g_Scene.Play();
        // Whatever order the shuffle chose, the short track plays first.
        ctl->playlist = {still, fly};
        // The playlist was replaced by hand, so the index, the track's motion and the controller's
        // distance and segment are all put back to a fresh start; otherwise they would still
        // describe the track that Play picked.
        ctl->current = 0;
        still->ResetMotion(0);
        ctl->distance = 0;
        ctl->segment = 0;
        std::vector<float> xs;
        for (int i = 0; i < 3; ++i) {
            g_Scene.Update(0.1f);
            xs.push_back(g_Camera.xc);
        }
        // The short track lies at 500 and beyond, the other between 0 and 30. A first value below
        // 30 therefore shows that the controller left the short track within a single update.
        EXPECT_LT(xs[0], 30.0f) << points << " points";
        EXPECT_GT(xs[2], xs[1]) << points << " points";  // flying along the other track
        g_Scene.Stop();
        g_Scene.ClearScene();
    }
}

TEST_F(TrackNodes, ControllerGoesIdleWhenItsTracksAreGone) {
    auto* fly = AddStraight<TNode_CameraTrack>("CameraTrack", "Fly");
    auto* ctl = Add<TNode_SaverController>("SaverController", "Director", true);
    g_Scene.Play();
    g_Scene.Update(0.4f);
    EXPECT_NEAR(g_Camera.xc, 8.0f, 0.05f);
    // The track leaves the scene's index while it plays: the next order is empty.
    RemoveFromTypeIndex(fly, "CameraTrack");
    // The running order still holds the track, so the flight goes on to 16 and 24. Only the next
    // update, at 32, ends it and makes the controller build a new order from the index.
    g_Scene.Update(0.4f);
    g_Scene.Update(0.4f);
    g_Scene.Update(0.4f);  // past the end: a new order is built
    EXPECT_EQ(ctl->current, -1);
    const float x = g_Camera.xc;
    g_Scene.Update(0.4f);
    EXPECT_EQ(g_Camera.xc, x);
    AddToTypeIndex(fly, "CameraTrack");
}

TEST_F(TrackNodes, CameraTrackAutoTangents) {
    auto* t = Add<TNode_CameraTrack>("CameraTrack", "Fly");
    t->path.pointCount = 4;
    t->path.points[0] = {};
    t->path.points[3] = {};
    t->path.points[3].x = 30;
    t->path.points[0].autoGenTangent = true;
    t->path.points[3].autoGenTangent = true;
    t->RebuildPath();
    // One segment: handles a third of the way in from each key, then the
    // open-path rule moves the first handle to 0.85 of the way to point 2.
    // The last handle follows the same rule towards the moved first handle.
    const float first = 0.85f * (30 - 9.9f);
    // Worked through: a third is taken as 0.33, so the second handle starts at 30 - 9.9 = 20.1 and
    // the first moves to 0.85 * 20.1 = 17.085. The last one then lands at 30 - 0.85 * 12.915,
    // about 19.02.
    EXPECT_NEAR(t->path.points[1].x, first, 1e-4f);
    EXPECT_NEAR(t->path.points[2].x, 30 + 0.85f * (first - 30), 1e-4f);
    // The moved handles stay on the line and in rising order, so the curve never doubles back and
    // its length is still 30.
    EXPECT_NEAR(t->path.segmentLength[0], 30.0f, 1e-2f);
}

// Most numbers used here, such as 4.5, 2.5 and 0.25, are exact in binary, which lets the loaded
// values be compared for equality. Array entries are set at higher indices to show that more than
// the first one is stored.
TEST_F(TrackNodes, SceneFileKeepsEveryPropertyOfTheseTypes) {
    TempDir dir;
    auto* track = AddStraight<TNode_Track>("Track", "Rail");
    track->path.loped = true;
    track->path.points[3].Speed = 4.5f;
    track->SetPosition(1, 2, 3);
    auto* cam = Add<TNode_CameraTrack>("CameraTrack", "Fly");
    cam->FOV = 60;
    cam->path.pointCount = 4;
    // Assigning a whole point resets its other members, so the flags and targets below must be set
    // after this loop. Using i, i * i and -i makes swapped axes visible: point 2 is (2, 4, -2).
    for (int i = 0; i < 4; ++i) cam->path.points[i] = {float(i), float(i * i), -float(i)};
    cam->path.points[0].UseTPoint = true;
    cam->path.points[0].tx = 7;
    cam->path.points[0].tz = -7;
    cam->path.points[0].FreezeTime = 1.5f;
    cam->path.points[3].RotSpeed = 3;
    cam->RebuildPath();
    auto* trig = Add<TNode_Triger>("Triger", "T");
    trig->timeToSend = 2.5f;
    CommandRecord r;
    CopyText(r.target, "Rail");
    CopyText(r.command, "Hide");
    CopyText(r.params[4], "five");
    trig->commands.push_back(r);
    // A blank record must survive as an entry of its own, which is why two commands are expected
    // after loading.
    trig->commands.push_back(CommandRecord{});
    auto* dual = Add<TNode_DualTriger>("DualTriger", "D");
    // The ampersand and angle brackets have to be escaped in the XML and turned back on loading.
    CopyText(dual->cmd2P[3], "p4 & <more>");
    dual->delay2 = 0.25f;
    dual->sendBoth = false;
    dual->targets.push_back({'A', 0});
    dual->targets.push_back({'B', 0});
    auto* runner = Add<TestObject>("TestObject", "Runner");
    auto* g = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    g->Attach(runner);
    CopyText(g->TrackName, "Rail");
    CopyText(g->TrigerName, "T");
    g->Rotate = 90;
    runner->gfx.push_back(g);
    Add<TNode_SaverController>("SaverController", "Director", true);

    std::string path = dir.File("scene.xml");
    g_Scene.SaveScene(path.c_str());
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    // Nodes come back in the order they were added, and the unchecked casts below rely on that
    // order as well as on the count.
    ASSERT_EQ(loaded.objects.size(), 5u);
    ASSERT_EQ(loaded.controllers.size(), 1u);

    auto* t2 = static_cast<TNode_Track*>(loaded.objects[0]);
    EXPECT_TRUE(t2->path.loped);
    EXPECT_EQ(t2->path.pointCount, 4);
    EXPECT_EQ(t2->path.points[3].Speed, 4.5f);
    EXPECT_EQ(t2->position.y, 2.0f);
    auto* c2 = static_cast<TNode_CameraTrack*>(loaded.objects[1]);
    EXPECT_EQ(c2->FOV, 60.0f);
    EXPECT_TRUE(c2->path.points[0].UseTPoint);
    EXPECT_EQ(c2->path.points[0].tz, -7.0f);
    EXPECT_EQ(c2->path.points[0].FreezeTime, 1.5f);
    EXPECT_EQ(c2->path.points[3].RotSpeed, 3.0f);
    EXPECT_EQ(c2->path.points[2].y, 4.0f);
    auto* tr2 = static_cast<TNode_Triger*>(loaded.objects[2]);
    EXPECT_EQ(tr2->timeToSend, 2.5f);
    ASSERT_EQ(tr2->commands.size(), 2u);
    EXPECT_STREQ(tr2->commands[0].target, "Rail");
    EXPECT_STREQ(tr2->commands[0].command, "Hide");
    EXPECT_STREQ(tr2->commands[0].params[4], "five");
    auto* d2 = static_cast<TNode_DualTriger*>(loaded.objects[3]);
    EXPECT_STREQ(d2->cmd2P[3], "p4 & <more>");
    EXPECT_EQ(d2->delay2, 0.25f);
    EXPECT_FALSE(d2->sendBoth);
    ASSERT_EQ(d2->targets.size(), 2u);
    EXPECT_STREQ(d2->targets[1].data(), "B");
    ASSERT_EQ(loaded.objects[4]->gfx.size(), 1u);
    auto* g2 = static_cast<TNode_GFX_Track*>(loaded.objects[4]->gfx[0]);
    EXPECT_STREQ(g2->TrackName, "Rail");
    EXPECT_STREQ(g2->TrigerName, "T");
    EXPECT_EQ(g2->Rotate, 90.0f);
    EXPECT_STREQ(loaded.controllers[0]->GetName(), "Director");
}

TEST_F(TrackNodes, LopedIsOnlyTheIntegerOne) {
    TempDir dir;
    WriteWholeFile(dir.File("s.xml"),
                   "<Scene><SceneObjects>"
                   "<Node><Type val=\"Track\"/><Properties><Loped val=\"2\"/></Properties></Node>"
                   "<Node><Type val=\"Track\"/><Properties><Loped val=\"1\"/></Properties></Node>"
                   "</SceneObjects></Scene>");
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(dir.File("s.xml").c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 2u);
    // The flag is not a plain nonzero test: 2 loads as false and only 1 as true.
    EXPECT_FALSE(static_cast<TNode_Track*>(loaded.objects[0])->path.loped);
    EXPECT_TRUE(static_cast<TNode_Track*>(loaded.objects[1])->path.loped);
}

// Pins both the order and the spelling of the built-in names. Scene files refer to types by these
// strings, so even an odd spelling has to stay as it is.
TEST_F(TrackNodes, BuiltInTypesRegisterInTableOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < GetNodeDescCount(); ++i) names.push_back(GetNodeDesc(i)->GetTypeName());
    const std::vector<std::string> order = {"BillBoards",
                                            "Fade",
                                            "Model",
                                            "SaverController",
                                            "AmbientLight",
                                            "DirectionLight",
                                            "PointLight",
                                            "SkyBox",
                                            "Sun",
                                            "ParticaleBoxEmmiter",
                                            "ParticaleEmmiter",
                                            "ParticaleModelBoxEmmiter",
                                            "ParticaleModelEmmiter",
                                            "Terrain",
                                            "FlatOcean",
                                            "Ocean",
                                            "Track",
                                            "CameraTrack",
                                            "DualTriger",
                                            "Triger",
                                            "Music",
                                            "Sound"};
    // The fixture registers its test types after the built-in ones, so the table may be longer and
    // only its leading part is compared.
    ASSERT_GE(names.size(), order.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + order.size()), order);
    EXPECT_STREQ(GetGFXDesc(0)->GetTypeName(), "Attach");
    EXPECT_STREQ(GetGFXDesc(1)->GetTypeName(), "DynamicLghting");
    EXPECT_STREQ(GetGFXDesc(2)->GetTypeName(), "PtL Flare");
    EXPECT_STREQ(GetGFXDesc(3)->GetTypeName(), "GlobalShadow");
    EXPECT_STREQ(GetGFXDesc(4)->GetTypeName(), "Decals");
    EXPECT_STREQ(GetGFXDesc(5)->GetTypeName(), "Grass");
    EXPECT_STREQ(GetGFXDesc(6)->GetTypeName(), "Reflection");
    // Node types and modifiers are looked up in separate tables, so "Track" can be the name of one
    // in each.
    EXPECT_STREQ(GetGFXDesc(7)->GetTypeName(), "Track");
    EXPECT_TRUE(IsGFXCompatible("Sound", "Track"));
    EXPECT_FALSE(IsGFXCompatible("Triger", "Track"));
}
