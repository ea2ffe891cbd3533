/*
 * Answers each question about the monitors by taking the video layer up and letting it go again,
 * so callers need not start it first.
 */
#include "platform/PlatformDisplays.h"

#include <SDL2/SDL.h>

#include "platform/PlatformEvents.h"
#include "platform/TextUtil.h"

int PlatformDisplayCount() {
    if (!PlatformInit()) return 0;
    int n = SDL_GetNumVideoDisplays();
    PlatformShutdown();
    return n > 0 ? n : 0;
}

bool GetPlatformDisplay(int index, PlatformDisplay& out) {
    if (index < 0 || index >= PlatformDisplayCount() || !PlatformInit()) return false;
    SDL_Rect r{};
    bool ok = SDL_GetDisplayBounds(index, &r) == 0;
    const char* name = SDL_GetDisplayName(index);
    PlatformShutdown();
    if (!ok) return false;
    out = PlatformDisplay();
    // A display that SDL has no name for still succeeds, with empty text.
    CopyText(out.name, name ? name : "");
    out.x = r.x;
    out.y = r.y;
    out.width = r.w;
    out.height = r.h;
    return true;
}
