/*
 * Draws small scenes through a device with a Direct3D 9 style interface on top of OpenGL, reads
 * the pixels back and compares them with values worked out by hand. The pixel tests set render,
 * stage or shader state, clear, draw a quad or triangle, call Read and probe single pixels with
 * At. State stays on the device between draws, so the order of calls within a test matters, and a
 * later draw often changes just the state being tested. Other tests cover device loss, release
 * order, state filtering, program counts and drawing straight into the window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "GfxTestHelpers.h"
#include "platform/GfxFormatGL.h"

TEST_F(GfxFixture, ClearFillsTheViewportOnly) {
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF336699, 1.0f, 0);
    GfxViewport vp{8, 16, 10, 20, 0, 1};
    ASSERT_EQ(dev->SetViewport(vp), D3D_OK);
    // The viewport starts at (8, 16) and is 10 by 20, so this clear may touch columns 8 to 17 and
    // rows 16 to 35. The probes below take the two extreme corners inside it and the first pixel
    // beyond its right and bottom edges.
    dev->Clear(D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    Read();
    ASSERT_EQ(readW, 64u);
    EXPECT_RGB_NEAR(At(0, 0), 0x33, 0x66, 0x99, 0);
    EXPECT_RGB_NEAR(At(8, 16), 255, 0, 0, 0);    // top-left of the viewport
    EXPECT_RGB_NEAR(At(17, 35), 255, 0, 0, 0);   // bottom-right
    EXPECT_RGB_NEAR(At(18, 16), 0x33, 0x66, 0x99, 0);
    EXPECT_RGB_NEAR(At(8, 36), 0x33, 0x66, 0x99, 0);
}

TEST_F(GfxFixture, ScreenTriangleKeepsScreenOrientation) {
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Top-left half of the screen, clockwise as seen: drawn with the default
    // culling of counter-clockwise triangles.
    std::vector<ScreenVertex> tri = {{0, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                                     {64, 0, 0.5f, 1, 0xFF00FF00, 0, 0},
                                     {0, 64, 0.5f, 1, 0xFF00FF00, 0, 0}};
    // The long edge runs along x + y = 64. Pixel (4, 4) lies inside it and (60, 60) outside, so a
    // picture flipped upside down or turned half round would fail the two checks.
    auto vb = Draw(D3DPT_TRIANGLELIST, tri, kFvfScreen, 1);
    Read();
    EXPECT_RGB_NEAR(At(4, 4), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(At(60, 60), 0, 0, 0, 0);
    // The same triangle wound the other way is culled, and drawn with culling off.
    std::swap(tri[1], tri[2]);
    // The colour changes along with the winding and the target is not cleared, so a pixel that is
    // still green shows the second draw was culled and not merely painted over in the same colour.
    for (auto& v : tri) v.color = 0xFFFF0000;
    auto vb2 = Draw(D3DPT_TRIANGLELIST, tri, kFvfScreen, 1);
    Read();
    EXPECT_RGB_NEAR(At(4, 4), 0, 255, 0, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    auto vb3 = Draw(D3DPT_TRIANGLELIST, tri, kFvfScreen, 1);
    Read();
    EXPECT_RGB_NEAR(At(4, 4), 255, 0, 0, 0);
}

TEST_F(GfxFixture, TransformedLayoutsFollowTheMatrices) {
    // Eye on -z looking at the origin: +x right, +y up on the screen.
    dev->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
    // With a 90 degree field of view and the eye 2 units away, the view at z 0 reaches 2 units
    // each way. The square from -2 to 2 therefore fills the 64 pixels exactly, at 16 pixels per
    // unit, and pixel (8, 8) is near world (-1.5, 1.5).
    dev->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f));
    // Static layout: the upper-left triangle of the square (-2..2)^2 at z 0.
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    std::vector<StaticVertex> s = {{-2, 2, 0, 0, 0, -1, 0xFFFF0000, 0, 0},
                                   {2, 2, 0, 0, 0, -1, 0xFFFF0000, 0, 0},
                                   {-2, -2, 0, 0, 0, -1, 0xFFFF0000, 0, 0}};
    auto vb = Draw(D3DPT_TRIANGLELIST, s, kFvfStatic, 1);
    Read();
    EXPECT_RGB_NEAR(At(8, 8), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(56, 56), 0, 0, 0, 0);

    // Skinned layout through the fixed pipeline: the weights are carried but
    // the world matrix places it; here moved right by 4 units it leaves the view.
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    std::vector<SkinnedVertex> k(3);
    // This is the half of the square that the static triangle left empty, so the two probes swap
    // their expected results.
    const float pos[3][2] = {{2, -2}, {-2, -2}, {2, 2}};  // lower-right triangle, clockwise
    for (int i = 0; i < 3; ++i) {
        k[i] = SkinnedVertex{pos[i][0], pos[i][1], 0, {1, 0, 0, 0}, {3, 0, 0, 0}, 0, 0, -1, 0xFF0000FF, 0, 0, 0, 0};
    }
    auto vb2 = Draw(D3DPT_TRIANGLELIST, k, kFvfSkinned, 1);
    Read();
    EXPECT_RGB_NEAR(At(56, 56), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(At(8, 8), 0, 0, 0, 0);
    // Adds -4 to every x, so the triangle spans -6 to -2 and at most touches the left border of
    // the view at -2. Pixel (56, 56), blue a moment ago, must now stay black.
    dev->SetTransform(D3DTS_WORLD, MatrixTranslation(-4, 0, 0));
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto vb3 = Draw(D3DPT_TRIANGLELIST, k, kFvfSkinned, 1);
    Read();
    EXPECT_RGB_NEAR(At(56, 56), 0, 0, 0, 0);
}

TEST_F(GfxFixture, DepthTestKeepsTheNearerQuad) {
    // The nearer and farther quads are told apart by depth alone. The first quad, at 0.3, passes
    // against the cleared 1.0; the second is drawn later but at 0.6, so without the depth test it
    // would cover the left half in red.
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    auto a = Quad(0, 0, 64, 64, 0xFF0000FF, 0.3f);
    auto b = Quad(0, 0, 32, 64, 0xFFFF0000, 0.6f);   // behind: hidden
    auto c = Quad(32, 0, 64, 64, 0xFF00FF00, 0.1f);  // in front: shown
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(At(50, 10), 0, 255, 0, 0);
}

TEST_F(GfxFixture, AlphaTestAndBlending) {
    dev->Clear(D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    // Alpha 0x20 fails a test of >= 48; alpha 0x80 passes and blends half
    // red over blue.
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev->SetRenderState(D3DRS_ALPHAREF, 48);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // A stage without a texture reads white, so texture alpha times vertex alpha leaves the vertex
    // alpha unchanged. Both the alpha test and the blend then work on the value given to Quad.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    auto a = Quad(0, 0, 32, 64, 0x20FF0000);
    // Alpha 0x80 is 128 of 255, so red becomes 255 * 128 / 255 = 128 and the blue underneath keeps
    // 255 * 127 / 255 = 127.
    auto b = Quad(32, 0, 64, 64, 0x80FF0000);
    // Additive blending, as the particles leave it: source one, destination one.
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    // At the lower left the rejected quad left the clear colour untouched, so the sum there is
    // blue plus green, (0, 255, 255). Any trace of the first quad would show up as red.
    auto c = Quad(0, 48, 64, 64, 0xFF00FF00);
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(At(50, 10), 128, 0, 127, 2);
    EXPECT_RGB_NEAR(At(10, 60), 0, 255, 255, 0);
}

TEST_F(GfxFixture, LinearFogByEyeDistance) {
    dev->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f));
    dev->SetRenderState(D3DRS_FOGENABLE, 1);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    float start = 0.0f, end = 20.0f;
    uint32_t bits;
    // Render states are 32-bit integers, so a float setting is passed as its bit pattern. A plain
    // conversion would turn 20.0 into the integer 20, which is a tiny number when read as a float.
    std::memcpy(&bits, &start, 4);
    dev->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    dev->SetRenderState(D3DRS_FOGEND, bits);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // A wall at distance 10: half fog, half the red of the vertices.
    float z = 10.0f;
    std::vector<StaticVertex> v = {{-z, z, z, 0, 0, -1, 0xFFFF0000, 0, 0},
                                   {z, z, z, 0, 0, -1, 0xFFFF0000, 0, 0},
                                   {-z, -z, z, 0, 0, -1, 0xFFFF0000, 0, 0}};
    auto vb = Draw(D3DPT_TRIANGLELIST, v, kFvfStatic, 1);
    Read();
    // The factor is (20 - 10) / (20 - 0) = 0.5, giving half red and half blue. The pixel is about
    // 6.7 units left of and above the view axis, some 13.8 from the eye in a straight line, which
    // would leave only about 79 of red. So the fog goes by depth along the view axis.
    EXPECT_RGB_NEAR(At(10, 10), 128, 0, 128, 2);
}

// Runs the same half-fogged wall through each pairing of fixed stage and program, since fog has to
// be added to programs whose source never mentions it. One case switches fog off to show that the
// red then comes through unchanged.
TEST_F(GfxFixture, FogAppliesToProgramsAsToTheFixedStage) {
    const Matrix projection = MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f);
    dev->SetTransform(D3DTS_PROJECTION, projection);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    float start = 0.0f, end = 20.0f;
    uint32_t bits;
    std::memcpy(&bits, &start, 4);
    dev->SetRenderState(D3DRS_FOGSTART, bits);
    std::memcpy(&bits, &end, 4);
    dev->SetRenderState(D3DRS_FOGEND, bits);
    dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
    std::string errors;
    // The vector stands on the left of the matrix, which matches matrices built for row vectors,
    // as the ones in these tests are. Swapping the two operands would apply the transpose.
    auto vs = dev->CreateVertexShader(
        "uniform mat4 wvp;\nvoid main() { gl_Position = vec4(a_position.xyz, 1.0) * wvp; v_color = a_color; }\n",
        &errors);
    ASSERT_TRUE(vs) << errors;
    // The projection alone serves as the whole transform because the wall is given directly in eye
    // space. The value is set once, before the program is bound, and has to hold for each later
    // draw in the loop.
    vs->SetMatrix("wvp", projection);
    auto ps = dev->CreatePixelShader("void main() { fragColor = v_color; }\n", &errors);
    ASSERT_TRUE(ps) << errors;
    struct Case {
        GfxShader *vertex, *pixel;
        bool fog;
        int r, b;
    } cases[] = {
        {vs.get(), nullptr, true, 128, 128},   {nullptr, ps.get(), true, 128, 128},
        {vs.get(), ps.get(), true, 128, 128},  {vs.get(), ps.get(), false, 255, 0},
        {nullptr, nullptr, true, 128, 128},
    };
    // A red wall at distance 10: half fogged between 0 and 20.
    const float z = 10.0f;
    const std::vector<StaticVertex> wall = {{-z, z, z, 0, 0, -1, 0xFFFF0000, 0, 0},
                                            {z, z, z, 0, 0, -1, 0xFFFF0000, 0, 0},
                                            {-z, -z, z, 0, 0, -1, 0xFFFF0000, 0, 0}};
    // A null entry selects the fixed stage for that half of the pipeline. Each pass sets both
    // shaders and the fog switch again, so no case depends on the one before it.
    for (const Case& c : cases) {
        dev->SetVertexShader(c.vertex);
        dev->SetPixelShader(c.pixel);
        dev->SetRenderState(D3DRS_FOGENABLE, c.fog ? 1 : 0);
        dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        auto vb = Draw(D3DPT_TRIANGLELIST, wall, kFvfStatic, 1);
        Read();
        SCOPED_TRACE(std::string(c.vertex ? "vertex program" : "fixed vertex") + ", " +
                     (c.pixel ? "pixel program" : "fixed pixel") + (c.fog ? ", fog" : ", no fog"));
        EXPECT_RGB_NEAR(At(10, 10), c.r, 0, c.b, 2);
    }
    // The device was handed plain pointers, and both programs are destroyed at the end of this
    // test, so they are unbound first.
    dev->SetVertexShader(nullptr);
    dev->SetPixelShader(nullptr);
}

TEST_F(GfxFixture, TwoTextureStagesAndTextureFactor) {
    auto t0 = SolidTexture(0xFFFF8000);  // orange
    auto t1 = SolidTexture(0xFF80FFFF);
    dev->SetTexture(0, t0.get());
    dev->SetTexture(1, t1.get());
    // Stage 0: texture x diffuse; stage 1: texture x current (set 0 coordinates).
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto a = Quad(0, 0, 32, 64, 0xFFFFFFFF);
    auto b = Quad(32, 0, 64, 64, 0xFF808080);
    // Texture factor in place of the diffuse colour, stage 1 off.
    dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // With stage 1 disabled the chain ends at stage 0, so the second texture is still bound but
    // plays no part. White times the blue texture factor gives pure blue, whatever the vertex
    // colour is.
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF0000FF);
    dev->SetTexture(0, nullptr);  // an empty stage reads white
    auto c = Quad(0, 48, 64, 64, 0xFFFFFFFF);
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 128, 128, 0, 2);
    EXPECT_RGB_NEAR(At(50, 10), 64, 64, 0, 2);
    EXPECT_RGB_NEAR(At(10, 60), 0, 0, 255, 0);
}

TEST_F(GfxFixture, TextureRowsAndFormats) {
    // 2x2: top row red, green; bottom row blue, white. v grows downward.
    uint32_t argb[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    auto t = dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(t);
    // The byte count has to match the level exactly: 2 x 2 pixels of 4 bytes make 16. The short
    // upload that follows is refused, and the draw after it shows that the first contents are
    // still in place.
    ASSERT_TRUE(t->Upload(0, 0, argb, sizeof(argb)));
    EXPECT_FALSE(t->Upload(0, 0, argb, 3));  // wrong size refused
    dev->SetTexture(0, t.get());
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto q = Quad(0, 0, 64, 64, 0xFFFFFFFF);
    Read();
    EXPECT_RGB_NEAR(At(8, 8), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(56, 8), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(At(8, 56), 0, 0, 255, 0);

    // 16-bit and compressed uploads: R5G6B5 pure green; a DXT1 block whose
    // colour 0 is pure red and every index 0.
    uint16_t g565[16];
    // Sets all six green bits and no others, so the channel must expand to the full 255 and not to
    // 252, as a bare shift of 63 by two bits would give.
    for (auto& p : g565) p = 0x07E0;
    auto t565 = dev->CreateTexture(4, 4, 1, 0, D3DFMT_R5G6B5);
    ASSERT_TRUE(t565->Upload(0, 0, g565, sizeof(g565)));
    uint8_t dxt1[8] = {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    auto tdxt = dev->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1);
    ASSERT_TRUE(tdxt);
    ASSERT_TRUE(tdxt->Upload(0, 0, dxt1, sizeof(dxt1)));
    // X8R8G8B8 reads alpha as 1 whatever the byte holds.
    auto tx = SolidTexture(0x0000FFFF, D3DFMT_X8R8G8B8);
    // Takes alpha from the texture alone and lets only alpha 255 through. A format that read its
    // missing alpha as anything less than 1 would have its quad discarded, leaving black where the
    // colour is expected.
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    dev->SetRenderState(D3DRS_ALPHAREF, 255);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_EQUAL);
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, t565.get());
    auto q1 = Quad(0, 0, 20, 64, 0xFFFFFFFF);
    dev->SetTexture(0, tdxt.get());
    auto q2 = Quad(20, 0, 40, 64, 0xFFFFFFFF);
    dev->SetTexture(0, tx.get());
    auto q3 = Quad(40, 0, 64, 64, 0xFFFFFFFF);
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(At(30, 10), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(50, 10), 0, 255, 255, 0);

    // Mip levels: a full chain of an 8x8 texture has 4 levels; Lock edits one.
    auto mip = dev->CreateTexture(8, 8, 0, 0, D3DFMT_A8R8G8B8);
    // Asking for 0 levels means the full chain, here 8, 4, 2 and 1 pixels wide.
    ASSERT_EQ(mip->Levels(), 4u);
    GfxLockedRect r;
    ASSERT_EQ(mip->LockRect(2, &r), D3D_OK);
    // Level 2 is 2 x 2 pixels, so a row takes 2 * 4 = 8 bytes with no padding. That is why index 3
    // below reaches the last pixel, which then sits at bytes 12 to 15 of the 16 read back.
    EXPECT_EQ(r.Pitch, 8);
    static_cast<uint32_t*>(r.pBits)[3] = 0xFF123456;
    ASSERT_EQ(mip->UnlockRect(2), D3D_OK);
    std::vector<uint8_t> back;
    ASSERT_TRUE(mip->Read(2, 0, back));
    ASSERT_EQ(back.size(), 16u);
    uint32_t last;
    std::memcpy(&last, &back[12], 4);
    EXPECT_EQ(last, 0xFF123456u);
}

// OpenGL counts rows from the bottom and Direct3D from the top, so a picture drawn into a texture
// could come out upside down when sampled. Red goes in the top half and must still be on top when
// the texture is drawn to the back buffer.
TEST_F(GfxFixture, RenderTargetSampledTheSameWayRound) {
    auto rt = dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(rt);
    // The back buffer has to be fetched before another target is set, since this is the surface
    // the test later switches back to.
    GfxSurface back = dev->GetRenderTarget();
    ASSERT_EQ(dev->SetRenderTarget(0, GfxSurface{rt.get(), 0, 0}), D3D_OK);
    GfxViewport vp;
    dev->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 32u);  // the viewport follows the new target
    // The small target is drawn without a depth surface, which is why its clear names the colour
    // only. The automatic depth surface is bound again together with the back buffer.
    dev->SetDepthStencilSurface(nullptr);
    dev->Clear(D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    auto top = Quad(0, 0, 32, 16, 0xFFFF0000);  // top half red
    dev->SetRenderTarget(0, back);
    dev->SetDepthStencilSurface(dev->AutoDepthStencil());
    dev->SetTexture(0, rt.get());
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // Stretches the 32 x 32 target to 64 x 64, so its red rows 0 to 15 cover rows 0 to 31 on the
    // screen. Row 8 is then red and row 56 blue.
    auto q = Quad(0, 0, 64, 64, 0xFFFFFFFF);
    Read();
    EXPECT_RGB_NEAR(At(32, 8), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(32, 56), 0, 0, 255, 0);
    // A texture that is not a render target is refused as one.
    auto plain = dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8);
    EXPECT_EQ(dev->SetRenderTarget(0, GfxSurface{plain.get(), 0, 0}), D3DERR_INVALIDCALL);
}

TEST_F(GfxFixture, CubeMapFaceRenderedAndSampled) {
    auto cube = dev->CreateCubeTexture(16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(cube);
    GfxSurface back = dev->GetRenderTarget();
    auto depth = dev->CreateDepthStencilSurface(16, 16, D3DFMT_D16);
    ASSERT_TRUE(depth);
    // Just the +X face is red and the other five are green, so rendering to the wrong face, or
    // sampling one, shows up as the wrong colour. All faces share one 16 x 16 depth surface.
    for (uint32_t face = 0; face < 6; ++face) {
        dev->SetRenderTarget(0, GfxSurface{cube.get(), 0, face});
        dev->SetDepthStencilSurface(depth.get());
        uint32_t colour = face == D3DCUBEMAP_FACE_POSITIVE_X ? 0xFFFF0000 : 0xFF00FF00;
        dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1, 0);
    }
    std::vector<uint8_t> data;
    ASSERT_TRUE(cube->Read(0, D3DCUBEMAP_FACE_POSITIVE_X, data));
    EXPECT_EQ(data[2], 0xFF);  // B, G, R, A bytes: red
    EXPECT_EQ(data[1], 0x00);
    // Uploaded cube faces with their mip levels.
    auto uploaded = dev->CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8);
    // A 4-pixel cube has levels of 4, 2 and 1.
    ASSERT_EQ(uploaded->Levels(), 3u);
    // Level 1 is 2 x 2, so four pixels make up the 16 bytes each upload passes. The faces are
    // numbered 0 to 5, so face 6 must be refused even though the size is right.
    std::vector<uint32_t> face(4, 0xFF0000FF);
    ASSERT_TRUE(uploaded->Upload(1, D3DCUBEMAP_FACE_NEGATIVE_Z, face.data(), 16));
    EXPECT_FALSE(uploaded->Upload(1, 6, face.data(), 16));
    ASSERT_TRUE(uploaded->Read(1, D3DCUBEMAP_FACE_NEGATIVE_Z, data));
    // The first byte of each pixel is blue, so 0xFF here confirms that the blue face came back
    // from the same level and face it was sent to.
    EXPECT_EQ(data[0], 0xFF);
    // The last cube face is still the render target at this point. The back buffer must return
    // before the cube is sampled, as a texture cannot be reliably read while it is being drawn to.
    dev->SetRenderTarget(0, back);
    dev->SetDepthStencilSurface(dev->AutoDepthStencil());
    // Sampled along +X and +Y by a pixel program chosen by a uniform.
    std::string errors;
    auto ps = dev->CreatePixelShader(
        "uniform samplerCube env0;\nuniform vec4 dir;\nvoid main() { fragColor = texture(env0, dir.xyz); }\n", &errors);
    ASSERT_TRUE(ps) << errors;
    dev->SetPixelShader(ps.get());
    dev->SetTexture(0, cube.get());
    ps->SetVector("dir", Vec4{1, 0, 0, 0});
    ps->SetFloat("no_such_uniform", 1.0f);  // ignored
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto a = Quad(0, 0, 32, 64, 0xFFFFFFFF);
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 255, 0, 0, 0);
    // Changes the direction without binding the program again, so the next draw must pick up the
    // new value. The left half keeps the red it was drawn with, and the right half takes the green
    // of the +Y face.
    ps->SetVector("dir", Vec4{0, 1, 0, 0});
    auto b = Quad(32, 0, 64, 64, 0xFFFFFFFF);
    Read();
    EXPECT_RGB_NEAR(At(10, 10), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(At(50, 10), 0, 255, 0, 0);
    dev->SetPixelShader(nullptr);
}

TEST_F(GfxFixture, ProgramsWithMatricesByName) {
    std::string errors;
    // A program that does not compile yields no object and leaves a message for the caller, rather
    // than failing at the first draw.
    EXPECT_FALSE(dev->CreateVertexShader("void main() { this is not glsl }", &errors));
    EXPECT_FALSE(errors.empty());
    // Each array is read at an element other than the first, so an upload that set element 0
    // alone, or shifted the elements, would spoil the picture.
    auto vs = dev->CreateVertexShader(
        "uniform mat4 view_proj_matrix;\nuniform float scales[2];\nuniform mat4 bones[2];\nuniform vec4 tints[3];\n"
        "void main() {\n"
        "    vec4 p = vec4(a_position.xyz * scales[1], 1.0) * bones[1];\n"
        "    gl_Position = p * view_proj_matrix;\n"
        "    v_color = a_color * tints[2];\n"
        "}\n",
        &errors);
    ASSERT_TRUE(vs) << errors;
    dev->SetVertexShader(vs.get());
    // The pixel stage stays fixed: vertex colour through stage 0.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // View comes first and projection second, the order that row vectors need.
    Matrix vp = MatrixMultiply(MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}),
                               MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f));
    vs->SetMatrix("view_proj_matrix", vp);
    // Element 0 would collapse the triangle to a point. Element 1 doubles the corners from 1 to 2
    // units, which fills the view at this distance; undoubled, the triangle would start at pixel
    // 16 and miss the probe at (6, 6).
    float scales[2] = {0.0f, 2.0f};
    vs->SetFloatArray("scales", scales, 2);
    // The first matrix would push the triangle out of view and the second is the identity, so the
    // shape appears in place only if bones[1] really is the second one.
    Matrix bones[2] = {MatrixTranslation(9, 9, 9), Matrix()};
    vs->SetMatrixArray("bones", bones, 2);
    Vec4 tints[3] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0.5f, 1, 1}};
    vs->SetVectorArray("tints", tints, 3);
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    std::vector<StaticVertex> s = {{-1, 1, 0, 0, 0, -1, 0xFFFFFF00, 0, 0},
                                   {1, 1, 0, 0, 0, -1, 0xFFFFFF00, 0, 0},
                                   {-1, -1, 0, 0, 0, -1, 0xFFFFFF00, 0, 0}};
    auto vb = Draw(D3DPT_TRIANGLELIST, s, kFvfStatic, 1);
    Read();
    // Yellow (255, 255, 0) times the tint (1, 0.5, 1) gives (255, 128, 0). The first two tints are
    // zero and would give black.
    EXPECT_RGB_NEAR(At(6, 6), 255, 128, 0, 1);
    EXPECT_RGB_NEAR(At(58, 58), 0, 0, 0, 0);
    dev->SetVertexShader(nullptr);
}

TEST_F(GfxFixture, ClipPlaneInWorldSpace) {
    dev->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
    dev->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f));
    // Keep x <= 0 only: plane (-1, 0, 0, 0).
    float plane[4] = {-1, 0, 0, 0};
    // A point is kept when its dot product with the plane is at least 0, here when -x >= 0. Pixel
    // (16, 32) is near x = -1 and gives +1, so it stays; (48, 32) is near x = 1 and gives -1, so
    // it is cut.
    dev->SetClipPlane(0, plane);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    // With culling off, the plane is the one thing that can remove part of this square.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    std::vector<StaticVertex> s = {{-2, 2, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {2, 2, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                   {-2, -2, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {2, -2, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    auto vb = Draw(D3DPT_TRIANGLESTRIP, s, kFvfStatic, 2);
    Read();
    EXPECT_RGB_NEAR(At(16, 32), 255, 255, 255, 0);
    EXPECT_RGB_NEAR(At(48, 32), 0, 0, 0, 0);
}

// A program's planes are in clip space; switching the plane off again must
// let the same program draw everything (the software driver kept clipping
// with a program already in use).
TEST_F(GfxFixture, ClipPlaneOfAProgramStopsClippingWhenDisabled) {
    std::string errors;
    // The program passes the vertex position straight through as clip space with w = 1, so the
    // plane's y is the vertex's own y. Row 16 is near y = 0.5 and row 48 near y = -0.5.
    auto vs = dev->CreateVertexShader("void main() { gl_Position = vec4(a_position.xy, 0.5, 1.0); v_color = a_color; }\n",
                                      &errors);
    ASSERT_TRUE(vs) << errors;
    dev->SetVertexShader(vs.get());
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Keep clip-space y >= 0: the upper half.
    float plane[4] = {0, 1, 0, 0};
    // The plane is set once, and the loop below changes nothing but its enable flag, so a
    // difference between passes comes from that switch.
    dev->SetClipPlane(0, plane);
    std::vector<StaticVertex> s = {{-1, 1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {1, 1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0},
                                   {-1, -1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}, {1, -1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0}};
    for (uint32_t enable : {1u, 0u, 1u, 0u}) {
        SCOPED_TRACE(enable);
        // Goes on, off, on, off with the same program bound, so each unclipped draw follows a
        // clipped one and clipping is also shown to come back.
        dev->SetRenderState(D3DRS_CLIPPLANEENABLE, enable);
        dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        auto vb = Draw(D3DPT_TRIANGLESTRIP, s, kFvfStatic, 2);
        Read();
        EXPECT_RGB_NEAR(At(32, 16), 255, 255, 255, 0);
        if (enable) {
            EXPECT_RGB_NEAR(At(32, 48), 0, 0, 0, 0);
        } else {
            EXPECT_RGB_NEAR(At(32, 48), 255, 255, 255, 0);
        }
    }
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    dev->SetVertexShader(nullptr);
}

TEST_F(GfxFixture, IndexedDrawWithBaseVertex) {
    std::vector<ScreenVertex> v = {{0, 0, 0.5f, 1, 0xFFFF0000, 0, 0},      // unused
                                   {0, 64, 0.5f, 1, 0xFF00FF00, 0, 0},     // bottom-left
                                   {0, 0, 0.5f, 1, 0xFF00FF00, 0, 0},      // top-left
                                   {64, 64, 0.5f, 1, 0xFF00FF00, 0, 0},    // bottom-right
                                   {64, 0, 0.5f, 1, 0xFF00FF00, 0, 0}};    // top-right
    auto vb = dev->CreateVertexBuffer(uint32_t(v.size() * sizeof(ScreenVertex)), kFvfScreen);
    void* p;
    // An offset and size of 0 lock the whole buffer.
    vb->Lock(0, 0, &p);
    std::memcpy(p, v.data(), v.size() * sizeof(ScreenVertex));
    vb->Unlock();
    // With a base vertex of 1 these indices reach vertices 1 to 4: bottom-left, top-left,
    // bottom-right, then bottom-right, top-left, top-right. Both triangles run clockwise, so the
    // default culling keeps them.
    uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    auto ib = dev->CreateIndexBuffer(sizeof(idx));
    ib->Lock(0, 0, &p);
    std::memcpy(p, idx, sizeof(idx));
    ib->Unlock();
    dev->SetFVF(kFvfScreen);
    dev->SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
    dev->SetIndices(ib.get());
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // The numbers are base vertex 1, lowest index 0, 4 vertices, first index 0 and 2 triangles.
    // The next call needs indices 4 to 9 of a buffer holding 6, and the one after needs vertices 1
    // to 5 where the last is 4.
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 0, 2), D3D_OK);
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 4, 4, 2), D3DERR_INVALIDCALL);  // past the end
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 1, 0, 5, 0, 2), D3DERR_INVALIDCALL);  // vertices too
    Read();
    // Both probes lie on the diagonal that the two triangles share, so a gap along that edge would
    // show as black.
    EXPECT_RGB_NEAR(At(5, 5), 0, 255, 0, 0);
    EXPECT_RGB_NEAR(At(60, 60), 0, 255, 0, 0);
}

TEST_F(GfxFixture, OcclusionQueryCountsPixels) {
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    auto q = dev->CreateQuery();
    // Only what is drawn between BEGIN and END is counted, and what counts is pixels that pass the
    // depth test, which is why depth testing is on.
    ASSERT_EQ(q->Issue(D3DISSUE_BEGIN), D3D_OK);
    auto a = Quad(10, 10, 20, 30, 0xFFFFFFFF, 0.5f);  // 10 x 20
    ASSERT_EQ(q->Issue(D3DISSUE_END), D3D_OK);
    uint32_t count = 0;
    GfxResult r;
    // S_FALSE means the result is not ready yet. The flush flag sends the waiting commands on, so
    // that polling in a loop comes to an end.
    while ((r = q->GetData(&count, D3DGETDATA_FLUSH)) == S_FALSE) {}
    EXPECT_EQ(r, D3D_OK);
    EXPECT_EQ(count, 200u);
    // Behind what is drawn: nothing passes.
    ASSERT_EQ(q->Issue(D3DISSUE_BEGIN), D3D_OK);
    // Depth 0.9 lies behind the 0.5 already stored on the same pixels. The query object is reused,
    // so a count of 0 also shows that BEGIN starts afresh instead of adding to the earlier 200.
    auto b = Quad(10, 10, 20, 30, 0xFFFFFFFF, 0.9f);
    q->Issue(D3DISSUE_END);
    while ((r = q->GetData(&count, D3DGETDATA_FLUSH)) == S_FALSE) {}
    EXPECT_EQ(count, 0u);
}

TEST_F(GfxFixture, GammaRampAppliedByPresent) {
    GfxGammaRamp ramp;
    dev->GetGammaRamp(ramp);
    EXPECT_EQ(ramp.red[255], 255 * 256);  // identity to start with
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(56 * i);
    dev->SetGammaRamp(ramp);
    // This has to be on before Present for the image to be available afterwards. The ramp takes
    // effect during Present, so the presented image is what the checks look at.
    dev->KeepPresentedImage(true);
    dev->Clear(D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    auto a = Quad(0, 0, 64, 16, 0xFF000000);  // black band at the top
    ASSERT_EQ(dev->Present(), D3D_OK);
    uint32_t w, h;
    dev->PresentedSize(w, h);
    ASSERT_EQ(w, 64u);
    const auto& img = dev->PresentedImage();
    // Images are stored row by row, top first, so this is row 40, column 10, below the black band
    // that ends at row 15. Row 4 in the next check lies inside the band.
    EXPECT_RGB_NEAR(img[40 * 64 + 10], 55, 55, 55, 0);  // 255 * 56 = 14280 -> level 55
    EXPECT_RGB_NEAR(img[4 * 64 + 10], 0, 0, 0, 0);      // top stays at the top

    // Back to identity (its own, cheaper pass): the picture as drawn, upright.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 256 + 128);
    // The extra 128 stays in the low byte of each entry, so the high byte is still i and every
    // 8-bit level maps to itself. The largest entry, 255 * 256 + 128 = 65408, still fits in 16
    // bits.
    dev->SetGammaRamp(ramp);
    dev->Clear(D3DCLEAR_TARGET, 0xFFC08040, 1.0f, 0);
    auto c = Quad(0, 0, 64, 16, 0xFF000000);
    ASSERT_EQ(dev->Present(), D3D_OK);
    EXPECT_RGB_NEAR(dev->PresentedImage()[40 * 64 + 10], 0xC0, 0x80, 0x40, 1);
    EXPECT_RGB_NEAR(dev->PresentedImage()[4 * 64 + 10], 0, 0, 0, 0);
}

TEST_F(GfxFixture, DeviceLossSwitchAndRecovery) {
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    dev->SimulateDeviceLoss();
    // The loss is reported first as lost and later as ready to be reset. Asking again does not
    // bring the device back; that takes the Reset below.
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->Present(), D3DERR_DEVICELOST);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Starts from the parameters in force and changes the size alone, so the other settings carry
    // over the reset.
    GfxPresentParams pp = dev->PresentParams();
    pp.BackBufferWidth = 32;
    pp.BackBufferHeight = 16;
    ASSERT_EQ(dev->Reset(pp), D3D_OK);
    EXPECT_EQ(dev->TestCooperativeLevel(), D3D_OK);
    // States are back to their defaults and the new size is in force.
    uint32_t v = 0;
    // Lighting is on by default in Direct3D, so reading 1 shows that Reset put the states back.
    // Anything set before a reset must be set again, as the next two lines do.
    dev->GetRenderState(D3DRS_LIGHTING, &v);
    EXPECT_EQ(v, 1u);
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_ZENABLE, 0);
    dev->Clear(D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Read();
    EXPECT_EQ(readW, 32u);
    EXPECT_EQ(readH, 16u);
    // The last pixel of a 32 x 16 target, so the clear covered the whole of the new size.
    EXPECT_RGB_NEAR(At(31, 15), 0, 255, 0, 0);
}

TEST_F(GfxFixture, RedundantStateChangesCostNoGlCalls) {
    auto t = SolidTexture(0xFFFFFFFF);
    dev->SetTexture(0, t.get());
    // Gives the texture and vertex data a first real use before the counters are reset. The bare
    // DrawPrimitive calls below repeat this quad with the buffer and layout it leaves bound.
    auto a = Quad(0, 0, 8, 8, 0xFFFFFFFF);
    dev->ResetStateCounters();
    for (int i = 0; i < 10; ++i) {
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        dev->SetTexture(0, t.get());
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }
    // Each pass sets values the device already holds, so all of them must be filtered out. The
    // second counter shows that the calls did reach the filter.
    EXPECT_EQ(dev->StateCallsIssued(), 0u);
    EXPECT_GT(dev->StateCallsFiltered(), 0u);
    size_t programs = dev->ProgramCount();
    dev->SetRenderState(D3DRS_ALPHAREF, 10);  // a uniform, not a new program
    dev->SetRenderState(D3DRS_FOGENABLE, 1);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    // The alpha reference and fog switch change values inside the existing program. Switching the
    // alpha test itself does cost a second program, as the discard test at the end checks.
    EXPECT_EQ(dev->ProgramCount(), programs);
}

TEST(GfxDeviceLife, DeviceOutlivingItsWindowIsReleasedSafely) {
    PinSoftwareGlDriver();
    auto system = GfxSystem::Create();
    ASSERT_TRUE(system);
    auto window = PlatformWindow::Create("gone", 0, 0, 32, 32, PlatformWindow::kCaption, nullptr);
    ASSERT_TRUE(window);
    GfxPresentParams pp;
    std::unique_ptr<GfxDevice> dev;
    ASSERT_EQ(system->CreateDevice(0, window.get(), 0, pp, &dev), D3D_OK);
    auto texture = dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8);
    // Releases the three in the awkward order: window, then the device created on it, then a
    // texture made by that device. Each destructor has to cope with its owner already being gone.
    window.reset();
    dev.reset();
    texture.reset();  // after its device: nothing left to free
    std::unique_ptr<GfxDevice> none;
    EXPECT_EQ(system->CreateDevice(0, nullptr, 0, pp, &none), D3DERR_INVALIDCALL);
}

TEST(GfxDeviceLife, MultisampledBackBufferSmoothsEdges) {
    PinSoftwareGlDriver();
    auto system = GfxSystem::Create();
    ASSERT_TRUE(system);
    // Only sample counts the driver can provide are accepted, so 4 passes while 1 and 16 are
    // refused.
    EXPECT_EQ(system->CheckDeviceMultiSampleType(0, D3DFMT_X8R8G8B8, true, 4), D3D_OK);
    EXPECT_NE(system->CheckDeviceMultiSampleType(0, D3DFMT_X8R8G8B8, true, 1), D3D_OK);
    EXPECT_NE(system->CheckDeviceMultiSampleType(0, D3DFMT_X8R8G8B8, true, 16), D3D_OK);
    auto window = PlatformWindow::Create("msaa", 0, 0, 32, 32, PlatformWindow::kCaption, nullptr);
    ASSERT_TRUE(window);
    GfxPresentParams pp;
    pp.MultiSampleType = 4;
    std::unique_ptr<GfxDevice> dev;
    ASSERT_EQ(system->CreateDevice(0, window.get(), 0, pp, &dev), D3D_OK);
    // Errors are compared with the count at this point rather than with zero, so ones recorded
    // before this do not fail the test.
    int errors = GfxGlErrorCount();
    dev->SetRenderState(D3DRS_LIGHTING, 0);
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // The diagonal of the target: pixels it crosses are partly covered.
    std::vector<ScreenVertex> tri = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                     {32, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                                     {0, 32, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    auto vb = dev->CreateVertexBuffer(sizeof(ScreenVertex) * 3, kFvfScreen);
    void* p;
    vb->Lock(0, 0, &p);
    std::memcpy(p, tri.data(), sizeof(ScreenVertex) * 3);
    vb->Unlock();
    dev->SetFVF(kFvfScreen);
    dev->SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    std::vector<uint32_t> px;
    uint32_t w, h;
    ASSERT_TRUE(dev->ReadRenderTarget(px, w, h));
    EXPECT_EQ(Red(px[2 * 32 + 2]), 255);
    EXPECT_EQ(Red(px[30 * 32 + 30]), 0);
    int partial = 0;
    for (int i = 0; i < 32; ++i) {
        // Walks the diagonal from top right to bottom left. The centre of pixel (31 - i, i)
        // satisfies x + y = 32 and so lies exactly on the triangle's edge; some of its samples are
        // inside and some outside, which averages to a grey between 0 and 255.
        int r = Red(px[size_t(i) * 32 + size_t(31 - i)]);
        partial += r > 0 && r < 255;
    }
    EXPECT_GT(partial, 10);
    dev->KeepPresentedImage(true);
    ASSERT_EQ(dev->Present(), D3D_OK);
    // Presenting must merge the samples as well, not just reading the target back.
    EXPECT_EQ(Red(dev->PresentedImage()[2 * 32 + 2]), 255);
    EXPECT_EQ(GfxGlErrorCount(), errors);
}

TEST(GfxRenderer, SoftwareBlockDecodingByRendererString) {
    // The match ignores case, as the capitalised entry shows. It cannot rest on the word LLVM,
    // since one of the hardware strings carries it too. A null name counts as hardware.
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Google SwiftShader", true},
        {"SwiftShader Device (Subzero)", true},
        {"LLVMPIPE", true},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GfxDecodesBlocksInSoftware(c.renderer), c.software) << (c.renderer ? c.renderer : "(null)");
}

TEST_F(GfxFixture, DeviceKnowsItsRenderer) { EXPECT_FALSE(dev->RendererName().empty()); }

// Frames go straight into the window when nothing needs the device's own
// image; what is drawn, read back and shown is the same either way.
TEST_F(GfxFixture, StraightIntoTheWindowGivesThePictureOfTheOffscreenImage) {
    EXPECT_TRUE(dev->DrawsIntoWindow());
    // This stays on to the end of the test, and DrawsIntoWindow is still expected to be true with
    // it, so keeping a copy of the picture does not force the offscreen image.
    dev->KeepPresentedImage(true);
    // Draws one picture that mixes the cases where the two paths could differ in orientation: a
    // render target sampled, a clear and draw in an offset viewport, depth and culling. It runs
    // once per path, so it has to leave the device as the next run needs it.
    auto frame = [&](std::vector<uint32_t>& read, std::vector<uint32_t>& shown) {
        auto rt = dev->CreateTexture(32, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
        GfxSurface back = dev->GetRenderTarget();
        dev->SetRenderTarget(0, GfxSurface{rt.get(), 0, 0});
        dev->SetDepthStencilSurface(nullptr);
        dev->Clear(D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        auto top = Quad(0, 0, 32, 10, 0xFFFF0000);
        dev->SetRenderTarget(0, back);
        dev->SetDepthStencilSurface(dev->AutoDepthStencil());
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
        // A sub-rectangle cleared and drawn through an offset viewport.
        GfxViewport vp{4, 6, 40, 30, 0, 1};
        dev->SetViewport(vp);
        dev->Clear(D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
        dev->SetTexture(0, rt.get());
        // The quad is 24 rows high and the target's red part is 10 of 32 rows, so red covers about
        // 7.5 rows from row 6 on. Row 9 is red and row 28 blue.
        auto sampled = Quad(4, 6, 30, 30, 0xFFFFFFFF, 0.4f);
        // Makes the next quad plain yellow, and also lets go of the target, which is destroyed
        // when the lambda returns.
        dev->SetTexture(0, nullptr);
        auto behind = Quad(10, 10, 44, 36, 0xFFFFFF00, 0.6f);  // behind the sampled quad where they meet
        dev->SetViewport(GfxViewport{0, 0, kSize, kSize, 0, 1});
        // Transformed triangles with culling: the clockwise one shows, the
        // counter-clockwise one is culled.
        dev->SetTransform(D3DTS_VIEW, MatrixLookAtLH({0, 0, -2}, {0, 0, 0}, {0, 1, 0}));
        dev->SetTransform(D3DTS_PROJECTION, MatrixPerspectiveFovLH(3.14159265f / 2, 1.0f, 0.1f, 100.0f));
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        std::vector<StaticVertex> cw = {{-2, -2, 0, 0, 0, -1, 0xFFFF00FF, 0, 0},
                                        {-2, -0.5f, 0, 0, 0, -1, 0xFFFF00FF, 0, 0},
                                        {-0.5f, -2, 0, 0, 0, -1, 0xFFFF00FF, 0, 0}};
        std::vector<StaticVertex> ccw = {{2, 2, 0, 0, 0, -1, 0xFF00FFFF, 0, 0},
                                         {0.5f, 2, 0, 0, 0, -1, 0xFF00FFFF, 0, 0},
                                         {2, 0.5f, 0, 0, 0, -1, 0xFF00FFFF, 0, 0}};
        auto a = Draw(D3DPT_TRIANGLELIST, cw, kFvfStatic, 1);
        auto b = Draw(D3DPT_TRIANGLELIST, ccw, kFvfStatic, 1);
        // Resets culling, depth testing and the transforms, so the second run does not inherit the
        // triangles' setup.
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        dev->SetTransform(D3DTS_VIEW, Matrix());
        dev->SetTransform(D3DTS_PROJECTION, Matrix());
        uint32_t w = 0, h = 0;
        // Read before Present, so that the picture as drawn can be compared with the picture as
        // shown. An ASSERT leaves just this lambda, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(dev->ReadRenderTarget(read, w, h));
        ASSERT_EQ(dev->Present(), D3D_OK);
        shown = dev->PresentedImage();
    };
    std::vector<uint32_t> directRead, directShown, imageRead, imageShown;
    ASSERT_NO_FATAL_FAILURE(frame(directRead, directShown));
    // What the picture holds, top row first.
    const std::vector<uint32_t>& px = directRead;
    auto at = [&](int x, int y) { return px[size_t(y) * kSize + size_t(x)]; };
    EXPECT_RGB_NEAR(at(1, 1), 0x20, 0x20, 0x20, 0);
    // Inside the viewport, which covers columns 4 to 43 and rows 6 to 35, but above the yellow
    // quad that starts at row 10, so the green of the clear remains.
    EXPECT_RGB_NEAR(at(42, 8), 0, 255, 0, 0);         // the cleared sub-rectangle
    EXPECT_RGB_NEAR(at(15, 9), 255, 0, 0, 0);         // top of the sampled target
    EXPECT_RGB_NEAR(at(15, 28), 0, 0, 255, 0);
    EXPECT_RGB_NEAR(at(38, 33), 255, 255, 0, 0);      // the far quad beside the near one
    EXPECT_RGB_NEAR(at(5, 60), 255, 0, 255, 0);       // the clockwise triangle, lower left
    // The counter-clockwise triangle would cover this corner if it were drawn, so the background
    // colour shows it was culled.
    EXPECT_RGB_NEAR(at(60, 3), 0x20, 0x20, 0x20, 0);  // the culled one
    ASSERT_EQ(directShown.size(), size_t(kSize) * kSize);

    dev->KeepOffscreenBackBuffer(true);
    EXPECT_FALSE(dev->DrawsIntoWindow());
    ASSERT_NO_FATAL_FAILURE(frame(imageRead, imageShown));
    // Together the three comparisons make all four pictures equal, pixel for pixel: read and
    // shown, direct and through the image.
    EXPECT_EQ(directRead, imageRead);
    EXPECT_EQ(directShown, imageShown);
    EXPECT_EQ(directRead, directShown);

    // Back again; a gamma ramp other than the identity needs the image.
    dev->KeepOffscreenBackBuffer(false);
    EXPECT_TRUE(dev->DrawsIntoWindow());
    GfxGammaRamp ramp;
    // An inverted ramp, so it cannot pass for the identity. Setting the identity again below must
    // bring back direct drawing without a reset.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t((255 - i) * 256);
    dev->SetGammaRamp(ramp);
    EXPECT_FALSE(dev->DrawsIntoWindow());
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = uint16_t(i * 256);
    dev->SetGammaRamp(ramp);
    EXPECT_TRUE(dev->DrawsIntoWindow());
}

// With the alpha test off a draw's pixel program has no discard (so depth
// can be tested before it runs); the picture is the same.
TEST_F(GfxFixture, DrawsWithoutTheAlphaTestUseProgramsWithoutDiscard) {
    const std::string source = "void main() { fragColor = v_color; }\n";
    // Left at its default, the last flag keeps the discard. Set to false it removes it, whichever
    // value the flag before it has.
    EXPECT_NE(GfxShader::Wrap(GfxShader::Stage::Pixel, source, true).find("discard"), std::string::npos);
    EXPECT_EQ(GfxShader::Wrap(GfxShader::Stage::Pixel, source, true, false, false).find("discard"), std::string::npos);
    EXPECT_EQ(GfxShader::Wrap(GfxShader::Stage::Pixel, source, true, true, false).find("discard"), std::string::npos);
    std::string errors;
    auto ps = dev->CreatePixelShader(source, &errors);
    ASSERT_TRUE(ps) << errors;
    // Half-transparent colour: the test (alpha >= 0.75) drops it; with the
    // test off it blends, through both the fixed stage and a program.
    dev->SetRenderState(D3DRS_ALPHAREF, 192);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    for (GfxShader* program : {static_cast<GfxShader*>(nullptr), ps.get()}) {
        SCOPED_TRACE(program ? "program" : "fixed stage");
        dev->SetPixelShader(program);
        // Counted anew for each pixel stage, because the fixed stage and the program each need
        // their own pair of variants.
        const size_t before = dev->ProgramCount();
        for (uint32_t test : {1u, 0u, 1u, 0u}) {
            SCOPED_TRACE(test);
            dev->SetRenderState(D3DRS_ALPHATESTENABLE, test);
            dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            // Alpha 0x80 is 128, below the reference of 192, so the test drops this quad and black
            // stays. Without the test it blends white at 128 / 255 over black, giving 128. The
            // small opaque quad passes either way and shows that drawing still works.
            auto q = Quad(0, 0, 64, 64, 0x80FFFFFF);
            auto opaque = Quad(0, 0, 16, 16, 0xFF00FF00);
            Read();
            if (test) EXPECT_RGB_NEAR(At(40, 40), 0, 0, 0, 0);
            else EXPECT_RGB_NEAR(At(40, 40), 128, 128, 128, 1);
            EXPECT_RGB_NEAR(At(8, 8), 0, 255, 0, 0);
        }
        // One program with the test and one without, each made once.
        EXPECT_EQ(dev->ProgramCount(), before + 2);
    }
    dev->SetPixelShader(nullptr);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}
