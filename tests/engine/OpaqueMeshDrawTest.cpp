// Face groups marked blended whose alpha is 1 in every pixel (opaque
// textures and vertex colours, the model not faded, an effect whose alpha
// follows the texture) draw without blending or the alpha test: the same
// picture, and the rasteriser can test depth before shading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "contentio/ModelWriters.h"
#include "engine/mesh/TMesh.h"
#include "fixtures/GlobalGfxFixture.h"
#include "fixtures/ModelFixtures.h"
#include "platform/ImageCodec.h"

namespace {
class OpaqueMesh : public GlobalGfx {
protected:
    Matrix view, projection;

    void SetUp() override {
        GlobalGfx::SetUp();
        std::filesystem::create_directories(dir.File("Data/Meshes"));
        view = MatrixLookAtLH({0, 0, -8}, {0, 0, 0}, {0, 1, 0});
        projection = MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 1, 100);
        g_Device.SetView(view);
        g_Device.SetProjection(projection);
        g_Device.SetRenderState(D3DRS_ZENABLE, 1);
        g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);  // the engine's base state
    }
    // The box's texture, beside the mesh: 16 x 16 of one colour.
    void WriteTexture(uint32_t argb) {
        ASSERT_TRUE(WritePngFile(dir.File("Data/Meshes/box.png"), std::vector<uint32_t>(16 * 16, argb), 16, 16));
    }
    // A box loaded anew (its texture read again).
    std::unique_ptr<TMesh> Box() {
        g_Textures.ReleaseAll();
        const std::vector<uint8_t> bytes = WriteEmd(FixtureBox({0, 0, 0}, {2, 2, 2}));
        auto mesh = std::make_unique<TMesh>();
        EXPECT_TRUE(mesh->Load("Data\\Meshes\\box.emd", &bytes));
        EXPECT_TRUE(mesh->Uploaded());
        return mesh;
    }
    // The box drawn with an effect over a grey background.
    std::vector<uint32_t> Draw(TMesh& mesh, const char* effectName, bool alphaFollows, float alpha = 1) {
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF404040, 1.0f, 0);
        const TShaderRef effect = g_Shaders.FindEffect(effectName);
        EXPECT_GE(effect.index, 0) << effectName;
        const Vec4 colour{1, 1, 1, alpha};
        g_Shaders.SetMatrix(effect, "matWorldViewProj", mesh.World() * view * projection);
        g_Shaders.SetFloatArray(effect, "Color", &colour.x, 4);
        mesh.alphaRef = 25;
        mesh.alphaBlend = alpha < 1;
        mesh.customAlphaRef = alpha < 1;
        mesh.alphaFollowsTexture = alphaFollows;
        mesh.DrawWithEffect(effect, "RenderEMD");
        mesh.alphaFollowsTexture = false;
        mesh.alphaBlend = mesh.customAlphaRef = false;
        return Pixels();
    }
    static int Worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int worst = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            worst = std::max({worst, std::abs(RedOf(a[i]) - RedOf(b[i])), std::abs(GreenOf(a[i]) - GreenOf(b[i])),
                              std::abs(BlueOf(a[i]) - BlueOf(b[i]))});
        return worst;
    }
};
}  // namespace

TEST_F(OpaqueMesh, TexturesKnowWhetherTheyAreOpaque) {
    const std::filesystem::path t = dir.File("Data/Textures");
    std::filesystem::create_directories(t);
    std::vector<uint32_t> one(16 * 16, 0xFF20A040u);
    ASSERT_TRUE(WritePngFile((t / "solid.png").string(), one, 16, 16));
    one[17] = 0xFE20A040u;
    ASSERT_TRUE(WritePngFile((t / "nearly.png").string(), one, 16, 16));
    ASSERT_TRUE(WritePngFile((t / "clear.png").string(), std::vector<uint32_t>(16 * 16, 0x0020A040u), 16, 16));
    const struct {
        const char* name;
        bool opaque;
    } cases[] = {{"solid.png", true}, {"nearly.png", false}, {"clear.png", false}, {"missing.png", false}};
    for (const auto& c : cases) {
        const TTextureRef ref = g_Textures.Load(c.name, "Data/Textures/", true);
        EXPECT_EQ(g_Textures.IsOpaque(ref.index), c.opaque) << c.name;
    }
    // Made textures and rewritten ones may hold any alpha.
    const TTextureRef made = g_Textures.Create(16, 16, TK_Texture, D3DFMT_A8R8G8B8, false);
    EXPECT_FALSE(g_Textures.IsOpaque(made.index));
    const TTextureRef solid = g_Textures.Load("solid.png", "Data/Textures/", true);
    int pitch = 0;
    ASSERT_NE(g_Textures.LockRect(solid, 0, &pitch), nullptr);
    g_Textures.UnlockRect(solid, 0);
    EXPECT_FALSE(g_Textures.IsOpaque(solid.index));
    g_Textures.Release(solid);
    EXPECT_FALSE(g_Textures.IsOpaque(solid.index));
}

// The shipped effects give the same picture drawn plain as blended; a
// texture with alpha, a faded model or an effect not known to follow the
// texture's alpha keep the blending.
TEST_F(OpaqueMesh, OpaqueGroupsDrawPlainWithTheSamePicture) {
    const struct {
        uint32_t texture;
        float alpha;
        bool opaque;  // what DrawsOpaque answers with alpha following the texture
    } cases[] = {{0xFFC08020u, 1, true}, {0x80C08020u, 1, false}, {0xFFC08020u, 0.5f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.texture << " alpha " << c.alpha);
        WriteTexture(c.texture);
        std::unique_ptr<TMesh> box = Box();
        EXPECT_EQ(box->DrawsOpaque(true), c.opaque);
        EXPECT_FALSE(box->DrawsOpaque(false));
        for (const char* effect : {"Single", "Unlit"}) {
            const std::vector<uint32_t> blended = Draw(*box, effect, false, c.alpha);
            const std::vector<uint32_t> plain = Draw(*box, effect, true, c.alpha);
            EXPECT_LE(Worst(blended, plain), 0) << effect;
            const uint32_t centre = PixelAt(plain, {0, 0, 0});
            if (c.opaque && c.alpha == 1) {
                EXPECT_COLOUR_NEAR(centre, 0xC0, 0x80, 0x20, 2);
            } else {
                // Half over the grey.
                EXPECT_COLOUR_NEAR(centre, (0xC0 + 0x40) / 2, (0x80 + 0x40) / 2, (0x20 + 0x40) / 2, 3);
            }
        }
    }
}

// An effect drawn with alpha following the texture draws an opaque
// texture's groups without blending and without the alpha test: an effect
// that breaks the promise (alpha 0.5 from an opaque texture) shows it.
TEST_F(OpaqueMesh, GroupsThatCannotShowBlendingDrawUnblendedAndUntested) {
    const std::filesystem::path folder = dir.File("halves");
    std::filesystem::create_directories(folder);
    WriteWholeFile((folder / "Half.fx").string(),
                   "common { uniform mat4 matWorldViewProj; uniform sampler2D Texture0; }\n"
                   "vertex V { void main() { gl_Position = vec4(a_position.xyz, 1.0) * matWorldViewProj;"
                   " v_tex0 = a_texcoord0; } }\n"
                   "pixel P { void main() { fragColor = vec4(texture(Texture0, v_tex0).rgb, 0.05); } }\n"
                   "technique RenderEMD { pass P0 { vertex V; pixel P; } }\n");
    ASSERT_EQ(g_Shaders.LoadFolder((folder.string() + "/").c_str()), 0);
    WriteTexture(0xFFC08020u);
    std::unique_ptr<TMesh> box = Box();
    // Alpha 0.05 fails the test (reference 25 of 255): nothing shows.
    EXPECT_COLOUR_NEAR(PixelAt(Draw(*box, "Half", false), {0, 0, 0}), 0x40, 0x40, 0x40, 2);
    // Drawn plain, untested: the texture's colour as it stands.
    EXPECT_COLOUR_NEAR(PixelAt(Draw(*box, "Half", true), {0, 0, 0}), 0xC0, 0x80, 0x20, 2);
    // Another blend operation than addition keeps blending.
    g_Device.SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT);
    EXPECT_FALSE(box->DrawsOpaque(true));
    g_Device.SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    // So does an alpha test that alpha 1 could fail.
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    EXPECT_FALSE(box->DrawsOpaque(true));
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    EXPECT_TRUE(box->DrawsOpaque(true));
}
