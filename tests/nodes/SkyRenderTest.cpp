// The sky box, the sun, billboards and the fade drawn for real: the sky
// turns with the camera but never moves with it and lies behind everything;
// the sun's corona and flares follow its visibility as the occlusion
// queries measure it; billboards face the camera; the fades' opacity on
// screen half-way and at the end of their durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "contentio/ModelWriters.h"
#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_Model.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "nodes/sky/TNode_Fade.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/sky/TNode_Sun.h"
#include "platform/ImageCodec.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
void WriteMesh(const TMeshData& mesh, const std::string& path) {
    const std::vector<uint8_t> bytes = WriteEmd(mesh);
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

int Grey(uint32_t p) { return (RedOf(p) + GreenOf(p) + BlueOf(p)) / 3; }

// One colour a face: Front, Back, Right, Left, Up, Down.
const uint32_t kFaceColours[6] = {0xFF0000C8, 0xFFC80000, 0xFF00C800, 0xFFC8C800, 0xFF00C8C8, 0xFFC800C8};

class SkyRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Meshes");
        std::filesystem::create_directories("Data/Editor/Meshes");
        std::filesystem::create_directories("Data/Textures/SkyBox");
        // The sun's icon, also the mesh its queries count: a unit cube.
        WriteMesh(FixtureBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}), "Data/Editor/Meshes/arrow.EMD");
        // A wall 3 x 3 and 0.2 thick, drawn by the model at its centre.
        WriteMesh(FixtureBox({-1.5f, -1.5f, -0.1f}, {1.5f, 1.5f, 0.1f}), "Data/Meshes/wall.emd");
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(WritePngFile("Data/Textures/SkyBox/" + std::string(TNode_SkyBox::kSideNames[i]) + ".png",
                                     std::vector<uint32_t>(16, kFaceColours[i]), 4, 4));
        Look({0, 0, 0}, {0, 0, 1});
        g_Device.SetProjection(MatrixPerspectiveFovLH(60 * kDegToRad, 4.0f / 3.0f, 1, 5000));
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        GlobalGfx::TearDown();
    }
    static void Look(const Vec3& eye, const Vec3& dir, const Vec3& up = {0, 1, 0}) {
        g_Device.SetView(MatrixLookAtLH(eye, eye + dir, up));
    }
    template <class T>
    static T* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        n->Update(0);
        return static_cast<T*>(n);
    }
    TNode_SkyBox* Sky() {
        auto* sky = Add<TNode_SkyBox>("SkyBox", "Sky");
        for (int i = 0; i < 6; ++i) sky->LoadSide(i, (std::string(TNode_SkyBox::kSideNames[i]) + ".png").c_str());
        return sky;
    }
    // A wall model, width x width, facing the camera along z.
    TNode_Model* Wall(const Vec3& centre, float width) {
        auto* w = Add<TNode_Model>("Model", "Wall");
        w->LoadMesh("wall.emd", TNode_Model::kMeshFolder);
        w->scale = {width, width, width};
        w->SetPosition(centre.x, centre.y, centre.z);
        w->Update(0);
        return w;
    }
    std::vector<uint32_t> Frame(uint32_t background = 0xFF000000) {
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, background, 1.0f, 0);
        g_Scene.RenderPass(false);
        return Pixels();
    }
    // The pixel seen in a direction from the eye.
    uint32_t Towards(const std::vector<uint32_t>& px, const Vec3& dir) {
        const Matrix& inv = g_Device.GetInvView();
        return PixelAt(px, Vec3{inv.m[3][0], inv.m[3][1], inv.m[3][2]} + Vec3Normalize(dir) * 10);
    }
    static void ExpectColour(uint32_t pixel, uint32_t want, int tolerance = 3) {
        EXPECT_COLOUR_NEAR(pixel, RedOf(want), GreenOf(want), BlueOf(want), tolerance);
    }
};
}  // namespace

TEST_F(SkyRender, EachFaceLiesWhereItsSideSays) {
    Sky();
    struct Case {
        Vec3 dir, up;
        int face;
    };
    const Case cases[] = {{{0, 0, 1}, {0, 1, 0}, 0},  {{0, 0, -1}, {0, 1, 0}, 1}, {{1, 0, 0}, {0, 1, 0}, 2},
                          {{-1, 0, 0}, {0, 1, 0}, 3}, {{0, 1, 0}, {0, 0, 1}, 4},  {{0, -1, 0}, {0, 0, 1}, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(TNode_SkyBox::kSideNames[c.face]);
        Look({0, 0, 0}, c.dir, c.up);
        const std::vector<uint32_t> px = Frame();
        // The whole picture is that face, edge to edge.
        for (uint32_t p : {px.front(), px[px.size() / 2 + kWidth / 2], px.back()}) ExpectColour(p, kFaceColours[c.face]);
    }
    // A side without a texture is drawn white.
    DestroyNode(g_Scene.objects[0]);
    g_Scene.objects.erase(g_Scene.objects.begin());
    Add<TNode_SkyBox>("SkyBox", "Bare");
    Look({0, 0, 0}, {0, 0, 1});
    ExpectColour(Frame()[kWidth * kHeight / 2], 0xFFFFFFFF);
}

TEST_F(SkyRender, MovingLeavesTheSkyAsItIsTurningMovesIt) {
    Sky();
    // Looking at the corner of three faces, where any shift would show.
    const Vec3 dir{1, 0.6f, 1};
    Look({0, 0, 0}, dir);
    const std::vector<uint32_t> here = Frame();
    ExpectColour(Towards(here, {1, 0.3f, 1.6f}), kFaceColours[0]);
    ExpectColour(Towards(here, {1.6f, 0.3f, 1}), kFaceColours[2]);
    ExpectColour(Towards(here, {1, 1.6f, 1}), kFaceColours[4]);
    for (const Vec3& eye : {Vec3{300, 0, 0}, Vec3{0, 200, -500}, Vec3{-900, -100, 900}}) {
        Look(eye, dir);
        const std::vector<uint32_t> moved = Frame();
        int differ = 0;
        for (size_t i = 0; i < here.size(); ++i) differ += std::abs(Grey(moved[i]) - Grey(here[i])) > 2;
        EXPECT_EQ(differ, 0) << "eye " << eye.x << " " << eye.y << " " << eye.z;
    }
    // Turned a little, the corner moves across the picture.
    Look({0, 0, 0}, {1.2f, 0.6f, 1});
    const std::vector<uint32_t> turned = Frame();
    int differ = 0;
    for (size_t i = 0; i < here.size(); ++i) differ += std::abs(Grey(turned[i]) - Grey(here[i])) > 2;
    EXPECT_GT(differ, 200);
    // The sky leaves the view, world and depth test as it found them.
    Look({5, 1, 2}, dir);
    const Matrix before = g_Device.GetView();
    Frame();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(g_Device.GetView().m[r][c], before.m[r][c]);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ZENABLE), 1u);
}

TEST_F(SkyRender, TheSkyIsBehindEveryObjectNearOrFar) {
    // Made after the walls, still drawn before them.
    TNode_Model* near = Wall({-1, 0, 5}, 1);
    TNode_Model* far = Wall({400, 0, 1500}, 300);  // beyond the box's faces
    Sky();
    g_Scene.playing = true;
    const std::vector<uint32_t> px = Frame();
    ExpectColour(PixelAt(px, near->position), 0xFFFFFFFF);
    ExpectColour(PixelAt(px, far->position), 0xFFFFFFFF);
    ExpectColour(PixelAt(px, {-400, 0, 1000}), kFaceColours[0]);
}

namespace {
// A sun whose flare sprites and corona are plain squares (no textures), in
// a scene looking along +z.
class SunRender : public SkyRender {
protected:
    TNode_Sun* sun = nullptr;

    void SetUp() override {
        SkyRender::SetUp();
        sun = Add<TNode_Sun>("Sun", "Sun");
        g_Scene.playing = true;
    }
    // Points the sun's y axis along dir.
    void Aim(const Vec3& dir) {
        const Vec3 y = Vec3Normalize(dir);
        const Vec3 x = Vec3Normalize(Vec3Cross(std::fabs(y.y) > 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0}, y));
        const Vec3 z = Vec3Cross(x, y);
        sun->rotation = Matrix();
        const Vec3 rows[3] = {x, y, z};
        for (int r = 0; r < 3; ++r) {
            sun->rotation.m[r][0] = rows[r].x;
            sun->rotation.m[r][1] = rows[r].y;
            sun->rotation.m[r][2] = rows[r].z;
        }
    }
    static Vec3 AtDegrees(float degrees) { return {std::sin(degrees * kDegToRad), 0, std::cos(degrees * kDegToRad)}; }
    // Only one flare element shows, in this grey; the corona is black.
    void OnlyElement(size_t index, int level) {
        sun->coronaColor[0] = sun->coronaColor[1] = sun->coronaColor[2] = 0;
        for (size_t i = 0; i < sun->flare.size(); ++i) {
            const int c = i == index ? level : 0;
            sun->flare[i].r = sun->flare[i].g = sun->flare[i].b = c;
        }
    }
    // Only the corona shows.
    void OnlyCorona() {
        for (auto& e : sun->flare) e.r = e.g = e.b = 0;
    }
    // The pixel at a point of the viewport given in fractions.
    static uint32_t ScreenAt(const std::vector<uint32_t>& px, float x, float y) {
        const int ix = std::clamp(int(x * kWidth), 0, kWidth - 1), iy = std::clamp(int(y * kHeight), 0, kHeight - 1);
        return px[size_t(iy) * kWidth + size_t(ix)];
    }
};
}  // namespace

TEST_F(SunRender, CoronaSizeAndTheConeItShowsIn) {
    OnlyCorona();
    struct Case {
        float degrees;
        bool drawn;
        float size;  // the corona's height, viewport fractions
    };
    const Case cases[] = {{0, true, 1.1f}, {11, true, 0.725f}, {25, true, 0.35f}, {34, true, 0.35f},
                          {36, false, 0},  {120, false, 0},    {180, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        Aim(AtDegrees(c.degrees));
        const int pair = sun->occlusion.Pair();
        const std::vector<uint32_t> px = Frame();
        EXPECT_EQ(sun->drawn, c.drawn);
        if (!c.drawn) {
            // Beyond the cone or behind the camera: nothing drawn, nothing counted.
            int covered = 0;
            for (uint32_t p : px) covered += Covered(p);
            EXPECT_EQ(covered, 0);
            EXPECT_EQ(sun->occlusion.Pair(), pair);
            continue;
        }
        EXPECT_NEAR(sun->angle, c.degrees, 0.01f);
        EXPECT_NE(sun->occlusion.Pair(), pair);
        // The sun's place on the screen, where the corona is centred.
        const Vec3 ndc = Vec3TransformCoord(AtDegrees(c.degrees) * 350, g_Device.GetView() * g_Device.GetProjection());
        EXPECT_NEAR(sun->screenX, (ndc.x + 1) / 2, 1e-3f);
        EXPECT_NEAR(sun->screenY, 0.5f, 1e-3f);
        ExpectColour(ScreenAt(px, sun->screenX, 0.5f), 0xFFE6B437);
        // Its height on the screen: the covered run of the sun's column.
        int rows = 0;
        const int column = std::clamp(int(sun->screenX * kWidth), 0, kWidth - 1);
        for (int y = 0; y < kHeight; ++y) rows += Covered(px[size_t(y) * kWidth + size_t(column)]);
        EXPECT_NEAR(rows, std::min(float(kHeight), c.size * kHeight), 2.0f);
    }
}

TEST_F(SunRender, CoronaDarkensByTheShareOfTheSunHidden) {
    OnlyCorona();
    Aim({0, 0, 1});
    // No answer yet counts as seen.
    Frame();
    EXPECT_FLOAT_EQ(sun->visibility, 1.0f);
    const std::vector<uint32_t> open = Frame();
    EXPECT_GT(sun->occlusion.Total(), 20u);
    EXPECT_EQ(sun->occlusion.Visible(), sun->occlusion.Total());
    ExpectColour(ScreenAt(open, 0.75f, 0.5f), 0xFFE6B437);

    // A wall near the camera whose edge runs through the sun's middle:
    // half of the test mesh is hidden, the corona at half its colour.
    TNode_Model* wall = Wall({-10, 0, 5}, 20);
    Frame();
    const std::vector<uint32_t> half = Frame();
    EXPECT_NEAR(sun->visibility, 0.5f, 0.04f);
    ExpectColour(ScreenAt(half, 0.75f, 0.5f), 0xFF735A1B, 6);  // (115, 90, 27)

    // Wholly hidden: black from the frame after.
    wall->scale = {2, 2, 2};
    wall->SetPosition(0, 0, 5);
    wall->Update(0);
    Frame();
    EXPECT_NEAR(sun->visibility, 0.5f, 0.04f);  // still the last frame's count
    const std::vector<uint32_t> hidden = Frame();
    EXPECT_EQ(sun->occlusion.Visible(), 0u);
    EXPECT_FLOAT_EQ(sun->visibility, 0.0f);
    EXPECT_FALSE(Covered(ScreenAt(hidden, 0.95f, 0.05f)));
}

TEST_F(SunRender, FlaresAppearFacingTheSunAndFadeWhenItIsCovered) {
    // The sun 15 degrees to the right; the element at 0.95 lies across the
    // centre, on the left, away from the wall that will cover the sun.
    OnlyElement(5, 200);
    Aim(AtDegrees(15));
    Frame();
    const std::vector<uint32_t> seen = Frame();
    ASSERT_TRUE(sun->drawn);
    float cx = 0, cy = 0;
    TNode_Sun::ElementCentre(0.95f, sun->screenX, sun->screenY, cx, cy);
    EXPECT_LT(cx, 0.5f);
    EXPECT_NEAR(Grey(ScreenAt(seen, cx, cy)), 200, 3);
    // Its size: 0.15 of the height, 0.75 of that across.
    EXPECT_TRUE(Covered(ScreenAt(seen, cx, cy + 0.06f)));
    EXPECT_FALSE(Covered(ScreenAt(seen, cx, cy + 0.09f)));
    EXPECT_TRUE(Covered(ScreenAt(seen, cx + 0.045f, cy)));
    EXPECT_FALSE(Covered(ScreenAt(seen, cx + 0.07f, cy)));

    // Turned away beyond the cone, no flare at all.
    Aim(AtDegrees(50));
    int covered = 0;
    for (uint32_t p : Frame()) covered += Covered(p);
    EXPECT_EQ(covered, 0);

    // Covered by a wall in the sun's direction, the flare fades out.
    Aim(AtDegrees(15));
    const Vec3 at = AtDegrees(15) * 5;
    TNode_Model* wall = Wall(at, 2);
    Frame();
    const std::vector<uint32_t> hidden = Frame();
    EXPECT_EQ(sun->occlusion.Visible(), 0u);
    EXPECT_LT(Grey(ScreenAt(hidden, cx, cy)), 3);
    // Half covered (the counting mesh is a few pixels across, so about
    // half), as bright as the counts say.
    wall->SetPosition(at.x - 1, at.y, at.z);
    wall->Update(0);
    Frame();
    const std::vector<uint32_t> half = Frame();
    EXPECT_GT(sun->visibility, 0.3f);
    EXPECT_LT(sun->visibility, 0.7f);
    EXPECT_FLOAT_EQ(sun->visibility, float(sun->occlusion.Visible()) / float(sun->occlusion.Total()));
    EXPECT_NEAR(Grey(ScreenAt(half, cx, cy)), int(200 * sun->visibility), 3);
}

TEST_F(SunRender, LeavesTheStatesAsFound) {
    Aim({0, 0, 1});
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    Frame();
    EXPECT_TRUE(sun->drawn);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ZWRITEENABLE), 1u);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_COLORWRITEENABLE), 0xFu);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_SRCBLEND), uint32_t(D3DBLEND_SRCALPHA));
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_DESTBLEND), uint32_t(D3DBLEND_INVSRCALPHA));
}

namespace {
// An uncompressed 32-bit TGA of one colour (A8R8G8B8), side x side.
void WriteTga(const std::string& path, int side, uint32_t colour) {
    std::string bytes(18, '\0');
    bytes[2] = 2;  // true colour, uncompressed
    bytes[12] = char(side & 0xFF);
    bytes[13] = char(side >> 8);
    bytes[14] = char(side & 0xFF);
    bytes[15] = char(side >> 8);
    bytes[16] = 32;
    bytes[17] = 8;  // eight alpha bits
    for (int i = 0; i < side * side; ++i)
        for (int k = 0; k < 4; ++k) bytes.push_back(char((colour >> (8 * k)) & 0xFF));
    WriteWholeFile(path, bytes);
}
}  // namespace

// Suns by the hundred draw the same pictures from the cache: each file is
// loaded once. Release gives back what a sun owns (its quad and queries)
// and leaves the shared pictures to the suns still there.
TEST_F(SunRender, ManySunsShareTheirTexturesAndReleaseFreesWhatEachOwns) {
    std::filesystem::create_directories("Data/Textures/Sun");
    for (const char* file : {"corona.tga", "coronacircle.tga", "coronaringa.tga"})
        WriteTga(std::string("Data/Textures/Sun/") + file, 64, 0xFFFFFFFF);
    const int before = g_Textures.Count();
    std::vector<TNode_Sun*> suns;
    for (int i = 0; i < 500; ++i) suns.push_back(Add<TNode_Sun>("Sun", "Sun"));
    EXPECT_LE(g_Textures.Count() - before, 3);
    for (TNode_Sun* s : suns)
        for (size_t k = 0; k < s->textures.size(); ++k) {
            ASSERT_TRUE(g_Textures.IsLoaded(s->textures[k].index)) << k;
            ASSERT_EQ(s->textures[k].index, suns[0]->textures[k].index) << k;
        }
    EXPECT_EQ(suns[0]->textures[2].index, suns[0]->textures[3].index);

    TNode_Sun* first = suns.front();
    TNode_Sun* last = suns.back();
    Aim({0, 0, 1});
    first->rotation = last->rotation = sun->rotation;
    Frame();
    ASSERT_TRUE(first->drawn);
    const TBufferRef quad = first->quad;
    ASSERT_NE(g_Buffers.VertexBuffer(quad), nullptr);
    first->Release();
    g_Scene.objects.erase(std::find(g_Scene.objects.begin(), g_Scene.objects.end(), first));
    delete first;
    EXPECT_EQ(g_Buffers.VertexBuffer(quad), nullptr);
    // The others still show their corona from the shared pictures.
    for (TNode_Sun* s : suns)
        if (s != first) s->Show(false);
    last->Show(true);
    sun->Show(false);
    const std::vector<uint32_t> px = Frame();
    EXPECT_TRUE(last->drawn);
    EXPECT_TRUE(g_Textures.IsLoaded(last->textures[0].index));
    EXPECT_TRUE(Covered(ScreenAt(px, 0.5f, 0.5f)));
}

namespace {
class BillboardRender : public SkyRender {
protected:
    TNode_BillBoards* bb = nullptr;
    void SetUp() override {
        SkyRender::SetUp();
        bb = Add<TNode_BillBoards>("BillBoards", "Lamps");
        CopyText(bb->TexName, "none");
        bb->LoadTexture();
        Look({0, 0, -8}, {0, 0, 1});
    }
};
}  // namespace

TEST_F(BillboardRender, BillboardsFaceTheCameraFromAnyViewpoint) {
    bb->billboards = {{0.5f, 0.5f, 0, 2, 1}};
    const std::vector<uint32_t> front = Frame();
    EXPECT_EQ(bb->LastDrawn(), 1);
    ExpectColour(PixelAt(front, {0.5f, 0.5f, 0}), 0xFFFFFFFF);
    EXPECT_TRUE(Covered(PixelAt(front, {1.4f, 0.5f, 0})));
    EXPECT_TRUE(Covered(PixelAt(front, {0.5f, -0.4f, 0})));
    EXPECT_FALSE(Covered(PixelAt(front, {1.6f, 0.5f, 0})));
    EXPECT_FALSE(Covered(PixelAt(front, {0.5f, 1.6f, 0})));
    // From the side, and from above at a slant, still a full square.
    const Vec3 centre{0.5f, 0.5f, 0};
    const Vec3 eyes[] = {{8, 0.5f, 0}, {3, 7, -4}};
    for (const Vec3& eye : eyes) {
        SCOPED_TRACE(eye.x);
        Look(eye, centre - eye);
        const std::vector<uint32_t> px = Frame();
        const Matrix& inv = g_Device.GetInvView();
        const Vec3 right{inv.m[0][0], inv.m[0][1], inv.m[0][2]}, up{inv.m[1][0], inv.m[1][1], inv.m[1][2]};
        EXPECT_TRUE(Covered(PixelAt(px, centre + right * 0.9f)));
        EXPECT_TRUE(Covered(PixelAt(px, centre - up * 0.9f)));
        EXPECT_FALSE(Covered(PixelAt(px, centre + right * 1.2f)));
        EXPECT_FALSE(Covered(PixelAt(px, centre + up * 1.2f)));
    }
    // A billboard exactly in the camera's plane is left out that frame.
    Look({0, 0, -8}, {0, 0, 1});
    bb->billboards.push_back({3, 0, -8, 1, 1});
    Frame();
    EXPECT_EQ(bb->LastDrawn(), 1);
}

TEST_F(BillboardRender, ManyBillboardsDrawFromOneBufferWithTheirOwnBrightness) {
    // A 5 x 4 grid, brightness growing along it.
    for (int i = 0; i < 20; ++i)
        bb->billboards.push_back({float(i % 5) * 1.2f - 2.4f, float(i / 5) * 1.2f - 1.8f, 0, 0.6f, float(i + 1) / 20});
    bb->SetPosition(0, 0, 2);
    const std::vector<uint32_t> px = Frame();
    EXPECT_EQ(bb->LastDrawn(), 20);
    for (int i : {0, 7, 19}) {
        SCOPED_TRACE(i);
        const auto& b = bb->billboards[size_t(i)];
        EXPECT_NEAR(Grey(PixelAt(px, bb->WorldPosition(b))), int(b.power * 255), 3);
    }
    // Between them, nothing.
    EXPECT_FALSE(Covered(PixelAt(px, {-1.8f, -1.2f, 2})));
    // Hidden behind nearer geometry.
    Wall({-2.4f * 0.9f, -1.8f * 0.9f, 1}, 0.5f);
    const std::vector<uint32_t> behind = Frame();
    ExpectColour(PixelAt(behind, {-2.4f, -1.8f, 2}), 0xFFFFFFFF);  // the wall, unlit white
    // An empty cloud draws nothing and needs no buffer.
    auto* empty = Add<TNode_BillBoards>("BillBoards", "None");
    Frame();
    EXPECT_EQ(empty->LastDrawn(), 0);
    EXPECT_EQ(empty->vertices, -1);
}

TEST_F(BillboardRender, AppearAndVanishFadeTheCloudOnScreen) {
    bb->billboards = {{0, 0, 0, 2, 1}};
    bb->init_overall_power = 0;
    g_Scene.playing = true;
    bb->Start();
    EXPECT_FALSE(Covered(PixelAt(Frame(), {0, 0, 0})));
    TCommandParams p = {};
    CopyText(p[0], "2");
    bb->Command("appear", 1, p);
    for (int i = 0; i < 25; ++i) g_Scene.Update(0.04f);
    EXPECT_NEAR(Grey(PixelAt(Frame(), {0, 0, 0})), 127, 3);
    for (int i = 0; i < 26; ++i) g_Scene.Update(0.04f);
    EXPECT_NEAR(Grey(PixelAt(Frame(), {0, 0, 0})), 255, 1);
    CopyText(p[0], "1");
    bb->Command("vanish", 1, p);
    for (int i = 0; i < 25; ++i) g_Scene.Update(0.02f);
    EXPECT_NEAR(Grey(PixelAt(Frame(), {0, 0, 0})), 127, 3);
    for (int i = 0; i < 26; ++i) g_Scene.Update(0.02f);
    EXPECT_LT(Grey(PixelAt(Frame(), {0, 0, 0})), 2);
    // A zero duration switches at once, before the next frame.
    CopyText(p[0], "0");
    bb->Command("appear", 1, p);
    EXPECT_NEAR(Grey(PixelAt(Frame(), {0, 0, 0})), 255, 1);
}

namespace {
class FadeRender : public SkyRender {
protected:
    static constexpr uint32_t kGrey = 0xFF808080;
    TNode_Fade* fade = nullptr;
    void SetUp() override {
        SkyRender::SetUp();
        fade = Add<TNode_Fade>("Fade", "Curtain");
        g_Scene.playing = true;
        fade->Start();
    }
    int Centre() { return Grey(Frame(kGrey)[size_t(kHeight / 2) * kWidth + kWidth / 2]); }
    void Send(const char* command, const char* seconds) {
        TCommandParams p = {};
        CopyText(p[0], seconds);
        fade->Command(command, 1, p);
    }
};
}  // namespace

TEST_F(FadeRender, FullOpacityCoversThePictureWithTheColour) {
    EXPECT_NEAR(Centre(), 128, 1);  // opacity 0: nothing
    fade->opacity = 1;
    struct Case {
        float r, g, b;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 1}, Case{1, 0.5f, 0}}) {
        fade->R = c.r;
        fade->G = c.g;
        fade->B = c.b;
        const std::vector<uint32_t> px = Frame(kGrey);
        for (uint32_t p : {px.front(), px[px.size() / 2], px.back()})
            EXPECT_COLOUR_NEAR(p, int(c.r * 255), int(c.g * 255), int(c.b * 255), 1);
    }
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ZENABLE), 1u);
    EXPECT_EQ(g_Device.GetRenderState(D3DRS_ALPHABLENDENABLE), 0u);
    // In the editor it shows only while selected, and at full opacity.
    g_Scene.playing = false;
    fade->R = fade->G = fade->B = 0;
    fade->Update(0.04f);
    EXPECT_NEAR(Centre(), 128, 1);
    fade->SetSelected(true);
    EXPECT_LT(Centre(), 2);
}

TEST_F(FadeRender, AppearAndVanishOverTheirDurations) {
    fade->R = fade->G = fade->B = 1;
    Send("appear", "2");
    for (int i = 0; i < 25; ++i) g_Scene.Update(0.04f);
    // Half-way: half the grey plus half the white.
    EXPECT_NEAR(Centre(), 191, 3);
    for (int i = 0; i < 26; ++i) g_Scene.Update(0.04f);
    EXPECT_NEAR(Centre(), 255, 1);
    Send("vanish", "0.5");
    for (int i = 0; i < 25; ++i) g_Scene.Update(0.01f);
    EXPECT_NEAR(Centre(), 191, 3);
    for (int i = 0; i < 26; ++i) g_Scene.Update(0.01f);
    EXPECT_NEAR(Centre(), 128, 1);
    // A zero duration: done in the next frame.
    fade->R = fade->G = fade->B = 0;
    Send("appear", "0");
    g_Scene.Update(0.04f);
    EXPECT_LT(Centre(), 2);
    Send("vanish", "0");
    g_Scene.Update(0.04f);
    EXPECT_NEAR(Centre(), 128, 1);
}
