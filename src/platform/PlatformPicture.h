// Paints a picture into a window without a render device (the preview
// pane's still picture), scaled to the window's client area.
#pragma once

#include <cstdint>

class PlatformWindow;

// bgra: top-down rows of B, G, R, A bytes. False when nothing was painted.
bool PaintWindowPicture(PlatformWindow* window, const uint8_t* bgra, int width, int height);
