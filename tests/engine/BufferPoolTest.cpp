// The buffer pool: shared declarations, re-creation in place, and the
// screen-quad writers drawn for real on the 4:3 test window.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineGfxFixture.h"
#include "platform/GfxBuffer.h"

TEST_F(EngineGfx, BuffersShareDeclarationsAndRecreateInPlace) {
    const int before = buffers->DeclarationCount();  // the fixture's screen buffer
    // A ref is both input and output: -1 asks for a new buffer, and the create call writes its
    // index back. A negative return value means failure.
    TBufferRef a = -1, b = -1, skinned = -1;
    ASSERT_GE(buffers->CreateVertexBuffer(a, VF_Static, 3), 0);
    ASSERT_GE(buffers->CreateVertexBuffer(b, VF_Static, 30), 0);
    ASSERT_GE(buffers->CreateVertexBuffer(skinned, VF_Skinned, 3), 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(buffers->DeclarationOf(a), buffers->DeclarationOf(b));
    // Three buffers add only two declarations, one shared by the static pair and one for the
    // skinned format.
    EXPECT_EQ(buffers->DeclarationCount(), before + 2);
    EXPECT_EQ(buffers->StrideOf(skinned), 64u);

    const TBufferRef kept = b;
    // Passing a ref already in the list replaces that buffer at the same index, so copies of the
    // ref stay usable while the size changes.
    ASSERT_GE(buffers->CreateVertexBuffer(b, VF_Static, 60), 0);
    EXPECT_EQ(b, kept);
    EXPECT_EQ(buffers->VertexBuffer(b)->Size(), 60u * 36u);
    // The fixture's screen quad, a, b and skinned; the re-creation added none. The next buffer
    // therefore gets index 4.
    EXPECT_EQ(buffers->VertexBufferCount(), 4);
    // A ref outside the list appends.
    TBufferRef stray = 99;
    ASSERT_GE(buffers->CreateVertexBuffer(stray, VF_Static, 3), 0);
    EXPECT_EQ(stray, 4);

    TBufferRef ib = -1;
    ASSERT_GE(buffers->CreateIndexBuffer(ib, 6), 0);
    uint16_t* idx = buffers->LockIndices(ib);
    ASSERT_NE(idx, nullptr);
    for (int i = 0; i < 6; ++i) idx[i] = uint16_t(i);
    buffers->UnlockIndices(ib);
    buffers->BindIndices(ib);
    EXPECT_EQ(buffers->CurrentIndices(), ib);
    const TBufferRef keptIndices = ib;
    // Re-creating works in place for index buffers too, even for the one now bound. The size is 12
    // indices of 2 bytes.
    ASSERT_GE(buffers->CreateIndexBuffer(ib, 12), 0);
    EXPECT_EQ(ib, keptIndices);
    EXPECT_EQ(buffers->IndexBuffer(ib)->Size(), 24u);
    EXPECT_EQ(buffers->Lock(-1), nullptr);
}

TEST_F(EngineGfx, ScreenQuadCoversTheViewportNotTheBackBuffer) {
    Clear(0xFF000000);
    // Quad coordinates are fractions of the viewport, so 0 to 1 should span x from 32 to 96 and y
    // from 24 to 72.
    g_Device.SetViewport(32, 24, 64, 48);
    DrawQuad(0, 0, 1, 1, 0xFFFF0000);
    auto* v = static_cast<TScreenVertex*>(buffers->Lock(quad));
    EXPECT_FLOAT_EQ(v[0].x, 32);  // bottom-left
    EXPECT_FLOAT_EQ(v[0].y, 72);
    EXPECT_FLOAT_EQ(v[0].v, 1);
    EXPECT_FLOAT_EQ(v[3].x, 96);  // top-right
    EXPECT_FLOAT_EQ(v[3].y, 24);
    EXPECT_FLOAT_EQ(v[3].rhw, 1);
    buffers->Unlock(quad);
    // The full viewport has to be back before the gradient quad is written, as its corners scale
    // with the current viewport.
    g_Device.SetViewport(0, 0, kWidth, kHeight);
    EXPECT_COLOUR_NEAR(Pixel(64, 48), 255, 0, 0, 0);
    EXPECT_COLOUR_NEAR(Pixel(34, 26), 255, 0, 0, 0);
    EXPECT_COLOUR_NEAR(Pixel(20, 48), 0, 0, 0, 0);
    EXPECT_COLOUR_NEAR(Pixel(64, 80), 0, 0, 0, 0);

    // One colour per corner.
    Clear(0xFF000000);
    // The colours run top-left, top-right, bottom-left, bottom-right. The pixels tested lie just
    // inside the corners, where blending has already taken a little off 255, hence the looser
    // limit of 240.
    buffers->WriteGradientQuad(quad, 0, 0, 1, 1, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
    buffers->Bind(0, quad);
    g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    EXPECT_GT(RedOf(Pixel(1, 1)), 240);
    EXPECT_GT(GreenOf(Pixel(126, 1)), 240);
    EXPECT_GT(BlueOf(Pixel(1, 94)), 240);
}

TEST_F(EngineGfx, RotatedQuadKeepsItsShapeOnAFourThreeViewport) {
    // Left half red, right half blue: after a quarter turn the left edge is on top.
    TImageData img = SolidImage(0xFFFF0000, 2, 1);
    // Pixels are stored blue, green, red, alpha, so bytes 4 and 6 turn the second pixel from red
    // to blue.
    img.surfaces[0][0][4] = 0xFF;
    img.surfaces[0][0][6] = 0x00;
    const std::vector<uint8_t> dds = EncodeDDS(img);
    TTextureRef t = textures->LoadFromMemory(dds.data(), dds.size(), "halves.dds", "", true);
    textures->Bind(0, t);
    const float w = 0.5f, h = 0.25f;
    struct Case {
        float angle;
        int halfWidth, halfHeight;  // pixels
    } cases[] = {{0, 32, 12}, {90, 12, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        Clear(0xFF000000);
        buffers->WriteRotatedQuad(quad, c.angle, 0.5f, 0.5f, w, h, 0xFFFFFFFF, 0, 0, 1, 1, 0.5f);
        buffers->Bind(0, quad);
        g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        // Inside near each edge, outside just beyond it.
        EXPECT_NE(Pixel(64 - c.halfWidth + 2, 48) & 0xFFFFFF, 0u);
        EXPECT_NE(Pixel(64 + c.halfWidth - 2, 48) & 0xFFFFFF, 0u);
        EXPECT_EQ(Pixel(64 - c.halfWidth - 2, 48) & 0xFFFFFF, 0u);
        EXPECT_EQ(Pixel(64, 48 - c.halfHeight - 2) & 0xFFFFFF, 0u);
        EXPECT_NE(Pixel(64, 48 + c.halfHeight - 2) & 0xFFFFFF, 0u);
    }
    // The quarter turn: red (u = 0) on top, blue at the bottom.
    EXPECT_COLOUR_NEAR(Pixel(64, 48 - 20), 255, 0, 0, 0);
    EXPECT_COLOUR_NEAR(Pixel(64, 48 + 20), 0, 0, 255, 0);
}

TEST_F(EngineGfx, QuadBatchDrawsAsATriangleList) {
    TBufferRef batch = -1;
    ASSERT_GE(buffers->CreateVertexBuffer(batch, VF_Screen, 2 * TBufferPool::kBatchQuadVertices), 0);
    // AddQuad names no buffer and writes to the batch opened here, so the quads must be added
    // between BeginQuads and EndQuads, and the batch closed before it is drawn.
    buffers->BeginQuads(batch);
    buffers->AddQuad(0, 0, 0.25f, 0.25f, 0xFF00FF00, 0, 0, 1, 1, 0.5f);
    buffers->AddQuad(0.75f, 0.75f, 0.25f, 0.25f, 0xFF0000FF, 0, 0, 1, 1, 0.5f);
    buffers->AddQuad(0.4f, 0.4f, 0.2f, 0.2f, 0xFFFF0000, 0, 0, 1, 1, 0.5f);  // beyond the buffer: dropped
    EXPECT_EQ(buffers->BatchQuadCount(), 2);
    buffers->EndQuads(batch);
    Clear();
    buffers->Bind(0, batch);
    // Two triangles for each of the two quads that fitted.
    g_Device.DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * 2);
    EXPECT_COLOUR_NEAR(Pixel(10, 10), 0, 255, 0, 0);
    EXPECT_COLOUR_NEAR(Pixel(120, 90), 0, 0, 255, 0);
    // The centre lies inside the dropped third quad and must stay black.
    EXPECT_COLOUR_NEAR(Pixel(64, 48), 0, 0, 0, 0);
}
