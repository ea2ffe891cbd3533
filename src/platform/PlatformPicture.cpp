/*
 * Wraps the caller's pixels in a temporary SDL surface without copying them, stretches that onto
 * the window's own surface and shows the result.
 */
#include "platform/PlatformPicture.h"

#include <SDL.h>

#include "platform/PlatformWindow.h"

bool PaintWindowPicture(PlatformWindow* window, const uint8_t* bgra, int width, int height) {
    if (!window || !bgra || width <= 0 || height <= 0) return false;
    SDL_Window* w = static_cast<SDL_Window*>(window->NativeHandle());
    SDL_Surface* target = w ? SDL_GetWindowSurface(w) : nullptr;
    if (!target) return false;
    // On a little-endian machine, ARGB8888 lies in memory as B, G, R, A.
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(bgra), width, height, 32,
                                                              width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!picture) return false;
    bool ok = SDL_BlitScaled(picture, nullptr, target, nullptr) == 0 && SDL_UpdateWindowSurface(w) == 0;
    SDL_FreeSurface(picture);
    return ok;
}
