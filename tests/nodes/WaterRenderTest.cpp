// The water drawn for real on the software GL driver, pixels read back: the
// mirrored scene holds only nodes with the "Reflection" modifier, upside
// down and clipped at the surface; the sea moves from frame to frame; the
// flat sea covers the view round a far camera.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/TCamera.h"
#include "engine/render/TNormalMapGenerator.h"
#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_Model.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "platform/ImageCodec.h"
#include "platform/TextUtil.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_Ocean.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
class WaterRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Meshes");
        std::filesystem::create_directories("Data/Textures");
        WriteFigureFiles("Data/Meshes/", "\\Data\\Meshes\\");
        std::srand(17);
        Look({0, 3, -20}, {0, 0, 0});
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        GlobalGfx::TearDown();
    }
    // The camera the water reads and the view the device draws with.
    static void Look(const Vec3& eye, const Vec3& at) {
        g_Camera.xc = eye.x;
        g_Camera.yc = eye.y;
        g_Camera.zc = eye.z;
        g_Device.SetView(MatrixLookAtLH(eye, at, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 1000));
    }
    template <class T>
    static T* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        return static_cast<T*>(n);
    }
    // A lit-free box of side 2 centred at the point, in one colour.
    static TNode_Model* Box(const char* name, const Vec3& at, float r, float g, float b, bool reflected) {
        auto* m = Add<TNode_Model>("Model", name);
        m->LoadMesh("box.emd", TNode_Model::kMeshFolder);
        m->scale = {2, 2, 2};
        m->SetPosition(at.x, at.y, at.z);
        m->R = r;
        m->G = g;
        m->B = b;
        if (reflected) {
            TNode_GFX* mirror = CreateGFX("Reflection");
            mirror->Attach(m);
            m->gfx.push_back(mirror);
        }
        m->Update(0);
        return m;
    }
    // The reflection target of a water node, 512 x 512, rows top first.
    static std::vector<uint32_t> Mirror(const TWaterReflection& r) {
        const GfxViewport viewport = g_Device.GetViewport();
        g_Textures.PushRenderTarget();
        g_Textures.SetRenderTarget(r.colour, 0, TTextureRef());
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        g_Textures.PopRenderTarget();
        g_Device.SetViewport(viewport.X, viewport.Y, viewport.Width, viewport.Height);
        EXPECT_EQ(w, 512u);
        EXPECT_EQ(h, 512u);
        return px;
    }
    // The target's pixel a world point lands on through the current view.
    static uint32_t MirrorAt(const std::vector<uint32_t>& px, const Vec3& world) {
        const Vec3 ndc = Vec3TransformCoord(world, g_Device.GetView() * g_Device.GetProjection());
        const int x = int((ndc.x + 1) * 0.5f * 512), y = int((1 - ndc.y) * 0.5f * 512);
        EXPECT_TRUE(x >= 0 && x < 512 && y >= 0 && y < 512) << "off the target";
        return px[size_t(std::clamp(y, 0, 511)) * 512 + size_t(std::clamp(x, 0, 511))];
    }
    static int Redness(uint32_t p) { return RedOf(p) - (GreenOf(p) + BlueOf(p)) / 2; }
    static int Greenness(uint32_t p) { return GreenOf(p) - (RedOf(p) + BlueOf(p)) / 2; }
};

TEST_F(WaterRender, OnlyNodesWithReflectionAppearMirroredAndNothingUnderTheSurface) {
    for (const char* type : {"Ocean", "FlatOcean"}) {
        SCOPED_TRACE(type);
        Box("Red", {-4, 2, 0}, 1, 0, 0, true);
        Box("Green", {4, 2, 0}, 0, 1, 0, false);
        // Wholly under the surface: its mirror image would stand above it.
        Box("Sunk", {0, -3, 4}, 0, 0, 1, true);
        TNode* water = CreateNode(type);
        water->SetName("Water");
        g_Scene.objects.push_back(water);
        const bool ocean = std::strcmp(type, "Ocean") == 0;
        TWaterReflection* reflection = nullptr;
        uint32_t clear = 0;
        if (ocean) {
            auto* o = static_cast<TNode_Ocean*>(water);
            o->scale_height = 0.01f;  // calm, so the boxes' mirror images are not hidden by waves
            o->RenderReflection();
            reflection = &o->reflection;
        } else {
            auto* f = static_cast<TNode_FlatOcean*>(water);
            ASSERT_TRUE(f->UsesShaders());
            f->RenderReflection();
            reflection = &f->reflection;
            clear = 0x1291DB;  // the water colour
        }
        EXPECT_EQ(reflection->lastDrawn, 2);
        const std::vector<uint32_t> mirror = Mirror(*reflection);
        // The red box upside down below the horizon, where its mirror image is.
        EXPECT_GT(Redness(MirrorAt(mirror, {-4, -2, 0})), 100);
        EXPECT_GT(Redness(MirrorAt(mirror, {-4, -1.3f, 0})), 100);
        // Not where the box itself stands.
        EXPECT_LT(Redness(MirrorAt(mirror, {-4, 2, 0})), 20);
        // The green box carries no modifier; the sunk box is clipped away.
        for (const Vec3& at : {Vec3{4, -2, 0}, Vec3{0, 3, 4}, Vec3{0, 2.5f, 4}}) {
            const uint32_t p = MirrorAt(mirror, at);
            EXPECT_NEAR(RedOf(p), int((clear >> 16) & 0xFF), 3) << at.x << "," << at.y;
            EXPECT_NEAR(GreenOf(p), int((clear >> 8) & 0xFF), 3) << at.x << "," << at.y;
            EXPECT_NEAR(BlueOf(p), int(clear & 0xFF), 3) << at.x << "," << at.y;
        }

        // The whole frame: the water shows the red box's image, not the green one's.
        Clear();
        g_Scene.RenderPass(false);
        const std::vector<uint32_t> px = Pixels();
        EXPECT_GT(Redness(PixelAt(px, {-4, -1.5f, 0})), 15);
        EXPECT_LT(Greenness(PixelAt(px, {4, -1.5f, 0})), 10);
        // The boxes themselves stand above the water.
        EXPECT_GT(Redness(PixelAt(px, {-4, 2, 0})), 100);
        EXPECT_GT(Greenness(PixelAt(px, {4, 2, 0})), 100);
        g_Scene.ClearScene();
    }
}

TEST_F(WaterRender, TheOceanSurfaceMovesBetweenTwoFrames) {
    Look({0, 12, -40}, {0, 0, 0});
    auto* o = Add<TNode_Ocean>("Ocean", "Sea");
    o->Update(0.04f);
    Clear();
    o->Render();
    // Of the 14 x 14 copies round the camera, those behind it are left out.
    EXPECT_GT(o->LastPatchesDrawn(), 10);
    EXPECT_LT(o->LastPatchesDrawn(), 196 / 2 + 14);
    const std::vector<uint32_t> a = Pixels();
    o->Update(0.5f);
    Clear();
    o->Render();
    const std::vector<uint32_t> b = Pixels();
    int covered = 0, changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        covered += a[i] != 0xFF000000u;
        changed += std::abs(RedOf(a[i]) - RedOf(b[i])) + std::abs(GreenOf(a[i]) - GreenOf(b[i])) +
                       std::abs(BlueOf(a[i]) - BlueOf(b[i])) > 6;
    }
    // The sea fills the lower part of the view and moves.
    EXPECT_GT(covered, int(a.size() / 3));
    EXPECT_GT(changed, covered / 5);
    // The bottom row is sea; the top row is sky (the clear colour).
    EXPECT_NE(a[size_t(kHeight - 1) * kWidth + kWidth / 2], 0xFF000000u);
    EXPECT_EQ(a[size_t(kWidth / 2)], 0xFF000000u);
}

// A filmed run steps the scene by fixed times however long a frame takes:
// the seas' ripples follow scene time, not the wall clock, so two runs of
// the same steps give the same pictures.
TEST_F(WaterRender, SeasStepBySceneTimeHoweverLongAFrameTakes) {
    Look({0, 12, -40}, {0, 0, 0});
    for (const char* type : {"Ocean", "FlatOcean"}) {
        SCOPED_TRACE(type);
        auto run = [&](int pauseMs) {
            std::srand(7);
            TNormalMapGenerator::ResetSharedStep();
            TNode* sea = Add<TNode>(type, "Sea");
            std::vector<uint32_t> px;
            for (int frame = 0; frame < 3; ++frame) {
                sea->Update(0.04f);
                Clear();
                sea->Render();
                px = Pixels();
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            }
            g_Scene.ClearScene();
            return px;
        };
        const std::vector<uint32_t> quick = run(0), slow = run(250);
        int changed = 0;
        for (size_t i = 0; i < quick.size(); ++i) changed += quick[i] != slow[i];
        EXPECT_EQ(changed, 0);
    }
}

TEST_F(WaterRender, TheFlatOceanDrawsItsTilesRoundAFarCamera) {
    for (const Vec3& eye : {Vec3{0, 6, -30}, Vec3{5000, 6, -3000}, Vec3{-77777, 6, 12345}}) {
        SCOPED_TRACE(eye.x);
        Look(eye, {eye.x, 0, eye.z + 60});
        auto* f = Add<TNode_FlatOcean>("FlatOcean", "Lake");
        f->Update(0.04f);
        Clear();
        f->Render();
        EXPECT_EQ(f->LastTilesDrawn(), 196);
        const std::vector<uint32_t> px = Pixels();
        // Everything below the horizon is water, out to the sides.
        for (int x : {0, kWidth / 2, kWidth - 1})
            for (int y : {kHeight / 2 + 8, kHeight - 1}) {
                const uint32_t p = px[size_t(y) * kWidth + size_t(x)];
                EXPECT_TRUE(Covered(p)) << x << "," << y << std::hex << " " << p;
            }
        EXPECT_EQ(px[size_t(2) * kWidth + kWidth / 2], 0xFF000000u);
        g_Scene.ClearScene();
    }
}
}  // namespace

namespace {
// The saver draws with sampler 2 clamped and the others wrapping; a sea
// clamps its mirror image on stage 2 for its own draw and leaves every
// stage's addressing as it found it, whichever that was.
TEST_F(WaterRender, SeasLeaveTheSamplersAddressingAsFound) {
    Look({0, 12, -40}, {0, 0, 0});
    for (const char* type : {"Ocean", "FlatOcean"})
        for (uint32_t baseline : {uint32_t(D3DTADDRESS_CLAMP), uint32_t(D3DTADDRESS_WRAP)}) {
            SCOPED_TRACE(testing::Message() << type << " " << baseline);
            for (uint32_t s = 0; s < 4; ++s) {
                g_Device.SetSamplerState(s, D3DSAMP_ADDRESSU, baseline);
                g_Device.SetSamplerState(s, D3DSAMP_ADDRESSV, baseline);
            }
            TNode* sea = Add<TNode>(type, "Sea");
            sea->Update(0.04f);
            Clear();
            sea->Render();
            for (uint32_t s = 0; s < 4; ++s) {
                EXPECT_EQ(g_Device.GetSamplerState(s, D3DSAMP_ADDRESSU), baseline) << s;
                EXPECT_EQ(g_Device.GetSamplerState(s, D3DSAMP_ADDRESSV), baseline) << s;
            }
            g_Scene.ClearScene();
        }
}
}  // namespace

namespace {
int Grey(uint32_t p) { return (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3; }

// Glowing sprites and model copies above a calm sea, each carrying the
// "Reflection" modifier: their mirror images show in the reflection, at
// the mirrored place.
class SpriteReflection : public WaterRender {
protected:
    static constexpr float kHeight = 3;  // of the reflected things above the water
    TNode_Ocean* sea = nullptr;

    void SetUp() override {
        WaterRender::SetUp();
        // A grey sky for the sea to mirror where nothing covers it.
        TImageData cube;
        cube.info = {4, 4, 1, 1, uint32_t(D3DFMT_A8R8G8B8), TImageKind::Cube};
        const std::vector<uint8_t> grey(4 * 4 * 4, 0x90);
        for (int face = 0; face < 6; ++face) cube.surfaces.push_back({grey});
        const std::vector<uint8_t> dds = EncodeDDS(cube);
        WriteWholeFile("Data/Textures/cubemap.dds", std::string(dds.begin(), dds.end()));
        // A glow: a white middle in a black border, opaque throughout as a
        // JPEG is.
        std::vector<uint32_t> glow(16 * 16, 0xFF000000u);
        for (int y = 4; y < 12; ++y)
            for (int x = 4; x < 12; ++x) glow[size_t(y) * 16 + size_t(x)] = 0xFFFFFFFFu;
        ASSERT_TRUE(WritePngFile("Data/Textures/glow.png", glow, 16, 16));
        sea = Add<TNode_Ocean>("Ocean", "Sea");
        sea->scale_height = 0.01f;
        sea->Update(0.04f);
    }
    static void Mirrored(TNode* node) {
        TNode_GFX* mirror = CreateGFX("Reflection");
        mirror->Attach(node);
        node->gfx.push_back(mirror);
    }
    // Particles that stay where they are born, at full strength for most of
    // their life.
    static void StillParticles(TParticleSpawn& s) {
        s.MinSpeed = s.MaxSpeed = 0;
        s.MinTimeLife = s.MaxTimeLife = 2;
        s.TimeToSpawn = 0.1f;
        s.WhenBlend = 0.1f;
        s.InitSize = s.FinalSize = 2;
    }
};

TEST_F(SpriteReflection, ParticlesBillboardsAndModelCopiesShowInTheMirror) {
    enum Shape { Sprite, Copy, StandIn };  // a white sprite, a copy of a red box, a yellow stand-in sphere
    struct Case {
        const char* type;
        Shape shape;
    };
    const Case cases[] = {{"ParticaleEmmiter", Sprite},       {"ParticaleBoxEmmiter", Sprite},
                          {"BillBoards", Sprite},             {"ParticaleModelEmmiter", Copy},
                          {"ParticaleModelBoxEmmiter", Copy}, {"ParticaleModelEmmiter", StandIn}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TNode* node = Add<TNode>(c.type, "Reflected");
        if (auto* bb = dynamic_cast<TNode_BillBoards*>(node)) {
            CopyText(bb->TexName, "none");
            bb->LoadTexture();
            bb->billboards = {{0, 0, 0, 2, 1}};  // at the node
        } else if (auto* sprites = dynamic_cast<TNode_ParticaleEmmiter*>(node)) {
            CopyText(sprites->TexName, "none");
            sprites->LoadTexture(sprites->TexName);
            StillParticles(sprites->sim.spawn);
        } else {
            // The shape: a red box well out of sight, not reflected itself;
            // without one, stand-in spheres.
            auto* models = static_cast<TNode_ParticaleModelEmmiter*>(node);
            if (c.shape == Copy) {
                Box("Shape", {0, kHeight, 200}, 1, 0, 0, false);
                CopyText(models->ModelName, "Shape");
            }
            StillParticles(models->sim.spawn);
            models->sim.spawn.MinTimeLife = models->sim.spawn.MaxTimeLife = 1;
        }
        node->scale = {0.01f, 0.01f, 0.01f};  // a box emitter's box: a point
        node->SetPosition(0, kHeight, 0);
        node->Update(0);
        node->Update(0.55f);
        Mirrored(node);

        sea->RenderReflection();
        const std::vector<uint32_t> mirror = Mirror(sea->reflection);
        const uint32_t image = MirrorAt(mirror, {0, -kHeight, 0});
        if (c.shape == Copy)
            EXPECT_GT(Redness(image), 60) << std::hex << image;
        else if (c.shape == StandIn)
            EXPECT_GT(std::min(RedOf(image), GreenOf(image)) - BlueOf(image), 60) << std::hex << image;
        else
            EXPECT_GT(Grey(image), 60) << std::hex << image;
        // Not where the thing itself is.
        EXPECT_LT(Grey(MirrorAt(mirror, {0, kHeight, 0})), 10);
        g_Scene.ClearScene();
        sea = Add<TNode_Ocean>("Ocean", "Sea");
        sea->scale_height = 0.01f;
        sea->Update(0.04f);
    }
}

// Added light covers nothing: a billboard's dark border leaves the sky in
// the water as it was, and its glowing middle brightens it.
TEST_F(SpriteReflection, ABillboardsGlowAddsToTheMirroredSkyWithoutADarkSquare) {
    for (const char* type : {"Ocean", "FlatOcean"}) {
        SCOPED_TRACE(type);
        g_Scene.ClearScene();
        TNode* water = Add<TNode>(type, "Sea");
        if (auto* o = dynamic_cast<TNode_Ocean*>(water)) o->scale_height = 0.01f;
        water->Update(0.04f);
        auto* bb = Add<TNode_BillBoards>("BillBoards", "Lamp");
        CopyText(bb->TexName, "glow.png");
        bb->LoadTexture();
        bb->billboards = {{0, kHeight, 0, 3, 1}};
        Mirrored(bb);
        const Vec3 middle{0, -kHeight, 0}, border{1.2f, -kHeight - 1.2f, 0};
        bb->Show(false);
        Clear();
        g_Scene.RenderPass(false);
        const std::vector<uint32_t> without = Pixels();
        bb->Show(true);
        Clear();
        g_Scene.RenderPass(false);
        const std::vector<uint32_t> with = Pixels();
        EXPECT_GT(Grey(PixelAt(with, middle)), Grey(PixelAt(without, middle)) + 30);
        EXPECT_NEAR(Grey(PixelAt(with, border)), Grey(PixelAt(without, border)), 6);
        // The mirror's coverage stays empty under the glow.
        auto* ocean = dynamic_cast<TNode_Ocean*>(water);
        const std::vector<uint32_t> mirror =
            Mirror(ocean ? ocean->reflection : static_cast<TNode_FlatOcean*>(water)->reflection);
        EXPECT_GT(Grey(MirrorAt(mirror, middle)), 100);
        EXPECT_EQ(MirrorAt(mirror, middle) >> 24, 0u);
        EXPECT_EQ(MirrorAt(mirror, border) >> 24, 0u);
    }
}
}  // namespace

namespace {
// The seas seen towards the horizon: the normal map's finest ripples would
// glitter as one-pixel speckle where a pixel spans many of its texels, so a
// band of the sea far off holds no more fine detail than one close by.
class SeaDetail : public WaterRender {
protected:
    void SetUp() override {
        WaterRender::SetUp();
        // A sky brighter overhead than at the horizon, so the mirrored sky
        // follows the surface's normals.
        TImageData cube;
        cube.info = {4, 4, 1, 1, uint32_t(D3DFMT_A8R8G8B8), TImageKind::Cube};
        for (uint8_t level : {0x70, 0x70, 0xF0, 0x20, 0x70, 0x70}) cube.surfaces.push_back({std::vector<uint8_t>(64, level)});
        const std::vector<uint8_t> dds = EncodeDDS(cube);
        WriteWholeFile("Data/Textures/cubemap.dds", std::string(dds.begin(), dds.end()));
    }
    // Mean square of each pixel's difference from the mean of its left and
    // right neighbours, over rows first..last.
    static double FineDetail(const std::vector<uint32_t>& px, int first, int last) {
        double sum = 0;
        int n = 0;
        for (int y = first; y <= last; ++y)
            for (int x = 1; x + 1 < kWidth; ++x) {
                const auto g = [&](int at) { return double(Grey(px[size_t(y) * kWidth + size_t(at)])); };
                const double d = g(x) - (g(x - 1) + g(x + 1)) / 2;
                sum += d * d;
                ++n;
            }
        return n ? sum / n : 0;
    }
};

TEST_F(SeaDetail, AFarBandOfTheSeaHasNoMoreFineDetailThanANearOne) {
    for (const char* type : {"Ocean", "FlatOcean"}) {
        SCOPED_TRACE(type);
        // Low over the water, looking a little down towards the horizon.
        Look({0, 1.5f, 0}, {0, 0, -30});  // away from the sun and its glint
        TNormalMapGenerator::ResetSharedStep();
        TNode* sea = Add<TNode>(type, "Sea");
        // Calm waves: the detail measured is the ripples'.
        if (auto* ocean = dynamic_cast<TNode_Ocean*>(sea)) ocean->scale_height = 0.01f;
        sea->Update(0.04f);
        Clear();
        sea->Render();
        const std::vector<uint32_t> px = Pixels();
        // The horizon: the first row from the top that the sea covers.
        int horizon = 0;
        while (horizon < kHeight && px[size_t(horizon) * kWidth + kWidth / 2] == 0xFF000000u) ++horizon;
        ASSERT_LT(horizon, kHeight / 2);
        const double far = FineDetail(px, horizon + 2, horizon + 12);
        const double near = FineDetail(px, kHeight - 12, kHeight - 1);
        EXPECT_LE(far, near) << "far " << far << ", near " << near;
        g_Scene.ClearScene();
    }
}
}  // namespace
