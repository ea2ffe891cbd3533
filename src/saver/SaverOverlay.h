// What the screensaver host draws itself: the loading picture with its four
// corners, the clock and the frames-per-second digits. Pictures come from
// the data archive; everything is drawn as screen quads whose positions are
// fractions of the viewport.
#pragma once

#include <memory>
#include <string>
#include <vector>

class PlatformWindow;
class GfxTexture;
class GfxBuffer;
struct TMediaArchive;

class TSaverOverlay {
public:
    TSaverOverlay();
    ~TSaverOverlay();

    // After the device exists.
    void Init(PlatformWindow* window);
    void LoadLoadingPictures();
    void DrawLoadingScreen();
    void LoadDigits();
    void UpdateTextures(float dt);
    void DrawOverlay(bool showTime, bool style24h, int hours, int minutes, int seconds, bool showFPS, int fps);
    // Paints the preview picture into a window without a device.
    void DrawPreview(PlatformWindow* window);
    void Release();

    // Digit layout, in viewport fractions.
    static constexpr float kDigitWidth = 0.037f, kDigitHeight = 0.048f, kScale = 1.0f;
    static constexpr float kClockX = 0.7f, kClockY = 0.92f, kFpsX = 0.01f, kFpsY = 0.01f;

private:
    // A picture from the archive on the device; null when it is missing.
    std::unique_ptr<GfxTexture> LoadPicture(const char* path);
    void DrawQuad(GfxTexture* texture, float x, float y, float w, float h, uint32_t colour);

    std::unique_ptr<GfxBuffer> quad;
    std::unique_ptr<GfxTexture> loader, corners[4];
    std::vector<std::unique_ptr<GfxTexture>> digits;
    std::vector<uint8_t> previewPixels;
    int previewWidth = 0, previewHeight = 0;
    bool previewLoaded = false;
};

// Reads the host's archive ("MEDIADATA" 455) once.
const TMediaArchive& SaverArchive();
