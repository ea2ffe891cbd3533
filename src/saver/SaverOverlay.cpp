/*
 * Draws the host's own pictures through two vertex buffers that Init creates: one quad, rewritten
 * for each loading picture, and one batch that takes the digits of a whole frame. Init and the
 * matching Load method have to run before a drawing method can show anything from them. The
 * loading screen and the overlay set the depth and blend states they need and both end with the
 * depth test on, blending off and the blend factors at source alpha and one. The preview needs
 * neither buffers nor textures: its decoded pixels stay in memory and are painted straight into a
 * window.
 */
#include "saver/SaverOverlay.h"

#include <cstdlib>

#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformPicture.h"
#include "saver/SaverClock.h"
#include "saver/SaverData.h"

namespace {
constexpr const char* kNotificationFolder = "Data\\Notification\\";
constexpr const char* kDigitFolder = "Data\\Digits\\";
const char* const kDigitFiles[TSaverOverlay::kDigitCount] = {
    "digit_0.JPG", "digit_1.JPG", "digit_2.JPG",    "digit_3.JPG",   "digit_4.JPG",
    "digit_5.JPG", "digit_6.JPG", "digit_7.JPG",    "digit_8.JPG",   "digit_9.JPG",
    "digit_ddot.JPG", "digit_dot.JPG", "digit_A.JPG", "digit_M.JPG", "digit_P.JPG"};

}  // namespace

void TSaverOverlay::Init() {
    g_Buffers.CreateVertexBuffer(quad, VF_Screen, TBufferPool::kQuadVertices);
    // The size must stay in step with the kMaxGlyphs check in DrawOverlay, which keeps the batch
    // from taking more quads than fit here.
    g_Buffers.CreateVertexBuffer(glyphBatch, VF_Screen, kMaxGlyphs * TBufferPool::kBatchQuadVertices);
}

void TSaverOverlay::LoadLoadingPictures() {
    loader = g_Textures.Load("Loader.jpg", kNotificationFolder, true);
    const char* names[4] = {"loader_lu.tga", "loader_ld.tga", "loader_ru.tga", "loader_rd.tga"};
    for (int i = 0; i < 4; ++i) corners[i] = g_Textures.Load(names[i], kNotificationFolder, true);
}

// Rewrites the one shared quad and draws it at once, so a call cannot be split into a writing and
// a later drawing step. Without a device, before Init (quad is still -1) or with a texture that is
// not loaded it returns before touching the buffer.
void TSaverOverlay::DrawQuad(const TTextureRef& texture, float x, float y, float w, float h, uint32_t colour) {
    GfxDevice* d = g_Device.GetDevice();
    if (!d || quad < 0 || !g_Textures.IsLoaded(texture.index)) return;
    g_Buffers.WriteScreenQuad(quad, x, y, w, h, colour, 0, 0, 1, 1, 0.5f);
    g_Textures.Bind(0, texture);
    g_Shaders.SetShaders(nullptr, nullptr);
    g_Buffers.Bind(0, quad);
    d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
}

void TSaverOverlay::DrawLoadingScreen() {
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    // Drawn before this method turns blending on, as the background over which the four corners
    // are then blended by their alpha.
    DrawQuad(loader, 0, 0, 1, 1, 0xFFFFFFFF);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHAREF, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const float w = 0.25f, h = 0.33333f;
    DrawQuad(corners[0], 0, 0, w, h, 0xFFFFFFFF);
    DrawQuad(corners[1], 0, 0.83333f, w, h, 0xFFFFFFFF);
    DrawQuad(corners[2], 0.75f, 0, w, h, 0xFFFFFFFF);
    DrawQuad(corners[3], 0.75f, 0.83333f, w, h, 0xFFFFFFFF);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
}

void TSaverOverlay::LoadDigits() {
    for (int i = 0; i < kDigitCount; ++i) digits[i] = g_Textures.Load(kDigitFiles[i], kDigitFolder, true);
}

void TSaverOverlay::DrawOverlay(bool showTime, bool style24h, int hours, int minutes, int seconds, bool showFPS,
                                int fps) {
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    const float glyph = kDigitWidth * kScale;
    // Every glyph of the frame is written into the batch first, so the
    // buffer goes up once; then the glyphs draw in runs of one texture.
    int textureOf[kMaxGlyphs];
    int count = 0;
    g_Buffers.BeginQuads(glyphBatch);
    // Places each glyph by its position in glyph widths: with glyph at 0.037, position 3 from x
    // 0.7 lands at 0.811. A glyph that is skipped therefore leaves a gap and does not shift the
    // ones after it.
    auto add = [&](const std::vector<ClockGlyph>& glyphs, float x, float y) {
        for (const ClockGlyph& g : glyphs)
            if (g.texture >= 0 && g.texture < kDigitCount && g_Textures.IsLoaded(digits[g.texture].index) &&
                count < kMaxGlyphs) {
                // Entry i of textureOf must name the texture of quad i in the batch, so count
                // grows only when the batch has grown too.
                g_Buffers.AddQuad(x + g.position * glyph, y, glyph, kDigitHeight, kDigitColour, 0, 0, 1, 1, 0.5f);
                // A batch that could not be locked takes no quad.
                if (g_Buffers.BatchQuadCount() > count) textureOf[count++] = g.texture;
            }
    };
    if (showTime)
        add(ClockGlyphs(hours, minutes, seconds, style24h), kClockX + (style24h ? 0 : kClock12hShift * glyph),
            kClockY);
    if (showFPS) add(CounterGlyphs(fps), kFpsX, kFpsY);
    g_Buffers.EndQuads(glyphBatch);
    GfxDevice* d = g_Device.GetDevice();
    if (d && count > 0) {
        g_Shaders.SetShaders(nullptr, nullptr);
        g_Buffers.Bind(0, glyphBatch);
        // Neighbours with the same texture share one draw call, and drawing order stays the
        // writing order. Textures 1, 1, 10 give two calls: quads 0 and 1 with four triangles, then
        // quad 2 with two.
        for (int first = 0, end = 0; first < count; first = end) {
            while (end < count && textureOf[end] == textureOf[first]) ++end;
            g_Textures.Bind(0, digits[textureOf[first]]);
            d->DrawPrimitive(D3DPT_TRIANGLELIST, uint32_t(first) * TBufferPool::kBatchQuadVertices,
                             uint32_t(end - first) * 2);
        }
    }
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
}

void TSaverOverlay::DrawPreview(PlatformWindow* window) {
    if (!previewLoaded) {
        // Set before the attempt, so a missing or unreadable picture is tried once and not again
        // at every paint; previewPixels then stays empty and nothing is painted.
        previewLoaded = true;
        std::vector<uint8_t> bytes;
        ReadSaverFile("Data/Bitmap/Preview.bmp", bytes);
        TImageData image;
        if (!bytes.empty() && DecodeImage(bytes.data(), bytes.size(), image) && !image.surfaces.empty() &&
            !image.surfaces[0].empty()) {
            previewWidth = int(image.info.width);
            previewHeight = int(image.info.height);
            previewPixels = image.surfaces[0][0];
        }
    }
    if (!previewPixels.empty()) PaintWindowPicture(window, previewPixels.data(), previewWidth, previewHeight);
}
