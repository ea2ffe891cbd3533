// Particle emitters drawn for real on the software GL driver, pixels read
// back: squares that face the camera from any viewpoint, blending over what
// is already drawn, and model emitters drawing copies of their model (and
// stand-ins once it is gone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_Model.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelBoxEmmiter.h"
#include "platform/ImageCodec.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
constexpr float kTiny = 1e-4f;

class ParticleRender : public GlobalGfx {
protected:
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        std::filesystem::create_directories("Data/Meshes");
        std::filesystem::create_directories("Data/Textures");
        WriteFigureFiles("Data/Meshes/", "\\Data\\Meshes\\");
        std::srand(5);
        View({0, 0, -8});
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        GlobalGfx::TearDown();
    }
    static void View(const Vec3& eye) {
        g_Device.SetView(MatrixLookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100));
    }
    template <class T>
    static T* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        return static_cast<T*>(n);
    }
    // One still particle of edge length size at the origin, fully faded in.
    static TNode_ParticaleEmmiter* OneSprite(float size, const char* texture = "none") {
        auto* e = Add<TNode_ParticaleEmmiter>("ParticaleEmmiter", "Sprite");
        e->LoadTexture(texture);
        TParticleSpawn& s = e->sim.spawn;
        s.NumPerSpawn = 1;
        s.MinSpeed = s.MaxSpeed = 0;
        s.MinTimeLife = s.MaxTimeLife = 100;
        s.TimeToSpawn = 50;
        s.WhenBlend = 0;
        s.InitSize = s.FinalSize = size;
        e->Update(kTiny);
        return e;
    }
    static void Remove(TNode* n) {
        g_Scene.objects.erase(std::find(g_Scene.objects.begin(), g_Scene.objects.end(), n));
        n->Release();
        delete n;
    }
    struct Extent {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1, covered = 0;
        int Width() const { return x1 - x0 + 1; }
        int Height() const { return y1 - y0 + 1; }
    };
    Extent Covering(const std::vector<uint32_t>& px) {
        Extent e;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (!Covered(px[size_t(y) * kWidth + size_t(x)])) continue;
                e.x0 = std::min(e.x0, x);
                e.x1 = std::max(e.x1, x);
                e.y0 = std::min(e.y0, y);
                e.y1 = std::max(e.y1, y);
                ++e.covered;
            }
        return e;
    }
};
}  // namespace

TEST_F(ParticleRender, SpritesAreSquaresFacingTheCameraFromAnyViewpoint) {
    TNode_ParticaleEmmiter* e = OneSprite(2);
    const int buffers = g_Buffers.VertexBufferCount();
    // From straight ahead, from the side and above, and from behind: a
    // square fixed in the world would shrink to a sliver or a rhombus.
    const Vec3 eyes[] = {{0, 0, -8}, {6, 4, 5}, {-1, -6, 5.5f}};
    for (const Vec3& eye : eyes) {
        SCOPED_TRACE(testing::Message() << "eye " << eye.x << ", " << eye.y << ", " << eye.z);
        View(eye);
        Clear();
        e->Update(0.04f);
        e->Render();
        EXPECT_EQ(e->LastDrawn(), 1);
        const std::vector<uint32_t> px = Pixels();
        const Extent box = Covering(px);
        // Edge 2 at the eye's distance through a 45 degree field 96 pixels high.
        const float side = 2.0f / (2 * Vec3Length(eye) * std::tan(22.5f * kDegToRad)) * kHeight;
        EXPECT_NEAR(box.Width(), side, 2.5f);
        EXPECT_NEAR(box.Height(), side, 2.5f);
        EXPECT_GE(box.covered, int(0.9f * box.Width() * box.Height()));
        // Additive over black: the vertex colour, 0.6 of full brightness.
        EXPECT_COLOUR_NEAR(PixelAt(px, {0, 0, 0}), 153, 153, 153, 3);
    }
    // Every frame rewrites the one buffer: nothing new in the pool.
    EXPECT_EQ(g_Buffers.VertexBufferCount(), buffers);
}

TEST_F(ParticleRender, SpritesBlendOverTheScene) {
    // The scene: a lit box behind the particles, depth-tested.
    auto* wall = Add<TNode_Model>("Model", "Wall");
    wall->LoadMesh("box.emd", TNode_Model::kMeshFolder);
    wall->scale = {3, 3, 3};
    wall->SetPosition(0, 0, 2);
    wall->R = 0.2f;
    wall->G = 0.5f;
    wall->B = 0.9f;
    wall->Update(0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    auto sceneOnly = [&] {
        Clear();
        wall->Render();
        return PixelAt(Pixels(), {0, 0, 0});
    };
    const uint32_t behind = sceneOnly();
    ASSERT_GT(BlueOf(behind), 40);

    // Half-covering red texture, kept in its own format (the block
    // compression the cache picks for .png files would premultiply it).
    std::vector<uint32_t> half(16 * 16, 0x80FF0000);
    ASSERT_TRUE(WritePngFile("Data/Textures/half.png", half, 16, 16));
    g_Textures.compressionEnabled = false;
    struct Case {
        const char* texture;
        bool useAlpha;
        // What the particle adds: texture colour x vertex colour, and coverage.
        float r, g, b, cover;
    };
    const Case cases[] = {
        {"none", false, 153, 153, 153, 0},               // additive: the scene plus 0.6 white
        {"none", true, 255, 255, 255, 0.6f},             // 0.6 of white over the scene
        {"half.png", true, 255, 0, 0, 0.6f * 128 / 255},  // the texture's alpha counts too
        {"half.png", false, 153, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.texture << (c.useAlpha ? " with alpha" : " additive"));
        TNode_ParticaleEmmiter* e = OneSprite(2, c.texture);
        e->UseAlpha = c.useAlpha;
        sceneOnly();
        e->Render();
        const uint32_t p = PixelAt(Pixels(), {0, 0, 0});
        auto expect = [&](int scene, float particle) {
            return c.useAlpha ? int(particle * c.cover + scene * (1 - c.cover)) : std::min(255, int(scene + particle));
        };
        EXPECT_COLOUR_NEAR(p, expect(RedOf(behind), c.r), expect(GreenOf(behind), c.g), expect(BlueOf(behind), c.b), 4);
        Remove(e);
    }

    g_Textures.compressionEnabled = true;

    // Particles write no depth: a second one behind the first still shows
    // through it; the scene's own depth still hides one behind the wall.
    TNode_ParticaleEmmiter* front = OneSprite(1);
    TNode_ParticaleEmmiter* back = OneSprite(1);
    back->SetPosition(0, 0, 0.3f);
    back->sim.Clear();
    back->Update(kTiny);
    TNode_ParticaleEmmiter* hidden = OneSprite(1);
    hidden->SetPosition(1.5f, 0.5f, 5);
    hidden->sim.Clear();
    hidden->Update(kTiny);
    sceneOnly();
    front->Render();
    const uint32_t one = PixelAt(Pixels(), {0, 0, 0});
    back->Render();
    hidden->Render();
    const std::vector<uint32_t> px = Pixels();
    EXPECT_COLOUR_NEAR(PixelAt(px, {0, 0, 0}), std::min(255, RedOf(one) + 153), std::min(255, GreenOf(one) + 153),
                       std::min(255, BlueOf(one) + 153), 4);
    sceneOnly();
    EXPECT_EQ(PixelAt(px, {1.5f, 0.5f, 5}), PixelAt(Pixels(), {1.5f, 0.5f, 5}));
}

TEST_F(ParticleRender, ModelEmitterDrawsCopiesOfItsModelAndStandInsWhenItIsGone) {
    auto* shape = Add<TNode_Model>("Model", "Shape");
    shape->LoadMesh("box.emd", TNode_Model::kMeshFolder);
    shape->scale = {0.8f, 0.8f, 0.8f};
    shape->SetPosition(0, 30, 0);  // far out of sight: only the copies show
    shape->Update(0);
    const Matrix placed = shape->world;
    auto* e = Add<TNode_ParticaleModelBoxEmmiter>("ParticaleModelBoxEmmiter", "Spring");
    CopyText(e->ModelName, "Shape");
    e->scale = {6, 0, 0};
    TParticleSpawn& s = e->sim.spawn;
    s.NumPerSpawn = 3;
    s.MinSpeed = s.MaxSpeed = 0;
    s.MinTimeLife = s.MaxTimeLife = 2;
    s.TimeToSpawn = 50;
    e->Update(kTiny);
    e->Update(1.0f - kTiny);  // half way through their lives: fully faded in
    ASSERT_EQ(e->sim.Living(), 3);
    std::vector<Vec3> at;
    for (const TParticle& p : e->sim.Slots())
        if (p.alive) at.push_back(p.position);
    std::sort(at.begin(), at.end(), [](const Vec3& a, const Vec3& b) { return a.x < b.x; });

    Clear();
    e->Render();
    std::vector<uint32_t> px = Pixels();
    EXPECT_EQ(e->LastDrawn(), 3);
    for (const Vec3& p : at) EXPECT_TRUE(Covered(PixelAt(px, p))) << p.x;
    EXPECT_FALSE(Covered(PixelAt(px, {0, 2.5f, 0})));
    // The model is as it was.
    EXPECT_EQ(shape->position.y, 30);
    EXPECT_EQ(shape->Alpha, 1);
    EXPECT_EQ(std::memcmp(&shape->world, &placed, sizeof placed), 0);

    // A faded copy is drawn fainter than a full one.
    e->Update(0.8f);  // 0.9 of the life: a fifth of full opacity
    Clear();
    e->Render();
    const std::vector<uint32_t> faint = Pixels();
    for (size_t i = 0; i < at.size(); ++i) {
        const uint32_t a = PixelAt(px, at[i]), b = PixelAt(faint, at[i]);
        EXPECT_LT(RedOf(b) + GreenOf(b) + BlueOf(b), (RedOf(a) + GreenOf(a) + BlueOf(a)) / 2);
    }

    // The model is deleted: the particles carry on as yellow spheres.
    Remove(shape);
    e->sim.Clear();
    e->Update(kTiny);
    e->Update(1.0f - kTiny);
    Clear();
    e->Render();
    px = Pixels();
    EXPECT_EQ(e->LastDrawn(), 3);
    for (const TParticle& p : e->sim.Slots()) {
        if (!p.alive) continue;
        const uint32_t c = PixelAt(px, p.position);
        EXPECT_GT(RedOf(c), 90);
        EXPECT_NEAR(GreenOf(c), RedOf(c), 8);
        EXPECT_LT(BlueOf(c), RedOf(c) / 3);
    }
}
