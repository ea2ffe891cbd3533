// Resources released while the device still refers to them, and new ones
// that come back at the same address or under the same GL name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "GfxTestHelpers.h"

namespace {
// Set by the test entry that runs without ASan's quarantine, where a freed
// object's address goes to the next object of its size (as it does in any
// build without ASan).
bool AddressReuseExpected() {
    const char* v = std::getenv("VELMOR_EXPECT_ADDRESS_REUSE");
    return v && v[0] == '1';
}

// Set by the test entry that has Mesa hand out freed GL names again at once
// (its force_gl_names_reuse option), as other drivers do by themselves.
bool GlNameReuseExpected() {
    const char* v = std::getenv("VELMOR_EXPECT_GL_NAME_REUSE");
    return v && v[0] == '1';
}

std::vector<ScreenVertex> WholeScreen(uint32_t color) {
    return {{0, 64, 0.5f, 1, color, 0, 1}, {0, 0, 0.5f, 1, color, 0, 0}, {64, 64, 0.5f, 1, color, 1, 1},
            {64, 0, 0.5f, 1, color, 1, 0}};
}

// The buffer is the first thing allocated here, so it can take the place
// of whatever was freed last.
std::unique_ptr<GfxBuffer> Filled(GfxDevice& dev, const std::vector<ScreenVertex>& v) {
    auto vb = dev.CreateVertexBuffer(uint32_t(v.size() * sizeof(ScreenVertex)), kFvfScreen);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p), D3D_OK);
    std::memcpy(p, v.data(), v.size() * sizeof(ScreenVertex));
    vb->Unlock();
    return vb;
}
}  // namespace

TEST_F(GfxFixture, StreamBufferRecreatedInPlaceDrawsItsNewContents) {
    dev->SetFVF(kFvfScreen);
    auto vb = Filled(*dev, WholeScreen(0xFFFF0000));
    dev->SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    const std::vector<ScreenVertex> green = WholeScreen(0xFF00FF00);
    const GfxBuffer* old = vb.get();
    vb.reset();  // released while it is the stream, then made again
    vb = Filled(*dev, green);
    if (AddressReuseExpected()) {
        ASSERT_EQ(vb.get(), old) << "the new buffer did not get the old address";
    }
    dev->SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    Read();
    EXPECT_RGB_NEAR(At(32, 32), 0, 255, 0, 0);
}

TEST_F(GfxFixture, DrawingFromReleasedBuffersIsRefused) {
    dev->SetFVF(kFvfScreen);
    auto vb = Filled(*dev, WholeScreen(0xFFFF0000));
    dev->SetStreamSource(0, vb.get(), 0, sizeof(ScreenVertex));
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    auto ib = dev->CreateIndexBuffer(sizeof(idx));
    void* p = nullptr;
    ASSERT_EQ(ib->Lock(0, 0, &p), D3D_OK);
    std::memcpy(p, idx, sizeof(idx));
    ib->Unlock();
    dev->SetIndices(ib.get());
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3D_OK);
    ib.reset();
    EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 4, 0, 2), D3DERR_INVALIDCALL);
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    vb.reset();
    EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3DERR_INVALIDCALL);
}

TEST_F(GfxFixture, RenderTargetRecreatedUnderTheSameNameReceivesTheDrawing) {
    const GfxSurface back = dev->GetRenderTarget();
    dev->SetDepthStencilSurface(nullptr);
    auto a = dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(a);
    ASSERT_EQ(dev->SetRenderTarget(0, GfxSurface{a.get(), 0, 0}), D3D_OK);
    dev->Clear(D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    dev->SetRenderTarget(0, back);
    const unsigned oldName = a->GlName();
    a.reset();
    auto b = dev->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8);
    ASSERT_TRUE(b);
    if (GlNameReuseExpected()) {
        ASSERT_EQ(b->GlName(), oldName) << "the driver did not hand the name out again";
    }
    ASSERT_EQ(dev->SetRenderTarget(0, GfxSurface{b.get(), 0, 0}), D3D_OK);
    dev->Clear(D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    dev->SetRenderTarget(0, back);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(b->Read(0, 0, bytes));
    uint32_t first = 0, last = 0;
    std::memcpy(&first, bytes.data(), 4);
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(first, 0xFF00FF00u);
    EXPECT_EQ(last, 0xFF00FF00u);

    // A target released while it is current leaves the back buffer in its place.
    ASSERT_EQ(dev->SetRenderTarget(0, GfxSurface{b.get(), 0, 0}), D3D_OK);
    b.reset();
    EXPECT_EQ(dev->GetRenderTarget().texture, nullptr);
    dev->SetDepthStencilSurface(dev->AutoDepthStencil());
    dev->Clear(D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    Read();
    EXPECT_EQ(readW, uint32_t(kSize));
    EXPECT_RGB_NEAR(At(32, 32), 0, 0, 255, 0);
}

TEST_F(GfxFixture, TextureReleasedWhileBoundIsNotSampledAgain) {
    auto t = SolidTexture(0xFFFF0000);
    dev->SetTexture(0, t.get());
    dev->Clear(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    auto a = Quad(0, 0, 64, 64, 0xFFFFFFFF);
    t.reset();
    EXPECT_EQ(dev->GetTexture(0), nullptr);
    auto b = Quad(0, 0, 64, 64, 0xFFFFFFFF);  // an empty stage reads white
    Read();
    EXPECT_RGB_NEAR(At(32, 32), 255, 255, 255, 0);
}
