// What the screensaver host draws itself: the loading picture with its four
// corners, the clock and the frames-per-second digits, and the still picture
// of the preview. The pictures are ordinary cached textures (so they come
// from the data archive in packed mode like every other texture) drawn
// through one screen quad of the buffer pool; positions are fractions of the
// viewport. The digits of a frame go up together in one batch of quads.
// Depends on the render device, the texture cache, the buffer pool, the
// shader manager (to select the fixed stages) and the saver's data source.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/TBufferPool.h"
#include "engine/render/TTextureManager.h"

class PlatformWindow;

class TSaverOverlay {
public:
    static constexpr int kDigitCount = 15;
    // Glyphs one frame shows at most (clock and counter); more are dropped.
    static constexpr int kMaxGlyphs = 32;

    // After the device and the buffer pool exist: the quad and the glyph batch.
    void Init();
    void LoadLoadingPictures();
    void DrawLoadingScreen();
    void LoadDigits();
    void DrawOverlay(bool showTime, bool style24h, int hours, int minutes, int seconds, bool showFPS, int fps);
    // Paints the preview picture into a window without a device.
    void DrawPreview(PlatformWindow* window);

    // Digit layout, in viewport fractions.
    static constexpr float kDigitWidth = 0.037f, kDigitHeight = 0.048f, kScale = 1.0f;
    static constexpr float kClockX = 0.7f, kClockY = 0.92f, kFpsX = 0.01f, kFpsY = 0.01f;
    static constexpr uint32_t kDigitColour = 0xFFFFFFFF;

private:
    // A picture that did not load leaves its place empty.
    void DrawQuad(const TTextureRef& texture, float x, float y, float w, float h, uint32_t colour);

    TBufferRef quad = -1;
    TBufferRef glyphBatch = -1;
    TTextureRef loader, corners[4];
    TTextureRef digits[kDigitCount];
    std::vector<uint8_t> previewPixels;
    int previewWidth = 0, previewHeight = 0;
    bool previewLoaded = false;
};
