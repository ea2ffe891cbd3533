/*
 * Runs a scene's nodes and checks the order in which they are updated, started, stopped, drawn and
 * released. The test types write an entry such as "update:O" into a shared log on each call, and
 * the tests compare that log with the expected one, so it is emptied before each test and between
 * the steps of some. The last two tests also set up the render device's camera, because RenderPass
 * leaves out nodes that lie outside its view.
 */
#include <gtest/gtest.h>

#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "scene/TScene.h"
#include "testtypes/TestTypes.h"
#include "scene/TypeTables.h"

namespace {
class SceneManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestTypes(); }
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override { scene.ClearScene(); }

    // The scene holds the node afterwards. The returned pointer is good until ClearScene, and the
    // caller must not destroy it.
    TNode* AddObject(const char* name) {
        TNode* n = CreateNode("TestObject");
        n->SetName(name);
        scene.objects.push_back(n);
        return n;
    }
    TNode* AddController(const char* name) {
        TNode* n = CreateNode("TestController");
        n->SetName(name);
        scene.controllers.push_back(n);
        return n;
    }
    void AddGFX(TNode* n) {
        TNode_GFX* g = CreateGFX("TestGFX");
        g->Attach(n);
        n->gfx.push_back(g);
    }
    // Looks for an exact entry anywhere in the log, so it says nothing about order or repeats.
    // Tests that care about those compare the whole list.
    static bool Has(const std::string& e) {
        for (const auto& x : TestEvents())
            if (x == e) return true;
        return false;
    }

    TScene scene;
};
}  // namespace

TEST_F(SceneManager, UpdateRunsControllersFirstAndModifiersAfterTheirNode) {
    TNode* o = AddObject("O");
    AddGFX(o);
    AddController("C");
    o->Show(false);  // hidden nodes are still updated
    scene.Update(0.016f);
    // C was added last and still comes first: controllers go before objects whatever the order of
    // adding.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"update:C", "update:O", "gfxupdate:O"}));
}

TEST_F(SceneManager, PlayStartsWithStartupFlagsAndStopRestores) {
    TNode* o = AddObject("O");
    AddGFX(o);
    o->showOnStartUp = false;
    o->activeOnStartUp = true;
    TNode* c = AddController("C");
    c->activeOnStartUp = false;
    // Play remembers this camera. The 99 set during play must be gone after Stop, with x back at
    // 1.
    g_Camera = {1, 2, 3, 40, 5};

    scene.Play();
    EXPECT_TRUE(scene.playing);
    EXPECT_FALSE(o->IsShown());
    EXPECT_TRUE(o->IsActive());
    EXPECT_FALSE(c->IsActive());
    EXPECT_TRUE(Has("start:O") && Has("gfxstart:O"));

    g_Camera.xc = 99;
    scene.Stop();
    EXPECT_FALSE(scene.playing);
    EXPECT_TRUE(o->IsShown());
    EXPECT_FALSE(o->IsActive());
    EXPECT_TRUE(Has("stop:O") && Has("gfxstop:O"));
    EXPECT_EQ(g_Camera.xc, 1.0f);
    EXPECT_EQ(g_Camera.alpha, 40.0f);
}

TEST_F(SceneManager, RenderPassFollowsLayersAndVisibility) {
    TNode* a = AddObject("A");
    AddGFX(a);
    TNode* b = AddObject("B");
    AddGFX(b);
    AddController("C");  // layer -1, not visible while playing
    b->Show(false);

    scene.RenderPass(false);
    // Layer -1 (controller), layer 5 (objects), layer 10 (modifiers); the
    // hidden node and its modifier are skipped.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"render:C", "render:A", "gfxrender:A"}));

    TestEvents().clear();
    // Unlike Show(false), which removed B and its modifier above, this flag stops only the node's
    // own drawing: the modifier is still drawn. It counts while playing too.
    a->hiddenInEditor = true;
    scene.playing = true;
    scene.RenderPass(false);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"gfxrender:A"}));
    scene.playing = false;

    TestEvents().clear();
    a->hiddenInEditor = false;
    // Draws one node directly, without a pass over the layers. With true its modifiers follow, so
    // the two calls leave three entries.
    RenderNodeOnly(a, false);
    RenderNodeOnly(a, true);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"render:A", "render:A", "gfxrender:A"}));
}

TEST_F(SceneManager, FindNodePrefersObjectsAndCounts) {
    TNode* o = AddObject("Same");
    AddGFX(o);
    AddGFX(o);
    TNode* c = AddController("Same");
    AddGFX(c);  // incompatible in files, but the manager does not check
    EXPECT_EQ(scene.FindNode("Same"), o);
    EXPECT_EQ(scene.FindNode("same"), nullptr);
    EXPECT_EQ(scene.FindNode("Missing"), nullptr);
    // Modifiers count as well: two nodes, two modifiers on the object and one on the controller
    // make 5.
    EXPECT_EQ(scene.CountNodes(), 5);
}

TEST_F(SceneManager, StopTouchesOnlyWhatIsThere) {
    TNode* c = AddController("C");
    c->Show(false);
    c->Activate(true);
    // Play was not called, so there is no earlier state to go back to. Stop itself sets nodes to
    // shown and inactive, which is also why the object in the play test ends that way.
    scene.Stop();
    EXPECT_TRUE(c->IsShown());
    EXPECT_FALSE(c->IsActive());
}

TEST_F(SceneManager, ClearSceneReleasesModifiersThenNodes) {
    TNode* o = AddObject("O");
    AddGFX(o);
    AddController("C");
    scene.ClearScene();
    // A modifier's entry carries the name of its owner, so the owner has to be alive until its
    // modifiers are released.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"release:C", "gfxrelease:O", "release:O"}));
    EXPECT_TRUE(scene.objects.empty());
    EXPECT_TRUE(scene.controllers.empty());
    EXPECT_EQ(scene.CountNodes(), 0);
}

namespace {
// The device's camera at the origin looking along +z, 90 degrees wide and
// high, depth from 1 to 100: at distance d it sees -d..d across.
struct DeviceCamera {
    // Members are initialised before the constructor body runs, so these hold the device's
    // matrices from before the change.
    Matrix view = g_Device.GetView(), projection = g_Device.GetProjection();
    DeviceCamera() {
        g_Device.SetView(MatrixLookAtLH({0, 0, 0}, {0, 0, 1}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(90 * kDegToRad, 1, 1, 100));
    }
    // Puts the old matrices back when the object leaves its scope, also after an ASSERT, so that
    // later tests do not inherit this camera.
    ~DeviceCamera() {
        g_Device.SetView(view);
        g_Device.SetProjection(projection);
    }
};
}  // namespace

TEST_F(SceneManager, RenderPassSkipsNodesTheCameraCannotSee) {
    DeviceCamera camera;
    struct Case {
        const char* name;
        bool hasBounds;
        Vec3 lo, hi;
        bool drawn;
    };
    // At a depth of 9 to 11 the view reaches 9 to 11 to each side. A box from x -12 to -8 is
    // partly inside and is drawn, while one ending at -12 is outside even at depth 11. Crossing
    // the far plane at 100 is enough to be drawn. The last case has the box of "left of view" but
    // does not declare it, and a node without bounds is not left out.
    const Case cases[] = {
        {"ahead", true, {-1, -1, 9}, {1, 1, 11}, true},
        {"across the left edge", true, {-12, -1, 9}, {-8, 1, 11}, true},
        {"round the camera", true, {-1, -1, -1}, {1, 1, 2}, true},
        {"past the far plane", true, {-1, -1, 99}, {1, 1, 120}, true},
        {"left of view", true, {-30, -1, 9}, {-12, 1, 11}, false},
        {"above view", true, {-1, 12, 9}, {1, 14, 11}, false},
        {"behind", true, {-1, -1, -11}, {1, 1, -9}, false},
        {"beyond the far plane", true, {-1, -1, 101}, {1, 1, 120}, false},
        {"without bounds", false, {-30, -1, 9}, {-12, 1, 11}, true},
    };
    for (const Case& c : cases) {
        auto* o = static_cast<TestObject*>(AddObject(c.name));
        o->hasBounds = c.hasBounds;
        o->boundsMin = c.lo;
        o->boundsMax = c.hi;
    }
    // The view check must give the same result in the editor and in play, so the same nodes are
    // drawn in both states.
    for (bool playing : {false, true}) {
        TestEvents().clear();
        scene.playing = playing;
        scene.RenderPass(false);
        for (const Case& c : cases)
            EXPECT_EQ(Has(std::string("render:") + c.name), c.drawn) << c.name << (playing ? " playing" : " editing");
    }
    scene.playing = false;
}

TEST_F(SceneManager, ModifiersGoWithTheirOwnerOutOfViewOnlyWhenTheyDrawWithinIt) {
    DeviceCamera camera;
    auto* away = static_cast<TestObject*>(AddObject("Away"));
    away->hasBounds = true;
    away->boundsMin = {-1, -1, -20};
    away->boundsMax = {1, 1, -10};
    auto* near = static_cast<TestObject*>(AddObject("Near"));
    near->hasBounds = true;
    near->boundsMin = {-1, -1, 10};
    near->boundsMax = {1, 1, 12};
    // Each owner gets two modifiers: one that may draw anywhere, then one that stays within its
    // owner.
    for (TNode* owner : {static_cast<TNode*>(away), static_cast<TNode*>(near)})
        for (bool within : {false, true}) {
            auto* g = static_cast<TestGFX*>(CreateGFX("TestGFX"));
            g->Attach(owner);
            g->withinOwner = within;
            owner->gfx.push_back(g);
        }
    scene.RenderPass(false);
    // The away node's own modifier that draws elsewhere (a flare, a
    // reflection) still draws; the near node's both do.
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"render:Near", "gfxrender:Away", "gfxrender:Near", "gfxrender:Near"}));
}
