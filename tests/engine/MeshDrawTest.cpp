// Meshes drawn for real through the global texture, shader and buffer
// managers: fixed stage and the model effects, read back pixel by pixel.
#include <gtest/gtest.h>

#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "platform/ImageCodec.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TMesh.h"

namespace {
class MeshGfx : public GlobalGfx {
protected:
    Matrix view, projection;

    void SetUp() override {
        GlobalGfx::SetUp();
        view = MatrixLookAtLH({0, 0, -8}, {0, 0, 0}, {0, 1, 0});
        projection = MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100);
        g_Device.SetView(view);
        g_Device.SetProjection(projection);
    }

    void DrawWith(TMesh& mesh, const char* effectName, const Vec4& colour) {
        TShaderRef effect = g_Shaders.FindEffect(effectName);
        ASSERT_GE(effect.index, 0) << effectName;
        g_Shaders.SetMatrix(effect, "matWorldViewProj", mesh.World() * view * projection);
        g_Shaders.SetMatrix(effect, "mWorld", mesh.World());
        g_Shaders.SetFloatArray(effect, "Color", &colour.x, 4);
        const Vec4 eye{0, 0, -8, 1};
        g_Shaders.SetFloatArray(effect, "view_position", &eye.x, 4);
        mesh.DrawWithEffect(effect, "RenderEMD");
    }
};

TMesh LoadMesh(const TMeshData& source) {
    const std::vector<uint8_t> bytes = WriteEmd(source);
    TMesh mesh;
    EXPECT_TRUE(mesh.Load("Data\\Meshes\\m.emd", &bytes));
    EXPECT_TRUE(mesh.Uploaded());
    return mesh;
}
}  // namespace

TEST_F(MeshGfx, StaticMeshDrawsAtItsBoxCentreWhateverTheFileOrigin) {
    // The file's box lies far from the origin; the model shows where its position says.
    TMesh mesh = LoadMesh(FixtureBox({10, 20, 30}, {12, 22, 32}));
    for (const Vec3 at : {Vec3{0, 0, 0}, Vec3{2, -1, 0}}) {
        mesh.SetPosition(at.x, at.y, at.z);
        Clear();
        mesh.Draw();
        std::vector<uint32_t> px = Pixels();
        EXPECT_COLOUR_NEAR(PixelAt(px, at), 255, 255, 255, 2);  // untextured: white
        EXPECT_FALSE(Covered(PixelAt(px, at + Vec3{1.6f, 0, 0})));
        EXPECT_FALSE(Covered(PixelAt(px, at - Vec3{1.6f, 0, 0})));
        EXPECT_EQ(mesh.trianglesDrawn, 12);

        Clear();
        DrawWith(mesh, "Single", {1, 0, 0, 1});  // tinted red by the effect
        px = Pixels();
        const uint32_t centre = PixelAt(px, at);
        EXPECT_GT(RedOf(centre), 60);
        EXPECT_LT(GreenOf(centre) + BlueOf(centre), 10);
        EXPECT_FALSE(Covered(PixelAt(px, at + Vec3{1.6f, 0, 0})));
    }
}

TEST_F(MeshGfx, TexturesComeFromBesideTheMeshOrTheSharedFolder) {
    std::filesystem::create_directories(dir.File("Data/Textures"));
    ASSERT_TRUE(WritePngFile(dir.File("Data/Textures/box.png"), std::vector<uint32_t>(16 * 16, 0xFF00C000u), 16, 16));
    TMesh mesh = LoadMesh(FixtureBox({0, 0, 0}, {2, 2, 2}));
    Clear();
    mesh.Draw();
    EXPECT_COLOUR_NEAR(PixelAt(Pixels(), {0, 0, 0}), 0, 0xC0, 0, 3);

    // Released textures bind nothing (unbound stages read white) until loaded again.
    mesh.ReleaseTextures();
    Clear();
    mesh.Draw();
    EXPECT_COLOUR_NEAR(PixelAt(Pixels(), {0, 0, 0}), 255, 255, 255, 2);
    mesh.LoadTextures();
    Clear();
    mesh.Draw();
    EXPECT_COLOUR_NEAR(PixelAt(Pixels(), {0, 0, 0}), 0, 0xC0, 0, 3);
}

TEST_F(MeshGfx, SkinnedMeshMovesWithItsBonesThroughTheAnimEffect) {
    // A strip of three bones; the clip carries the top bone to x = 5 by
    // t = 500 while the lower two stay, so the upper half of the strip
    // leans far to the right.
    TMesh mesh = LoadMesh(FixtureSkinned(3));
    TAnimGraph graph;
    LoadLeanGraph(graph);
    ASSERT_EQ(graph.sequences.size(), 1u);
    mesh.SetAnimGraph(&graph);
    char effectName[64] = "Single";
    mesh.AppendAnimSuffix(effectName);
    ASSERT_STREQ(effectName, "Single_anim");

    // The mesh is centred on its box: world = file position - (0, 1, 0).
    const Vec3 upperMiddle{0, 0.75f, 0}, leaned{2.8f, 0.75f, 0}, lower{0, -0.5f, 0};
    std::vector<uint32_t> before, after;
    for (int t : {0, 500}) {
        graph.currentTime = t;
        Clear();
        DrawWith(mesh, effectName, {1, 1, 1, 1});
        (t == 0 ? before : after) = Pixels();
    }
    EXPECT_TRUE(Covered(PixelAt(before, upperMiddle)));
    EXPECT_FALSE(Covered(PixelAt(before, leaned)));
    EXPECT_FALSE(Covered(PixelAt(after, upperMiddle)));
    EXPECT_TRUE(Covered(PixelAt(after, leaned)));
    // The lower half hangs on the bones that stayed.
    EXPECT_TRUE(Covered(PixelAt(before, lower)));
    EXPECT_TRUE(Covered(PixelAt(after, lower)));
}
