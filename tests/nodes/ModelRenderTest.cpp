// Models and paths drawn for real: opacity, a scene played through its
// camera track with a model walking a track, and the editor's path picture.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/TCamera.h"
#include "engine/TFrustum.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_CameraTrack.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "nodes/TNode_Model.h"
#include "nodes/tracks/TNode_Track.h"
#include "platform/GfxSystem.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// Drawing fixture shared by the tests here: it writes the figure and box files, then lets tests
// fill the global scene and draw through the global device. Both outlive a single test, so
// TearDown has to undo what a test left in them.
class ModelRender : public GlobalGfx {
protected:
    void SetUp() override {
        // CreateNode and CreateGFX look types up by name, so the types are registered before a
        // test can ask for one.
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Meshes");
        WriteFigureFiles("Data/Meshes/", "\\Data\\Meshes\\");
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the nodes go while the graphics fixture is still
        // up. The playing flag is global too, and left at true it would hide the editor's path
        // picture in a later test.
        g_Scene.ClearScene();
        g_Scene.playing = false;
        GlobalGfx::TearDown();
    }
    // The cast is unchecked, so T has to be the class registered under the type name. The scene's
    // list holds the node from here on, and ClearScene in TearDown empties that list; a test must
    // not delete the result.
    template <class T>
    static T* Add(const char* type, const char* name, bool controller = false) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        (controller ? g_Scene.controllers : g_Scene.objects).push_back(n);
        return static_cast<T*>(n);
    }
    // Eye 8 units in front of the origin, 45 degrees high, 4:3. At the origin's depth half the
    // height is 8 x tan(22.5) = 3.31, and half the width 3.31 x 4/3 = 4.42.
    static void LookAtOrigin() {
        g_Device.SetView(MatrixLookAtLH({0, 0, -8}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100));
    }
};
}  // namespace

TEST_F(ModelRender, OpacityDecidesWhetherAndHowAModelIsDrawn) {
    LookAtOrigin();
    auto* m = Add<TNode_Model>("Model", "Box");
    m->LoadMesh("box.emd", TNode_Model::kMeshFolder);
    m->scale = {2, 2, 2};
    m->Update(0);
    // Leaves its alpha in the model, clears, draws the model alone and adds up the three channels
    // of the centre pixel, giving 0 to 765. Clearing first matters, since a half-opaque box would
    // otherwise blend with the previous picture.
    auto brightness = [&](float alpha) {
        m->Alpha = alpha;
        Clear();
        m->Render();
        const uint32_t p = PixelAt(Pixels(), {0, 0, 0});
        return RedOf(p) + GreenOf(p) + BlueOf(p);
    };
    const int opaque = brightness(1), half = brightness(0.5f), faint = brightness(0.04f);
    EXPECT_GT(opaque, 200);
    // Wide limits, because the exact blend depends on the shading: an opaque sum of 600 would
    // accept anything from 121 to 479 at half opacity.
    EXPECT_LT(half, opaque * 8 / 10);
    EXPECT_GT(half, opaque * 2 / 10);
    EXPECT_EQ(faint, 0);

    // The tint reaches the effect; a missing effect falls back to "Single".
    m->Alpha = 1;
    // With red and blue at zero and G left alone, a correct tint can leave only green in the
    // pixel.
    m->R = 0;
    m->B = 0;
    CopyText(m->Techique, "NoSuchEffect");
    Clear();
    m->Render();
    const uint32_t green = PixelAt(Pixels(), {0, 0, 0});
    EXPECT_GT(GreenOf(green), 60);
    EXPECT_EQ(RedOf(green) + BlueOf(green), 0);
}

TEST_F(ModelRender, ModelsOutOfViewAreSkippedAndThoseAtTheEdgeStillDrawn) {
    // The view reaches 4.4 to each side at the origin's depth.
    LookAtOrigin();
    // Scale 1.6 makes the box reach 0.8 to each side. At x = 4.6 it spans 3.8 to 5.4 and so
    // straddles the view's side at 4.4; at x = 12 it starts at 11.2, well outside. Update(0)
    // places the mesh without letting time pass.
    auto box = [](const char* name, float x) {
        auto* m = Add<TNode_Model>("Model", name);
        m->LoadMesh("box.emd", TNode_Model::kMeshFolder);
        m->scale = {1.6f, 1.6f, 1.6f};
        m->position = {x, 0, 0};
        m->Update(0);
        return m;
    };
    TNode_Model* centre = box("Centre", 0);
    TNode_Model* left = box("Left edge", -4.6f);
    TNode_Model* right = box("Right edge, lit", 4.6f);
    // One edge box carries a lighting modifier, so a lit model is held to the same culling result
    // as a plain one. The modifier needs both its owner and a place in the owner's list.
    TNode_GFX* lit = CreateGFX(TNode_GFX_PerPixelLighting::kTypeName);
    lit->Attach(right);
    right->gfx.push_back(lit);
    TNode_Model* away = box("Away", 12);
    auto* walker = Add<TNode_Model>("Model", "Walker");
    walker->LoadMesh("figure.emd", TNode_Model::kMeshFolder);
    CopyText(walker->AnimGraphName, "figure.eap");
    walker->LoadAnimGraph();
    walker->Update(0);

    // Each box is where its mesh is drawn; a posed figure tells none.
    const TFrustum view(g_Device.GetView() * g_Device.GetProjection());
    // Pairs a model with the side the frustum should report, so the three possible answers are all
    // met by the four boxes.
    struct Expect {
        TNode_Model* model;
        TFrustum::Side side;
    };
    for (const Expect& e : {Expect{centre, TFrustum::Side::Inside}, Expect{left, TFrustum::Side::Partly},
                            Expect{right, TFrustum::Side::Partly}, Expect{away, TFrustum::Side::Outside}}) {
        TBox b;
        ASSERT_TRUE(e.model->WorldBounds(b.min, b.max)) << e.model->GetName();
        EXPECT_NEAR(b.min.x, e.model->position.x - 0.8f, 1e-3f) << e.model->GetName();
        EXPECT_NEAR(b.max.y, 0.8f, 1e-3f) << e.model->GetName();
        EXPECT_EQ(view.Classify(b), e.side) << e.model->GetName();
    }
    TBox none;
    EXPECT_FALSE(walker->WorldBounds(none.min, none.max));

    // The boxes only partly in view still reach the picture's sides.
    Clear();
    g_Scene.RenderPass(false);
    const std::vector<uint32_t> px = Pixels();
    EXPECT_TRUE(Covered(PixelAt(px, {0, 0, 0})));
    // Pixels run row by row, so this is column 1 of the middle row, and the next check is the
    // column just inside the right side. The box's near face is at depth 7.2, where the view
    // reaches 3.98; its inner edge at 3.8 is therefore in the picture.
    EXPECT_TRUE(Covered(px[size_t(kHeight / 2) * kWidth + 1])) << "left box";
    EXPECT_TRUE(Covered(px[size_t(kHeight / 2) * kWidth + kWidth - 2])) << "right box";
}

TEST_F(ModelRender, ModelsSharingAnEffectEachDrawInTheirOwnTintFrameAfterFrame) {
    LookAtOrigin();
    auto* left = Add<TNode_Model>("Model", "Left");
    auto* right = Add<TNode_Model>("Model", "Right");
    for (TNode_Model* m : {left, right}) {
        m->LoadMesh("box.emd", TNode_Model::kMeshFolder);
        m->scale = {1.5f, 1.5f, 1.5f};
    }
    // At scale 1.5 the boxes span -2.25 to -0.75 and 0.75 to 2.25. They do not overlap, so the
    // pixel at a box's centre shows that box's tint alone.
    left->SetPosition(-1.5f, 0, 0);
    right->SetPosition(1.5f, 0, 0);
    struct Frame {
        const char* what;
        float left[3], right[3];
        const char* rightEffect;
    };
    // Consecutive rows differ in one respect at a time, or not at all, so a tint or effect kept
    // over from the other model or the previous frame shows up as a wrong channel in the row that
    // follows.
    const Frame frames[] = {
        {"red and blue", {1, 0, 0}, {0, 0, 1}, "Single"},
        {"the same again", {1, 0, 0}, {0, 0, 1}, "Single"},
        {"only the left changes", {0, 1, 0}, {0, 0, 1}, "Single"},
        {"the right one's effect is renamed to one that is missing", {0, 1, 0}, {1, 0, 0}, "Missing"},
        {"and back", {0, 1, 0}, {0, 0, 1}, "Single"},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        left->R = f.left[0], left->G = f.left[1], left->B = f.left[2];
        right->R = f.right[0], right->G = f.right[1], right->B = f.right[2];
        CopyText(right->Techique, f.rightEffect);
        Clear();
        // Both boxes are drawn before any pixel is read, so the left one is judged after the right
        // one has set its own tint on the same effect.
        for (TNode_Model* m : {left, right}) {
            m->Update(0);
            m->Render();
        }
        const std::vector<uint32_t> px = Pixels();
        for (const auto& [node, tint] : {std::pair{left, f.left}, std::pair{right, f.right}}) {
            const uint32_t p = PixelAt(px, node->position);
            // Lit or not, the colour comes only through the tint's channels.
            EXPECT_EQ(RedOf(p) > 20, tint[0] > 0) << node->GetName() << std::hex << " " << p;
            EXPECT_EQ(GreenOf(p) > 20, tint[1] > 0) << node->GetName() << std::hex << " " << p;
            EXPECT_EQ(BlueOf(p) > 20, tint[2] > 0) << node->GetName() << std::hex << " " << p;
        }
    }
}

namespace {
// The display's own adapter, but with the given pixel-shader version.
TAdapterDesc AdapterWithPixelShader(uint32_t version) {
    TAdapterDesc d;
    // Without a graphics system the description is returned as default constructed, with no modes
    // in it.
    auto system = GfxSystem::Create();
    if (!system) return d;
    system->GetAdapterIdentifier(0, &d.identifier);
    system->GetAdapterDisplayMode(0, &d.desktop);
    system->GetDeviceCaps(0, &d.caps);
    for (D3DFORMAT f : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (uint32_t i = 0; i < system->GetAdapterModeCount(0, f); ++i) {
            GfxDisplayMode m;
            if (system->EnumAdapterModes(0, f, i, &m) == D3D_OK) d.modes.push_back(m);
        }
    // Has to follow GetDeviceCaps, which fills the whole caps structure and would overwrite the
    // version.
    d.caps.PixelShaderVersion = version;
    return d;
}

// The centre pixel of a lit box drawn with each effect, on a device whose
// adapter offers the given pixel-shader version.
class ModelEffectFallback : public ModelRender, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        // The list is replaced before the base SetUp brings up the graphics, so the device is
        // chosen from the altered adapter. TearDown goes the other way round and empties the list
        // last.
        g_Device.SetAdapterListForTest({AdapterWithPixelShader(GetParam())});
        ModelRender::SetUp();
    }
    void TearDown() override {
        ModelRender::TearDown();
        g_Device.SetAdapterListForTest({});
    }
    // Adds a new model per call, and the earlier ones stay in the scene at the same place. Calling
    // Render on the new model instead of drawing the scene keeps them out of the picture.
    uint32_t Drawn(const char* effect) {
        LookAtOrigin();
        auto* m = Add<TNode_Model>("Model", effect);
        m->LoadMesh("box.emd", TNode_Model::kMeshFolder);
        m->scale = {2, 2, 2};
        m->Update(0);
        m->R = m->G = m->B = 0.5f;  // lit or not, short of white
        CopyText(m->Techique, effect);
        Clear();
        m->Render();
        return PixelAt(Pixels(), {0, 0, 0});
    }
};
}  // namespace

TEST_P(ModelEffectFallback, EffectNeedsPixelShadersTwoOrItFallsBackToSingle) {
    // The lighting effect drawn without its modifier has no light at all, so
    // it looks nothing like "Single" unless the model fell back to "Single".
    const uint32_t single = Drawn("Single"), lit = Drawn("DynamicLighting");
    ASSERT_TRUE(Covered(single));
    // Version 2.0 itself counts as sufficient: 0x200 and 0x300 must show a different pixel, 0x104
    // the very same one as "Single".
    if (GetParam() >= 0x200) {
        EXPECT_NE(lit, single);
    } else {
        EXPECT_EQ(lit, single) << std::hex << lit << " " << single;
    }
}

// One version above the limit, the limit itself and one below it.
INSTANTIATE_TEST_SUITE_P(PixelShaderVersions, ModelEffectFallback, ::testing::Values(0x300u, 0x200u, 0x104u));

TEST_F(ModelRender, ModelWalksItsTrackSeenThroughTheCameraTrack) {
    // A rail along x at the origin, walked at 2 units a second.
    auto* rail = Add<TNode_Track>("Track", "Rail");
    // The four points lie at x = -6, -2, 2 and 6. Even spacing keeps the walk uniform along the 12
    // units, which the distances checked below rely on.
    rail->path.pointCount = 4;
    for (int i = 0; i < 4; ++i) {
        rail->path.points[i] = {};
        rail->path.points[i].x = -6.0f + 4.0f * i;
        rail->path.points[i].Speed = 0.2f;
    }
    rail->RebuildPath();
    auto* walker = Add<TNode_Model>("Model", "Walker");
    walker->LoadMesh("figure.emd", TNode_Model::kMeshFolder);
    walker->scale = {2, 2, 2};
    // The modifier refers to its track by node name, so the text has to match the name given to
    // the rail above.
    auto* onRail = static_cast<TNode_GFX_Track*>(CreateGFX("Track"));
    onRail->Attach(walker);
    CopyText(onRail->TrackName, "Rail");
    walker->gfx.push_back(onRail);
    // The camera drifts slowly sideways above and behind, looking at the origin.
    auto* cam = Add<TNode_CameraTrack>("CameraTrack", "Cam");
    cam->path.pointCount = 4;
    for (int i = 0; i < 4; ++i) {
        TCameraPoint& p = cam->path.points[i];
        p = {};
        p.x = -1.0f + i;
        p.y = 3;
        p.z = -14;
        p.Speed = 0.05f;
        p.UseTPoint = true;
    }
    // In degrees and across the width: the projection's x scale is checked below as 1 / tan(30) =
    // 1.732.
    cam->FOV = 60;
    cam->RebuildPath();
    Add<TNode>("SaverController", "Director", true);

    g_Scene.Play();
    // Steps the running scene on by 25 updates of 0.04 per second, without restarting it, so
    // frame(1) followed by frame(3) ends 4 seconds in. The view is taken over from the camera by
    // hand; the projection is left to the camera track.
    auto frame = [&](float seconds) {
        for (int i = 0; i < int(seconds * 25); ++i) g_Scene.Update(0.04f);
        g_Device.SetView(g_Camera.ViewMatrix());
        Clear();
        g_Scene.RenderPass(false);
        return Pixels();
    };
    const std::vector<uint32_t> early = frame(1);
    const Vec3 first = walker->position;  // the figure is drawn centred on it
    EXPECT_NEAR(first.x, -4, 0.3f);
    // The camera track's projection is in use, and the camera sits on its path.
    EXPECT_NEAR(g_Device.GetProjection().m[0][0], 1 / std::tan(30 * kDegToRad), 1e-4f);
    EXPECT_NEAR(g_Camera.zc, -14, 1e-3f);
    EXPECT_TRUE(Covered(PixelAt(early, first)));

    const std::vector<uint32_t> later = frame(3);
    const Vec3 second = walker->position;
    // Three more seconds at 2 units a second: from about -4 to about 2.
    EXPECT_NEAR(second.x - first.x, 6, 0.5f);
    EXPECT_TRUE(Covered(PixelAt(later, second)));
    // Each place is empty in the other picture, so the figure was really drawn in two places and
    // not merely covered by something large.
    EXPECT_FALSE(Covered(PixelAt(later, first)));
    EXPECT_FALSE(Covered(PixelAt(early, second)));
    g_Scene.Stop();
}

TEST_F(ModelRender, PathsShowOnlyWhileSelectedAndNotPlaying) {
    LookAtOrigin();
    auto* rail = Add<TNode_Track>("Track", "Rail");
    rail->path.pointCount = 4;
    for (int i = 0; i < 4; ++i) {
        rail->path.points[i] = {};
        rail->path.points[i].x = -3.0f + 2.0f * i;
        rail->path.points[i].y = i == 1 || i == 2 ? 1.5f : 0.0f;
    }
    rail->RebuildPath();
    // Counts covered pixels over the whole picture. The rail is the scene's sole node, so zero
    // means that no part of the path was drawn.
    auto covered = [&] {
        Clear();
        g_Scene.RenderPass(false);
        int n = 0;
        for (uint32_t p : Pixels()) n += Covered(p);
        return n;
    };
    EXPECT_EQ(covered(), 0);  // not selected
    rail->SetSelected(true);
    const int shown = covered();
    EXPECT_GT(shown, 150);
    // The curve's middle lies between the handles' height and the keys'.
    const Vec3 middle = rail->path.Curve(0, 0.5f);
    // Cubic Bezier weights at 0.5 are 1/8, 3/8, 3/8, 1/8. The end keys have height 0 and the two
    // handles 1.5, giving 2 x 3/8 x 1.5 = 1.125.
    EXPECT_NEAR(middle.y, 1.125f, 1e-4f);
    EXPECT_TRUE(Covered(PixelAt(Pixels(), middle)));
    // The rail is still selected here, so playing alone has to hide it.
    g_Scene.playing = true;
    EXPECT_EQ(covered(), 0);
}
