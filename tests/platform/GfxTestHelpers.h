// A hidden window with a gfx device for rendering tests, and the vertex
// records of the three engine layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/TestUtil.h"
#include "platform/GfxDevice.h"
#include "platform/GfxGL.h"
#include "platform/GfxSystem.h"
#include "platform/PlatformWindow.h"

// Positions are already in target pixels, so no transform applies to them: 16 bytes of position, 4
// of colour and 8 of texture coordinates give 28.
struct ScreenVertex {  // XYZRHW | DIFFUSE | TEX1
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
struct StaticVertex {  // XYZ | NORMAL | DIFFUSE | TEX1
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};
// 12 bytes of position, 16 of weights, 4 one-byte bone indices, 12 of normal, 4 of colour and 16
// of texture coordinates give 64.
struct SkinnedVertex {  // XYZB5 | LASTBETA_UBYTE4 | NORMAL | DIFFUSE | TEX2
    float x, y, z;
    float weights[4];
    uint8_t bones[4];
    float nx, ny, nz;
    uint32_t color;
    float u0, v0, u1, v1;
};
// The records are copied byte for byte into vertex buffers and their sizeof is the stride, so
// padding or a new field would shift what the device reads.
static_assert(sizeof(ScreenVertex) == 28 && sizeof(StaticVertex) == 36 && sizeof(SkinnedVertex) == 64);
// Each value is the sum of the flags named beside its struct: XYZRHW 0x004, DIFFUSE 0x040 and TEX1
// 0x100 give 0x144. A struct and its value change together.
constexpr uint32_t kFvfScreen = 0x144, kFvfStatic = 0x152, kFvfSkinned = 0x125E;

// The channels come back as int so that EXPECT_RGB_NEAR can get a negative difference; unsigned
// values would wrap.
inline int Red(uint32_t c) { return int((c >> 16) & 0xFF); }
inline int Green(uint32_t c) { return int((c >> 8) & 0xFF); }
inline int Blue(uint32_t c) { return int(c & 0xFF); }

// Expects a colour within `tolerance` per channel.
#define EXPECT_RGB_NEAR(pixel, r, g, b, tolerance)                                                       \
    do {                                                                                                 \
        uint32_t p_ = (pixel);                                                                           \
        EXPECT_LE(std::abs(Red(p_) - (r)), (tolerance)) << std::hex << "pixel 0x" << p_;                \
        EXPECT_LE(std::abs(Green(p_) - (g)), (tolerance)) << std::hex << "pixel 0x" << p_;              \
        EXPECT_LE(std::abs(Blue(p_) - (b)), (tolerance)) << std::hex << "pixel 0x" << p_;               \
    } while (0)

class GfxFixture : public ::testing::Test {
protected:
    static constexpr int kSize = 64;
    std::unique_ptr<GfxSystem> system;
    std::unique_ptr<PlatformWindow> window;
    std::unique_ptr<GfxDevice> dev;
    int errorsBefore = 0;
    std::vector<uint32_t> pixels;
    uint32_t readW = 0, readH = 0;

    void SetUp() override {
        PinSoftwareGlDriver();
        system = GfxSystem::Create();
        ASSERT_TRUE(system);
        window = PlatformWindow::Create("test", 0, 0, kSize, kSize, PlatformWindow::kCaption, nullptr);
        ASSERT_TRUE(window);
        GfxPresentParams pp;
        pp.BackBufferWidth = kSize;
        pp.BackBufferHeight = kSize;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        ASSERT_EQ(system->CreateDevice(0, window.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, pp, &dev), D3D_OK);
        // Counted from here, so errors raised while the device is created are not charged to the
        // test.
        errorsBefore = GfxGlErrorCount();
        // The state the engine runs with: lighting and depth off.
        dev->SetRenderState(D3DRS_LIGHTING, 0);
        dev->SetRenderState(D3DRS_ZENABLE, 0);
    }
    // The device goes before the window it was created for, and the system that made it goes last.
    // An overriding fixture lets go of its own device state first and then calls this.
    void TearDown() override {
        EXPECT_EQ(GfxGlErrorCount(), errorsBefore) << "GL errors during the test";
        dev.reset();
        window.reset();
        system.reset();
    }
    // A failed read leaves only this function: the test runs on with whatever `pixels` held
    // before.
    void Read() { ASSERT_TRUE(dev->ReadRenderTarget(pixels, readW, readH)); }
    // Needs a Read first, and x and y inside the size it returned. In a target 64 wide, At(32, 32)
    // is pixels[2080].
    uint32_t At(int x, int y) const { return pixels[size_t(y) * readW + size_t(x)]; }

    // Draws vertices from a fresh buffer with the given format.
    template <typename V>
    std::unique_ptr<GfxBuffer> Draw(D3DPRIMITIVETYPE type, const std::vector<V>& v, uint32_t fvf, uint32_t prims) {
        auto vb = dev->CreateVertexBuffer(uint32_t(v.size() * sizeof(V)), fvf);
        void* p = nullptr;
        EXPECT_EQ(vb->Lock(0, 0, &p), D3D_OK);
        std::memcpy(p, v.data(), v.size() * sizeof(V));
        vb->Unlock();
        dev->SetFVF(fvf);
        dev->SetStreamSource(0, vb.get(), 0, sizeof(V));
        EXPECT_EQ(dev->DrawPrimitive(type, 0, prims), D3D_OK);
        // The device was given a plain pointer, so a caller that wants to draw from this stream
        // again has to keep the buffer.
        return vb;
    }
    // A screen rectangle in pixels as a two-triangle strip.
    std::unique_ptr<GfxBuffer> Quad(float x0, float y0, float x1, float y1, uint32_t color, float z = 0.5f,
                                    float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
        // Bottom left, top left, bottom right, top right: the strip's triangles share the
        // diagonal, and the first runs clockwise on screen. v0 belongs to the top edge.
        std::vector<ScreenVertex> v = {{x0, y1, z, 1, color, u0, v1},
                                       {x0, y0, z, 1, color, u0, v0},
                                       {x1, y1, z, 1, color, u1, v1},
                                       {x1, y0, z, 1, color, u1, v0}};
        return Draw(D3DPT_TRIANGLESTRIP, v, kFvfScreen, 2);
    }
    // Fills one level with 4-byte texels, so `format` has to be a 32-bit one. Size 4 uploads 16
    // texels, 64 bytes.
    std::unique_ptr<GfxTexture> SolidTexture(uint32_t argb, D3DFORMAT format = D3DFMT_A8R8G8B8, uint32_t size = 4) {
        auto t = dev->CreateTexture(size, size, 1, 0, format);
        std::vector<uint32_t> data(size * size, argb);
        EXPECT_TRUE(t->Upload(0, 0, data.data(), data.size() * 4));
        return t;
    }
};
