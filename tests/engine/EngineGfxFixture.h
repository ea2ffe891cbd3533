// A render device (its windowed back buffer is 800 x 600) drawing into a
// 128 x 96 viewport at the top left (4:3), with fresh texture,
// shader and buffer managers, for tests that draw through the engine's
// managers and read the pixels back. The working folder is a scratch folder
// with the log open in it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "log/TLogFile.h"
#include "common/PixelCheck.h"
#include "common/TestUtil.h"
#include "fixtures/TestDevice.h"
#include "engine/render/TBufferPool.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "platform/GfxGL.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformWindow.h"

class EngineGfx : public ::testing::Test {
protected:
    static constexpr int kWidth = 128, kHeight = 96;
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    std::unique_ptr<PlatformWindow> window;
    std::unique_ptr<TTextureManager> textures;
    std::unique_ptr<TShaderManager> shaders;
    std::unique_ptr<TBufferPool> buffers;
    TBufferRef quad = -1;
    int errorsBefore = 0;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CreateTestDevice(kWidth, kHeight, dir.File("Log.txt"), window));
        errorsBefore = GfxGlErrorCount();
        textures = std::make_unique<TTextureManager>();
        textures->Init(D3DFMT_X8R8G8B8, window.get());
        shaders = std::make_unique<TShaderManager>();
        buffers = std::make_unique<TBufferPool>();
        buffers->Init(window.get());
        ASSERT_GE(buffers->CreateVertexBuffer(quad, VF_Screen, 4), 0);
    }
    void TearDown() override {
        EXPECT_EQ(GfxGlErrorCount(), errorsBefore) << "GL errors during the test";
        textures.reset();
        shaders.reset();
        buffers.reset();
        g_Device.Release();
        window.reset();
        g_Log.CloseLog();
    }

    // Targets reset the viewport to their whole size; tests draw into this one.
    void UseTestViewport() { g_Device.SetViewport(0, 0, kWidth, kHeight); }

    std::string Log() const { return ReadWholeFile(dir.File("Log.txt")); }

    // The back buffer's pixel (A8R8G8B8).
    uint32_t Pixel(int x, int y) {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        return px[size_t(y) * w + size_t(x)];
    }

    // A quad of the viewport fractions drawn from the pool's buffer with
    // whatever texture and programs are set.
    void DrawQuad(float x = 0, float y = 0, float w = 1, float h = 1, uint32_t colour = 0xFFFFFFFF) {
        buffers->WriteScreenQuad(quad, x, y, w, h, colour, 0, 0, 1, 1, 0.5f);
        buffers->Bind(0, quad);
        EXPECT_EQ(g_Device.DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2), D3D_OK);
    }

    void Clear(uint32_t argb = 0xFF000000) { g_Device.Clear(D3DCLEAR_TARGET, argb, 1.0f, 0); }
};

// A w x h picture of one colour (B, G, R, A bytes), as A8R8G8B8 image data.
inline TImageData SolidImage(uint32_t argb, uint32_t w, uint32_t h) {
    TImageData img;
    img.info.width = w;
    img.info.height = h;
    img.info.format = ImageFormat::A8R8G8B8;
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); i += 4)
        for (int c = 0; c < 4; ++c) px[i + c] = uint8_t(argb >> (8 * c));
    img.surfaces = {{px}};
    return img;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}
