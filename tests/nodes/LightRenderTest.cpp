// Lights drawn for real: a model lit per pixel by the scene's lights through
// "DynamicLghting", the point-light flare dimmed by what hides its light
// (measured with the occlusion query pairs, a frame late), and the lights'
// editor icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "contentio/ModelWriters.h"
#include "engine/mesh/TMeshManager.h"
#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/TNode_Model.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "platform/TextUtil.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
void WriteMesh(const TMeshData& mesh, const std::string& path) {
    const std::vector<uint8_t> bytes = WriteEmd(mesh);
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

int Grey(uint32_t p) { return (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3; }

class LightRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Meshes");
        std::filesystem::create_directories("Data/Editor/Meshes");
        WriteFigureFiles("Data/Meshes/", "\\Data\\Meshes\\");
        WriteMesh(FixtureSphere(1), "Data/Meshes/ball.emd");
        // The flare's occlusion test and the lights' icons.
        WriteMesh(FixtureSphere(1, 12, 16), "Data/Editor/Meshes/Sphere.emd");
        for (const char* icon : {"fonar.EMD", "arrow.EMD", "Lamp.EMD"})
            WriteMesh(FixtureBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), std::string("Data/Editor/Meshes/") + icon);
        g_Device.SetView(MatrixLookAtLH({0, 0, -8}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100));
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        g_Scene.showAllIcons = false;
        GlobalGfx::TearDown();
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
    // A white ball of radius 1 at the origin, lit per pixel.
    static TNode_Model* LitBall() {
        auto* ball = Add<TNode_Model>("Model", "Ball");
        ball->LoadMesh("ball.emd", TNode_Model::kMeshFolder);
        ball->scale = {2, 2, 2};
        ball->Update(0);
        Modify<TNode_GFX_PerPixelLighting>(ball, "DynamicLghting");
        return ball;
    }
    static TNode_AmbientLight* Ambient(float r, float g, float b) {
        auto* a = Add<TNode_AmbientLight>("AmbientLight", "Ambient");
        a->R = r;
        a->G = g;
        a->B = b;
        return a;
    }
    static TNode_DirectionLight* Sun(float level, const Vec3& turn = {}) {
        auto* d = Add<TNode_DirectionLight>("DirectionLight", "Sun");
        d->R = d->G = d->B = level;
        d->Rotate(turn.x, turn.y, turn.z);
        return d;
    }
    // One frame of the scene's render pass.
    std::vector<uint32_t> Frame() {
        Clear();
        g_Scene.RenderPass(false);
        return Pixels();
    }
    // Points on the ball's near half, whose normals are the points themselves.
    static Vec3 Surface(float x, float y) { return {x, y, -std::sqrt(1 - x * x - y * y)}; }
};
}  // namespace

TEST_F(LightRender, DirectionLightBrightensTheSideFacingIt) {
    LitBall();
    Ambient(0.1f, 0.1f, 0.1f);
    TNode_DirectionLight* sun = Sun(0.8f);
    struct Case {
        Vec3 turn;          // the light's rotation, degrees about x, y, z
        Vec3 lit, unlit;    // a point facing the light and one facing away
    };
    const Case cases[] = {
        {{0, 0, 0}, Surface(0, 0.6f), Surface(0, -0.6f)},    // identity shines straight down
        {{0, 0, 90}, Surface(-0.6f, 0), Surface(0.6f, 0)},   // travelling +x lights the left
        {{0, 0, -90}, Surface(0.6f, 0), Surface(-0.6f, 0)},  // travelling -x lights the right
        {{180, 0, 0}, Surface(0, -0.6f), Surface(0, 0.6f)},  // shining up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "turn " << c.turn.x << " " << c.turn.y << " " << c.turn.z);
        sun->rotation = Matrix();
        sun->Rotate(c.turn.x, c.turn.y, c.turn.z);
        const std::vector<uint32_t> px = Frame();
        // White under ambient 0.1 plus 0.8 x cos: the lit point faces the
        // light at 0.6, the other not at all.
        EXPECT_NEAR(Grey(PixelAt(px, c.lit)), int((0.1f + 0.8f * 0.6f) * 255), 8);
        EXPECT_NEAR(Grey(PixelAt(px, c.unlit)), int(0.1f * 255), 4);
    }
    // Straight at the viewer: the middle is the brightest, the rim darker.
    sun->rotation = Matrix();
    sun->Rotate(-90, 0, 0);
    const std::vector<uint32_t> px = Frame();
    EXPECT_NEAR(Grey(PixelAt(px, Surface(0, 0))), int(0.9f * 255), 6);
    EXPECT_LT(Grey(PixelAt(px, Surface(0.8f, 0))), Grey(PixelAt(px, Surface(0, 0))) - 40);
}

TEST_F(LightRender, AmbientIsTheFirstAmbientLightOrTheModelsOwnColour) {
    TNode_Model* ball = LitBall();
    ball->R = 0.5f;
    ball->G = 0.8f;
    // No light at all: the ball's colour lights it, tinted by itself once more.
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), int(0.25f * 255), int(0.64f * 255), 255, 4);

    ball->R = ball->G = 1;
    Ambient(0.2f, 0.4f, 0.6f);
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), 51, 102, 153, 4);
    // A second ambient light changes nothing.
    Ambient(1, 0, 0);
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0.3f, 0.3f)), 51, 102, 153, 4);
}

TEST_F(LightRender, OnlyTheFirstFourDirectionLightsCount) {
    LitBall();
    Ambient(0, 0, 0);
    // Four grey lights straight at the viewer, 0.15 each.
    for (int i = 0; i < 4; ++i) Sun(0.15f, {-90, 0, 0});
    const uint32_t four = PixelAt(Frame(), Surface(0, 0));
    EXPECT_COLOUR_NEAR(four, 153, 153, 153, 5);
    // A fifth, strongly red one, is left out.
    TNode_DirectionLight* fifth = Sun(0, {-90, 0, 0});
    fifth->R = 1;
    const uint32_t five = PixelAt(Frame(), Surface(0, 0));
    EXPECT_COLOUR_NEAR(five, RedOf(four), GreenOf(four), BlueOf(four), 1);
    // With one of the four gone it counts.
    DestroyNode(g_Scene.objects[2]);
    g_Scene.objects.erase(g_Scene.objects.begin() + 2);
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), 255, 115, 115, 5);
}

// Each number of direction lights has its own program; the picture is the
// one the general four-light program gives.
TEST_F(LightRender, ProgramsByLightCountGiveTheGeneralPicture) {
    TNode_Model* ball = LitBall();
    ball->R = 0.9f;
    ball->B = 0.7f;
    const Vec3 turns[] = {{-90, 0, 0}, {0, 0, 60}, {-30, 40, 0}, {180, 0, 0}, {-60, -50, 0}};
    for (int lights = 0; lights <= 5; ++lights) {
        for (bool ambient : {false, true}) {
            SCOPED_TRACE(testing::Message() << lights << " direction lights, ambient " << ambient);
            g_Scene.ClearScene();
            ball = LitBall();
            ball->R = 0.9f;
            ball->B = 0.7f;
            if (ambient) Ambient(0.1f, 0.15f, 0.2f);
            for (int i = 0; i < lights; ++i) {
                TNode_DirectionLight* sun = Sun(0.25f, turns[i]);
                sun->G = 0.1f * float(i);
            }
            TNode_GFX_PerPixelLighting::byLightCount = false;
            const std::vector<uint32_t> general = Frame();
            TNode_GFX_PerPixelLighting::byLightCount = true;
            const std::vector<uint32_t> counted = Frame();
            ASSERT_EQ(general.size(), counted.size());
            int worst = 0, covered = 0;
            for (size_t i = 0; i < general.size(); ++i) {
                covered += Covered(general[i]) ? 1 : 0;
                worst = std::max({worst, std::abs(RedOf(general[i]) - RedOf(counted[i])),
                                  std::abs(GreenOf(general[i]) - GreenOf(counted[i])),
                                  std::abs(BlueOf(general[i]) - BlueOf(counted[i]))});
            }
            EXPECT_GT(covered, 300);
            EXPECT_LE(worst, 1);
        }
    }
}

// The technique is chosen by the scene's number of direction lights (at
// most four count); an effect without that technique draws its general one.
TEST_F(LightRender, TheTechniqueFollowsTheNumberOfDirectionLights) {
    const std::filesystem::path folder = dir.Path() / "counted";
    std::filesystem::create_directories(folder);
    WriteWholeFile((folder / "DynamicLighting.fx").string(),
                   "common { uniform mat4 matWorldViewProj; uniform vec4 paint; }\n"
                   "vertex V { void main() { gl_Position = vec4(a_position.xyz, 1.0) * matWorldViewProj; } }\n"
                   "pixel White { void main() { fragColor = vec4(1.0); } }\n"
                   "pixel Red { void main() { fragColor = vec4(1.0, 0.0, 0.0, 1.0); } }\n"
                   "pixel Green { void main() { fragColor = vec4(0.0, 1.0, 0.0, 1.0); } }\n"
                   "technique RenderEMD { pass P0 { vertex V; pixel White; } }\n"
                   "technique RenderEMD_Lights0 { pass P0 { vertex V; pixel Red; } }\n"
                   "technique RenderEMD_Lights2 { pass P0 { vertex V; pixel Green; } }\n");
    g_Shaders.Clear();
    ASSERT_EQ(g_Shaders.LoadFolder((folder.string() + "/").c_str()), 0);
    LitBall();
    const struct {
        int lights;
        int r, g, b;
    } cases[] = {{0, 255, 0, 0}, {1, 255, 255, 255}, {2, 0, 255, 0}, {3, 255, 255, 255}, {6, 255, 255, 255}};
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lights << " direction lights");
        for (; added < c.lights; ++added) Sun(0.5f);
        EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), c.r, c.g, c.b, 2);
    }
    TNode_GFX_PerPixelLighting::byLightCount = false;
    g_Scene.ClearScene();
    LitBall();
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), 255, 255, 255, 2);
    TNode_GFX_PerPixelLighting::byLightCount = true;
}

TEST_F(LightRender, TheLitModelDrawsOnlyThroughItsModifierAndFadesAsItself) {
    TNode_Model* ball = LitBall();
    Ambient(0.2f, 0.2f, 0.2f);
    // Drawn once, dark: the model's own (unlit, white) drawing is left out.
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), 51, 51, 51, 3);
    ball->Alpha = 0.5f;
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const int half = Grey(PixelAt(Frame(), Surface(0, 0)));
    EXPECT_GT(half, 10);
    EXPECT_LT(half, 40);
    ball->Alpha = 0.04f;
    EXPECT_FALSE(Covered(PixelAt(Frame(), Surface(0, 0))));
    ball->Alpha = 1;
    // A hidden model is not drawn by its modifier either.
    ball->Show(false);
    EXPECT_FALSE(Covered(PixelAt(Frame(), Surface(0, 0))));
    ball->Show(true);
    // A data tree without the lighting effect still shows the model, its own way.
    const std::filesystem::path plain = dir.Path() / "plain";
    std::filesystem::create_directories(plain);
    std::filesystem::copy_file(std::filesystem::path(VELMOR_SOURCE_DIR) / "data" / "Shaders" / "Single.fx",
                               plain / "Single.fx");
    g_Shaders.Clear();
    ASSERT_EQ(g_Shaders.LoadFolder((plain.string() + "/").c_str()), 0);
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), 255, 255, 255, 3);
    // Released, the modifier hands the model its own drawing back.
    TNode_GFX* lit = ball->gfx[0];
    lit->Release();
    delete lit;
    ball->gfx.clear();
    EXPECT_COLOUR_NEAR(PixelAt(Frame(), Surface(0, 0)), 255, 255, 255, 3);
}

TEST_F(LightRender, AnimatedModelsUseTheAnimatedLightingEffect) {
    auto* figure = Add<TNode_Model>("Model", "Figure");
    figure->LoadMesh("figure.emd", TNode_Model::kMeshFolder);
    CopyText(figure->AnimGraphName, "figure.eap");
    figure->LoadAnimGraph();
    figure->scale = {2, 2, 2};
    figure->Update(0);
    Modify<TNode_GFX_PerPixelLighting>(figure, "DynamicLghting");
    Ambient(0.3f, 0.3f, 0.3f);
    // The strip faces +y (its normals): a light from above brightens it.
    const int dim = Grey(PixelAt(Frame(), {0, 0, 0}));
    EXPECT_NEAR(dim, int(0.3f * 255), 4);
    Sun(0.5f);
    EXPECT_NEAR(Grey(PixelAt(Frame(), {0, 0, 0})), int(0.8f * 255), 6);
}

TEST_F(LightRender, LightsShowTheirIconsOnlyWhileEditing) {
    auto* lamp = Add<TNode_PointLight>("PointLight", "Lamp");
    lamp->Radius = 2;
    Add<TNode_AmbientLight>("AmbientLight", "Sky")->SetPosition(-2.5f, 0, 0);
    Add<TNode_DirectionLight>("DirectionLight", "Sun")->SetPosition(2.5f, 0, 0);
    for (TNode* n : g_Scene.objects) n->Update(0);
    auto count = [&] {
        int n = 0;
        for (uint32_t p : Frame()) n += Covered(p);
        return n;
    };
    auto at = [&](const Vec3& p) { return Covered(PixelAt(Frame(), p)); };
    EXPECT_EQ(count(), 0);
    g_Scene.showAllIcons = true;
    EXPECT_TRUE(at({0, 0, 0}));
    EXPECT_TRUE(at({-2.5f, 0, 0}));
    EXPECT_TRUE(at({2.5f, 0, 0}));
    const int icons = count();
    // Selected, the point light adds circles of its radius.
    g_Scene.showAllIcons = false;
    lamp->SetSelected(true);
    EXPECT_FALSE(at({-2.5f, 0, 0}));
    EXPECT_TRUE(at({0, 0, 0}));
    EXPECT_GT(count(), icons / 3 + 40);
    // Playing, nothing shows, selected or not.
    g_Scene.showAllIcons = true;
    g_Scene.playing = true;
    EXPECT_EQ(count(), 0);
    lamp->Render();  // even drawn directly
    int direct = 0;
    for (uint32_t p : Pixels()) direct += Covered(p);
    EXPECT_EQ(direct, 0);
}

namespace {
// A point light at the origin with a flare, and walls placed between it
// and the viewer. The flare is white (no texture) and added to the frame,
// so its pixels read its brightness.
class FlareRender : public LightRender {
protected:
    TNode_PointLight* light = nullptr;
    TNode_GFX_PL_Flare* flare = nullptr;
    std::vector<TNode_Model*> walls;

    void SetUp() override {
        LightRender::SetUp();
        // A wall 3 x 3 and 0.2 thick, drawn by the model at its centre.
        WriteMesh(FixtureBox({-1.5f, -1.5f, -0.1f}, {1.5f, 1.5f, 0.1f}), "Data/Meshes/wall.emd");
    }
    void MakeFlare() {
        light = Add<TNode_PointLight>("PointLight", "Lamp");
        flare = Modify<TNode_GFX_PL_Flare>(light, "PtL Flare");
        CopyText(flare->TexName, "none");
        flare->LoadTexture();
    }
    TNode_Model* Wall(const Vec3& centre) {
        auto* w = Add<TNode_Model>("Model", "Wall");
        w->LoadMesh("wall.emd", TNode_Model::kMeshFolder);
        w->scale = {3, 3, 3};
        w->SetPosition(centre.x, centre.y, centre.z);
        w->Update(0);
        walls.push_back(w);
        return w;
    }
    // Draws the walls, then the flare added to them; the flare's brightness
    // on the sprite beside the walls, 0..255.
    // The blend factors in force before it are those given.
    int FlareFrame(uint32_t srcBlend = D3DBLEND_ONE, uint32_t destBlend = D3DBLEND_ONE) {
        Clear();
        for (TNode_Model* w : walls)
            if (w->IsShown()) w->Render();
        g_Device.SetRenderState(D3DRS_SRCBLEND, srcBlend);
        g_Device.SetRenderState(D3DRS_DESTBLEND, destBlend);
        flare->Render();
        return Grey(PixelAt(Pixels(), {1.1f, 0, 0}));
    }
};
}  // namespace

TEST_F(FlareRender, BrightnessFollowsHowMuchOfTheLightIsHiddenOneFrameLate) {
    MakeFlare();
    ASSERT_TRUE(flare->QueriesAvailable());
    // In view. The first frame has no answer yet: the pair read was never issued.
    EXPECT_LT(FlareFrame(), 3);
    EXPECT_NEAR(FlareFrame(), 255, 2);
    EXPECT_FLOAT_EQ(flare->Visibility(), 1.0f);
    EXPECT_GT(flare->occlusion.Total(), 100u);

    // Wholly behind a wall a little in front of it (the sprite reaches out
    // beside the wall): dark from the next frame on.
    TNode_Model* wall = Wall({0, 0, -1});
    wall->scale = {1.2f, 1.2f, 1.2f};
    wall->Update(0);
    EXPECT_NEAR(FlareFrame(), 255, 2);  // still last frame's answer
    EXPECT_LT(FlareFrame(), 3);
    EXPECT_EQ(flare->occlusion.Visible(), 0u);
    EXPECT_LT(FlareFrame(), 3);

    // Half hidden: a wall whose edge runs through the light's middle.
    wall->SetPosition(-1.5f, 0, -1);
    wall->scale = {3, 3, 3};
    wall->Update(0);
    FlareFrame();
    const int half = FlareFrame();
    EXPECT_NEAR(half, 128, 12);
    EXPECT_NEAR(flare->Visibility(), 0.5f, 0.05f);

    // Out of the way again.
    wall->Show(false);
    FlareFrame();
    EXPECT_NEAR(FlareFrame(), 255, 2);
}

TEST_F(FlareRender, WhileTheGpuLagsTheLastCountsStandAndNoFrameWaits) {
    MakeFlare();
    ASSERT_TRUE(flare->QueriesAvailable());
    FlareFrame();
    EXPECT_NEAR(FlareFrame(), 255, 2);
    const uint64_t readings = flare->occlusion.Readings();
    // The light goes behind a wall while no count comes back: the frames go
    // on at once with the last counts (a waiting frame would never return).
    TNode_Model* wall = Wall({0, 0, -1});
    wall->scale = {1.2f, 1.2f, 1.2f};
    wall->Update(0);
    g_Device.GetDevice()->SimulatePendingQueries(true);
    for (int frame = 0; frame < 3; ++frame) EXPECT_NEAR(FlareFrame(), 255, 2) << frame;
    EXPECT_EQ(flare->occlusion.Readings(), readings);
    EXPECT_GT(flare->occlusion.Visible(), 100u);
    // Once the counts arrive, the hidden light shows as hidden.
    g_Device.GetDevice()->SimulatePendingQueries(false);
    EXPECT_LT(FlareFrame(), 3);
    EXPECT_EQ(flare->occlusion.Visible(), 0u);
    EXPECT_GT(flare->occlusion.Total(), 100u);
    EXPECT_EQ(flare->occlusion.Readings(), readings + 1);
}

TEST_F(FlareRender, WithoutOcclusionQueriesTheFlareIsFull) {
    g_Device.GetDevice()->SimulateNoOcclusionQueries(true);
    MakeFlare();
    g_Device.GetDevice()->SimulateNoOcclusionQueries(false);
    EXPECT_FALSE(flare->QueriesAvailable());
    Wall({0, 0, -1})->scale = {1.2f, 1.2f, 1.2f};
    walls[0]->Update(0);
    EXPECT_NEAR(FlareFrame(), 255, 2);  // from the first frame, hidden or not
    EXPECT_NEAR(FlareFrame(), 255, 2);
}

TEST_F(FlareRender, SpriteFacesTheCameraAtItsSizeAndLeavesTheStatesAsFound) {
    MakeFlare();
    flare->Size = 2;  // reaches 1 unit from the light each way
    light->SetPosition(0.5f, 0.5f, 0);
    FlareFrame();
    FlareFrame();
    const std::vector<uint32_t> px = Pixels();
    EXPECT_TRUE(Covered(PixelAt(px, {1.4f, 0.5f, 0})));
    EXPECT_TRUE(Covered(PixelAt(px, {0.5f, -0.4f, 0})));
    EXPECT_FALSE(Covered(PixelAt(px, {1.6f, 0.5f, 0})));
    EXPECT_FALSE(Covered(PixelAt(px, {0.5f, 1.6f, 0})));
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);

    // Seen from the side the sprite still faces the camera.
    g_Device.SetView(MatrixLookAtLH({8, 0, 0}, {0, 0, 0}, {0, 1, 0}));
    light->SetPosition(0, 0, 0);
    FlareFrame();
    Clear();
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    flare->Render();
    const std::vector<uint32_t> side = Pixels();
    EXPECT_TRUE(Covered(PixelAt(side, {0, 0, 0.9f})));
    EXPECT_FALSE(Covered(PixelAt(side, {0, 0, 1.2f})));

    // A light exactly in the camera's plane draws nothing.
    light->SetPosition(8, 0.5f, 0);
    Clear();
    flare->Render();
    int n = 0;
    for (uint32_t p : Pixels()) n += Covered(p);
    EXPECT_EQ(n, 0);
}

TEST_F(FlareRender, TheRenderPassDrawsFlaresAfterTheModels) {
    MakeFlare();
    Wall({0, 0, -1})->scale = {1.2f, 1.2f, 1.2f};
    walls[0]->Update(0);
    g_Scene.playing = true;
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // The wall (layer 1) is in the depth buffer when the flare (layer 12)
    // counts its sphere: hidden.
    Frame();
    Frame();
    EXPECT_EQ(flare->occlusion.Visible(), 0u);
    EXPECT_GT(flare->occlusion.Total(), 100u);
    // Hidden lights are not measured or drawn.
    light->Show(false);
    const uint32_t total = flare->occlusion.Total();
    walls[0]->Show(false);
    Frame();
    EXPECT_EQ(flare->occlusion.Total(), total);
}

// The flare's brightness is its own: whatever factors were left in force
// (the saver's baseline adds by source alpha; an emitter that drew leaves
// one to one), a half-hidden lamp is half bright, and the factors go back
// as they were found.
TEST_F(FlareRender, AHalfHiddenLampIsHalfBrightWhateverBlendingDrewBefore) {
    MakeFlare();
    Wall({-1.5f, 0, -1});
    const std::pair<uint32_t, uint32_t> before[] = {{D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                                    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                                    {D3DBLEND_ONE, D3DBLEND_ZERO},
                                                    {D3DBLEND_ONE, D3DBLEND_ONE}};
    for (const auto& [src, dest] : before) {
        SCOPED_TRACE(testing::Message() << src << "/" << dest);
        FlareFrame(src, dest);
        EXPECT_NEAR(FlareFrame(src, dest), 128, 12);
        EXPECT_EQ(g_Device.GetRenderState(D3DRS_SRCBLEND), src);
        EXPECT_EQ(g_Device.GetRenderState(D3DRS_DESTBLEND), dest);
    }
}

// In the scene's pass a lamp does not pulse with an unrelated emitter's
// bursts: the same with the emitter drawing particles and without it.
TEST_F(FlareRender, AnUnrelatedEmitterDoesNotChangeTheLampsBrightness) {
    g_Scene.playing = true;
    auto lamp = [&](bool emitter) {
        g_Scene.ClearScene();
        walls.clear();
        MakeFlare();
        Wall({-1.5f, 0, -1});
        if (emitter) {
            // High above, out of the picture.
            auto* e = Add<TNode_ParticaleEmmiter>("ParticaleEmmiter", "Sparks");
            e->SetPosition(0, 40, 0);
            e->active = true;
            e->Update(0.5f);
            EXPECT_GT(e->sim.Living(), 0);
        }
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        Frame();
        g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        return Grey(PixelAt(Frame(), {1.1f, 0, 0}));
    };
    const int alone = lamp(false), beside = lamp(true);
    EXPECT_NEAR(alone, 128, 12);
    EXPECT_NEAR(beside, alone, 4);
}
