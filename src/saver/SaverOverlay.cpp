#include "saver/SaverOverlay.h"

#include <cstdlib>
#include <cstring>

#include "app/TLogFile.h"
#include "engine/TMediaArchive.h"
#include "engine/TRenderDevice.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxTexture.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformPicture.h"
#include "saver/SaverClock.h"

namespace {
constexpr uint32_t kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t kScreenStride = 28;

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};

// The archive's bytes of one file; empty when it is not there.
std::vector<uint8_t> ArchiveFile(const char* path) {
    uint8_t* data = nullptr;
    size_t size = 0;
    std::vector<uint8_t> bytes;
    if (ExtractArchiveFile(&data, &size, path, SaverArchive(), "")) bytes.assign(data, data + size);
    std::free(data);
    return bytes;
}

const char* const kDigitFiles[15] = {"digit_0.JPG", "digit_1.JPG", "digit_2.JPG", "digit_3.JPG",    "digit_4.JPG",
                                     "digit_5.JPG", "digit_6.JPG", "digit_7.JPG", "digit_8.JPG",    "digit_9.JPG",
                                     "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};
}  // namespace

const TMediaArchive& SaverArchive() {
    static TMediaArchive archive;
    static bool loaded = false;
    if (!loaded) {
        LoadMediaArchive(archive, 455);
        loaded = true;
    }
    return archive;
}

TSaverOverlay::TSaverOverlay() = default;
TSaverOverlay::~TSaverOverlay() = default;

void TSaverOverlay::Init(PlatformWindow*) {
    if (GfxDevice* d = g_Device.GetDevice()) quad = d->CreateVertexBuffer(4 * kScreenStride, kScreenFvf);
}

std::unique_ptr<GfxTexture> TSaverOverlay::LoadPicture(const char* path) {
    GfxDevice* d = g_Device.GetDevice();
    std::vector<uint8_t> bytes = ArchiveFile(path);
    TImageData image;
    if (!d || bytes.empty() || !DecodeImage(bytes.data(), bytes.size(), image) ||
        image.info.kind != TImageKind::Texture) {
        g_Log.WriteLine("Texture %s not loaded", path);
        return nullptr;
    }
    if (image.info.format == ImageFormat::A8R8G8B8) GenerateMipChain(image);
    auto texture = d->CreateTexture(image.info.width, image.info.height, image.info.mipLevels, 0,
                                    static_cast<D3DFORMAT>(image.info.format));
    if (!texture) return nullptr;
    for (uint32_t level = 0; level < image.info.mipLevels; ++level) {
        const auto& px = image.surfaces[0][level];
        texture->Upload(level, 0, px.data(), px.size());
    }
    return texture;
}

void TSaverOverlay::LoadLoadingPictures() {
    loader = LoadPicture("Data\\Notification\\Loader.jpg");
    const char* names[4] = {"loader_lu.tga", "loader_ld.tga", "loader_ru.tga", "loader_rd.tga"};
    for (int i = 0; i < 4; ++i) corners[i] = LoadPicture((std::string("Data\\Notification\\") + names[i]).c_str());
}

void TSaverOverlay::DrawQuad(GfxTexture* texture, float x, float y, float w, float h, uint32_t colour) {
    GfxDevice* d = g_Device.GetDevice();
    if (!d || !quad || !texture) return;
    GfxViewport vp = g_Device.GetViewport();
    float px = vp.X + vp.Width * x, py = vp.Y + vp.Height * y;
    float pw = vp.Width * w, ph = vp.Height * h;
    // Bottom-left, top-left, bottom-right, top-right, as a strip.
    ScreenVertex v[4] = {{px, py + ph, 0.5f, 1, colour, 0, 1},
                         {px, py, 0.5f, 1, colour, 0, 0},
                         {px + pw, py + ph, 0.5f, 1, colour, 1, 1},
                         {px + pw, py, 0.5f, 1, colour, 1, 0}};
    void* dst = nullptr;
    if (quad->Lock(0, sizeof v, &dst) != D3D_OK) return;
    std::memcpy(dst, v, sizeof v);
    quad->Unlock();
    d->SetTexture(0, texture);
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetFVF(kScreenFvf);
    d->SetStreamSource(0, quad.get(), 0, kScreenStride);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void TSaverOverlay::DrawLoadingScreen() {
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    DrawQuad(loader.get(), 0, 0, 1, 1, 0xFFFFFFFF);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHAREF, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const float w = 0.25f, h = 0.33333f;
    DrawQuad(corners[0].get(), 0, 0, w, h, 0xFFFFFFFF);
    DrawQuad(corners[1].get(), 0, 0.83333f, w, h, 0xFFFFFFFF);
    DrawQuad(corners[2].get(), 0.75f, 0, w, h, 0xFFFFFFFF);
    DrawQuad(corners[3].get(), 0.75f, 0.83333f, w, h, 0xFFFFFFFF);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

void TSaverOverlay::LoadDigits() {
    digits.clear();
    for (const char* name : kDigitFiles) digits.push_back(LoadPicture((std::string("Data\\Digits\\") + name).c_str()));
}

void TSaverOverlay::UpdateTextures(float) {}

void TSaverOverlay::DrawOverlay(bool showTime, bool style24h, int hours, int minutes, int seconds, bool showFPS,
                                int fps) {
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const float glyph = kDigitWidth * kScale;
    auto draw = [&](const std::vector<ClockGlyph>& glyphs, float x, float y) {
        for (const ClockGlyph& g : glyphs)
            if (g.texture >= 0 && g.texture < int(digits.size()))
                DrawQuad(digits[g.texture].get(), x + g.position * glyph, y, glyph, kDigitHeight, 0xFFFFFFFF);
    };
    if (showTime)
        draw(ClockGlyphs(hours, minutes, seconds, style24h), kClockX + (style24h ? 0 : kClock12hShift * glyph),
             kClockY);
    if (showFPS) draw(CounterGlyphs(fps), kFpsX, kFpsY);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void TSaverOverlay::DrawPreview(PlatformWindow* window) {
    if (!previewLoaded) {
        previewLoaded = true;
        std::vector<uint8_t> bytes = ArchiveFile("Data/Bitmap/Preview.bmp");
        TImageData image;
        if (!bytes.empty() && DecodeImage(bytes.data(), bytes.size(), image)) {
            previewWidth = int(image.info.width);
            previewHeight = int(image.info.height);
            previewPixels = image.surfaces[0][0];
        }
    }
    if (!previewPixels.empty()) PaintWindowPicture(window, previewPixels.data(), previewWidth, previewHeight);
}

void TSaverOverlay::Release() {
    loader.reset();
    for (auto& c : corners) c.reset();
    digits.clear();
    quad.reset();
}
