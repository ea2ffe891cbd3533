// The terrain and its modifiers drawn for real: materials blending across a
// painted vertex, the direction light on its slopes, fog over distance, the
// techniques a frame runs, decals, grass and the shadow overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "fixtures/GlobalGfxFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/ImageCodec.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
int Grey(uint32_t p) { return (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3; }

class TerrainRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        for (const char* folder : {"Data/Textures/Terra", "Data/Textures/Decals", "Data/Textures/Grass"})
            std::filesystem::create_directories(folder);
        Solid("Data/Textures/Terra/Black.bmp", 0xFF000000);
        Solid("Data/Textures/Terra/white.png", 0xFFFFFFFF);
        Solid("Data/Textures/Terra/red.png", 0xFFFF0000);
        Solid("Data/Textures/Terra/blue.png", 0xFF0000FF);
        Solid("Data/Textures/Decals/yellow.png", 0xFFFFFF00);
        Solid("Data/Textures/Grass/green.png", 0xFF00FF00);
        // Straight down on a 16 x 16 terrain, +z up the screen.
        Look({0, 20, 0}, {0, 0, 0}, {0, 0, 1});
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        GlobalGfx::TearDown();
    }
    static void Solid(const std::string& path, uint32_t argb) {
        ASSERT_TRUE(WritePngFile(path, std::vector<uint32_t>(16 * 16, argb), 16, 16));
    }
    static void Look(const Vec3& eye, const Vec3& at, const Vec3& up) {
        g_Device.SetView(MatrixLookAtLH(eye, at, up));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 500));
    }
    template <class T>
    static T* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        n->Update(0);
        return static_cast<T*>(n);
    }
    template <class T>
    static T* Modify(TNode* owner, const char* type) {
        TNode_GFX* g = CreateGFX(type);
        g->Attach(owner);
        owner->gfx.push_back(g);
        return static_cast<T*>(g);
    }
    // A 9 x 9 terrain over 16 x 16 (cells of 2) of the given materials, unfogged.
    static TNode_Terra* Ground(std::initializer_list<const char*> textures, float ambient = 1) {
        auto* a = Add<TNode_AmbientLight>("AmbientLight", "Ambient");
        a->R = a->G = a->B = ambient;
        auto* t = Add<TNode_Terra>("Terrain", "Ground");
        for (const char* tex : textures) t->AddMaterial(tex);
        t->ResizeGrid(9, 9, 16, 16);
        t->isFogged = false;
        t->Update(0);
        return t;
    }
    std::vector<uint32_t> Frame() {
        Clear();
        g_Scene.RenderPass(false);
        return Pixels();
    }
};
}  // namespace

TEST_F(TerrainRender, TwoMaterialsBlendSoftlyAcrossAPaintedVertex) {
    TNode_Terra* t = Ground({"red.png", "blue.png"});
    std::vector<uint32_t> px = Frame();
    EXPECT_COLOUR_NEAR(PixelAt(px, {0, 0, 0}), 255, 0, 0, 12);
    t->grid.At(4, 4).TextIndex = 2;  // the middle vertex, at the origin
    t->Rebuild();
    px = Frame();
    EXPECT_COLOUR_NEAR(PixelAt(px, {0, 0, 0}), 0, 0, 255, 30);
    EXPECT_COLOUR_NEAR(PixelAt(px, {2.2f, 0, 0}), 255, 0, 0, 30);  // the next vertex and beyond
    EXPECT_COLOUR_NEAR(PixelAt(px, {-3, 0, 3}), 255, 0, 0, 12);
    // Between them both colours, in proportion, summing to full strength.
    for (float x : {0.5f, 1.0f, 1.5f}) {
        SCOPED_TRACE(x);
        const uint32_t p = PixelAt(px, {x, 0, 0});
        const float share = x / 2;
        EXPECT_NEAR(RedOf(p), share * 255, 40);
        EXPECT_NEAR(BlueOf(p), (1 - share) * 255, 40);
        EXPECT_NEAR(RedOf(p) + BlueOf(p), 255, 25);
    }
}

TEST_F(TerrainRender, DirectionLightDarkensTheSlopeFacingAway) {
    TNode_Terra* t = Ground({"white.png"}, 0.2f);
    // A ridge along z at x = 0, 4 high.
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) t->grid.At(j, i).Height = 4 - std::fabs(float(j - 4)) * 1.0f;
    t->Rebuild();
    auto* sun = Add<TNode_DirectionLight>("DirectionLight", "Sun");
    sun->Rotate(0, 0, 90);  // travelling +x: the west slope faces it
    const std::vector<uint32_t> px = Frame();
    const int west = Grey(PixelAt(px, {-3, t->HeightAt(-3, 1), 1}));
    const int east = Grey(PixelAt(px, {3, t->HeightAt(3, 1), 1}));
    // West: ambient 0.2 plus the cosine of a slope rising 1 in 2
    // (normal (-1, 2, 0) / sqrt 5); east: ambient only.
    EXPECT_NEAR(west, (0.2f + 1 / std::sqrt(5.0f)) * 255, 10);
    EXPECT_NEAR(east, 0.2f * 255, 10);
}

TEST_F(TerrainRender, FogTintsDistantGroundAndIsSkippedWhenOff) {
    TNode_Terra* t = Ground({"white.png"});
    ASSERT_TRUE(t->ResizeGrid(18, 18, 200, 200));
    t->isFogged = true;
    t->fgR1 = 0;
    t->fgG1 = 1;
    t->fgB1 = 0;
    t->fgDistance = 100;
    Look({0, 6, -95}, {0, 0, 0}, {0, 1, 0});
    std::vector<uint32_t> px = Frame();
    const uint32_t nearPx = PixelAt(px, {0, 0, -80});
    const uint32_t farPx = PixelAt(px, {0, 0, 60});
    // Near: mostly the white ground; far (over 150 away): the fog colour.
    EXPECT_GT(RedOf(nearPx), 150);
    EXPECT_GT(GreenOf(nearPx), 200);
    EXPECT_LT(RedOf(farPx), 30);
    EXPECT_GT(GreenOf(farPx), 220);
    bool fogDrawn = false;
    for (const TTerraDraw& d : t->lastDraws) fogDrawn = fogDrawn || std::string(d.technique) == "FogTerra";
    EXPECT_TRUE(fogDrawn);

    t->isFogged = false;
    px = Frame();
    EXPECT_COLOUR_NEAR(PixelAt(px, {0, 0, 60}), 255, 255, 255, 10);
    for (const TTerraDraw& d : t->lastDraws) EXPECT_STRNE(d.technique, "FogTerra");
}

TEST_F(TerrainRender, OneMaterialDrawsOnlyOpaqueTrianglesOneDrawPerList) {
    TNode_Terra* t = Ground({"white.png"});
    t->isFogged = true;
    Frame();
    const uint32_t all = uint32_t(2 * t->grid.CellCount());
    // The ground and its light in one pass, then the fog.
    ASSERT_EQ(t->lastDraws.size(), 2u);
    EXPECT_STREQ(t->lastDraws[0].technique, "LitTerra_Lights0");  // no direction light
    EXPECT_EQ(t->lastDraws[0].material, 1);
    EXPECT_EQ(t->lastDraws[0].triangles, all);
    EXPECT_STREQ(t->lastDraws[1].technique, "FogTerra");
    // A painted vertex adds the blend lists (and the black ground under them).
    t->AddMaterial("red.png");
    t->grid.At(4, 4).TextIndex = 2;
    t->Rebuild();
    Frame();
    std::vector<std::string> names;
    for (const TTerraDraw& d : t->lastDraws) names.push_back(std::string(d.technique) + ":" + std::to_string(d.material));
    EXPECT_EQ(names, (std::vector<std::string>{"TerraDepth:-1", "Terra:1", "TerraBlend:1", "TerraBlend:2",
                                               "LightedTerra_Lights0:-1", "FogTerra:-1"}));
}

TEST_F(TerrainRender, DecalShowsInsideItsRectangleOnly) {
    TNode_Terra* t = Ground({"white.png"});
    auto* decals = Modify<TNode_GFX_TerraDecal>(t, "Decals");
    ASSERT_TRUE(decals->AddDecal());
    TTerraDecal& d = decals->decals[0];
    d.dx = d.dz = 4;
    d.x = 1;
    d.z = 1;
    decals->LoadTexture(d, "yellow.png");
    decals->Update(0);
    const std::vector<uint32_t> px = Frame();
    EXPECT_COLOUR_NEAR(PixelAt(px, {1, 0, 1}), 255, 255, 0, 12);
    EXPECT_COLOUR_NEAR(PixelAt(px, {2.5f, 0, -0.5f}), 255, 255, 0, 12);
    // Outside the rectangle but on cells it covers: the ground.
    EXPECT_COLOUR_NEAR(PixelAt(px, {3.5f, 0, 1}), 255, 255, 255, 12);
    EXPECT_COLOUR_NEAR(PixelAt(px, {1, 0, -1.5f}), 255, 255, 255, 12);
    EXPECT_COLOUR_NEAR(PixelAt(px, {-5, 0, -5}), 255, 255, 255, 12);
}

TEST_F(TerrainRender, GrassStandsWherePaintedAndNowhereElse) {
    TNode_Terra* t = Ground({"white.png"}, 0.3f);
    auto* grass = Modify<TNode_GFX_TerraGrass>(t, "Grass");
    ASSERT_TRUE(grass->AddLayer());
    TGrassLayer& layer = grass->layers[0];
    grass->LoadTexture(layer, "green.png");
    layer.MinHgt = layer.MaxHgt = 2;
    std::srand(3);
    grass->brushValue = 12;
    ASSERT_TRUE(grass->Paint(4, 4));  // the origin
    Look({0, 3, -10}, {0, 1, 0}, {0, 1, 0});
    const std::vector<uint32_t> px = Frame();
    // Green pixels only where blades may stand: within a cell and a blade's
    // width of the origin, below their height (plus the tips' sway).
    const Vec3 lo = Vec3TransformCoord({-2.2f, 0, 0}, g_Device.GetView() * g_Device.GetProjection());
    const Vec3 hi = Vec3TransformCoord({2.2f, 2.3f, 0}, g_Device.GetView() * g_Device.GetProjection());
    int inside = 0, outside = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t p = px[size_t(y) * kWidth + size_t(x)];
            if (!(GreenOf(p) > 200 && RedOf(p) < 60 && BlueOf(p) < 60)) continue;
            const float nx = (float(x) + 0.5f) / kWidth * 2 - 1, ny = 1 - (float(y) + 0.5f) / kHeight * 2;
            const bool in = nx > lo.x - 0.15f && nx < hi.x + 0.15f && ny < hi.y + 0.15f;
            ++(in ? inside : outside);
        }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
}

TEST_F(TerrainRender, ShadowOverlayDarkensTheGroundInTheHillsShadow) {
    TNode_Terra* t = Ground({"white.png"}, 0.3f);
    for (int i = 0; i < 9; ++i) t->grid.At(4, i).Height = 4;  // a wall along z at x = 0
    t->Rebuild();
    auto* sun = Add<TNode_DirectionLight>("DirectionLight", "Sun");
    sun->R = sun->G = sun->B = 0.7f;
    sun->Rotate(0, 0, 45);  // travelling +x and down
    const Vec3 shadowed{3.5f, 0, 2}, open{-3.5f, 0, 2};
    std::vector<uint32_t> px = Frame();
    const int before = Grey(PixelAt(px, shadowed)), beforeOpen = Grey(PixelAt(px, open));
    auto* shadow = Modify<TNode_GFX_GlobalTerraShadow>(t, "GlobalShadow");
    shadow->Update(0);
    ASSERT_GT(shadow->triangles, 0u);
    px = Frame();
    EXPECT_NEAR(Grey(PixelAt(px, shadowed)), before * TNode_GFX_GlobalTerraShadow::kShadowShade, 12);
    EXPECT_NEAR(Grey(PixelAt(px, open)), beforeOpen, 4);
}

TEST_F(TerrainRender, GroundOutOfViewIsNotDrawnAndTheGroundInViewReachesTheEdges) {
    TNode_Terra* t = Ground({"white.png"});
    ASSERT_TRUE(t->ResizeGrid(129, 129, 256, 256));
    t->Update(0);
    const uint32_t all = uint32_t(2 * t->grid.CellCount());
    auto drawnBy = [&](const char* technique) {
        uint32_t n = 0;
        for (const TTerraDraw& d : t->lastDraws)
            if (std::string(d.technique) == technique) n += d.triangles;
        return n;
    };
    // From high above the middle the whole ground is in view.
    Look({0, 400, 0}, {0, 0, 0}, {0, 0, 1});
    Frame();
    EXPECT_EQ(drawnBy("LitTerra_Lights0"), all);

    // Over one corner looking down along an edge: a small part.
    Look({-120, 10, -120}, {-120, 0, -110}, {0, 1, 0});
    const std::vector<uint32_t> px = Frame();
    EXPECT_GT(drawnBy("LitTerra_Lights0"), 0u);
    EXPECT_LT(drawnBy("LitTerra_Lights0"), all / 4);
    // Still white ground at the picture's bottom corners and in the middle
    // of its lower half: the chunks there are partly in view.
    for (int x : {1, kWidth / 2, kWidth - 2}) {
        SCOPED_TRACE(x);
        EXPECT_COLOUR_NEAR(px[size_t(kHeight - 2) * kWidth + size_t(x)], 255, 255, 255, 12);
    }
}
