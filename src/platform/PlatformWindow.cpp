#include "platform/PlatformWindow.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/PlatformEvents.h"
#include "platform/X11ChildWindow.h"
#include "platform/X11ErrorTrap.h"

namespace {
// Never destroyed: the exit handlers of a process that ends in the middle
// of a run (from a library) may still release a device that looks its
// window up.
std::map<uint32_t, PlatformWindow*>& Registry() {
    static auto* windows = new std::map<uint32_t, PlatformWindow*>;
    return *windows;
}
}  // namespace

void UseScreenOfForeignWindow(uint64_t nativeId) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if ((driver && *driver && std::strcmp(driver, "x11") != 0) || !std::getenv("DISPLAY")) return;
    int screen = 0;
    const std::string name = X11ChildWindow::DisplayNameForScreenOf(nativeId, screen);
    if (name.empty()) return;
    setenv("DISPLAY", name.c_str(), 1);
    // SDL's XRandR displays start with the first screen's outputs when no
    // output is primary, and SDL makes the context for the screen of the
    // display a window is on: a window at (0, 0) of another screen got the
    // first screen's, where its visual does not exist. Without XRandR SDL
    // has the default screen only, which is now the window's.
    if (screen != 0) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
}

void SetDisplayLostHook(void (*hook)()) { X11ErrorTrap::SetConnectionLostHook(hook); }

bool TakeWindowSystemError() { return X11ErrorTrap::TakeErrorSeen(); }

intptr_t DefaultWindowProc(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t) {
    if (!window) return 0;
    if (msg == WM_CLOSE) window->Destroy();
    if (msg == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) PostPlatformMessage(window, WM_CLOSE);
    return 0;
}

PlatformWindow* PlatformWindow::FromId(uint32_t id) {
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

void PlatformWindow::Register() {
    id = SDL_GetWindowID(static_cast<SDL_Window*>(sdlWindow));
    Registry()[id] = this;
}

std::unique_ptr<PlatformWindow> PlatformWindow::Create(const char* caption, int x, int y, int width, int height,
                                                       uint32_t flags, PlatformWindowProc proc) {
    if (!PlatformInit()) return nullptr;
    uint32_t sdlFlags = SDL_WINDOW_OPENGL;
    if (flags & kPopup) sdlFlags |= SDL_WINDOW_BORDERLESS;
    if (flags & kTopmost) sdlFlags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (flags & kFullscreen) sdlFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (flags & kResizable) sdlFlags |= SDL_WINDOW_RESIZABLE;
    sdlFlags |= (flags & kVisible) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    int px = x == kDefaultPosition ? int(SDL_WINDOWPOS_UNDEFINED) : x;
    int py = y == kDefaultPosition ? int(SDL_WINDOWPOS_UNDEFINED) : y;
    SDL_Window* w = SDL_CreateWindow(caption ? caption : "", px, py, width > 0 ? width : 1, height > 0 ? height : 1,
                                     sdlFlags);
    if (!w) {
        std::fprintf(stderr, "platform: cannot create window: %s\n", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<PlatformWindow> win(new PlatformWindow());
    win->sdlWindow = w;
    win->proc = std::move(proc);
    win->Register();
    win->Send(WM_CREATE);
    if (flags & kVisible) {
        win->shownOnce = false;
        win->Show(true);
    }
    return win;
}

std::unique_ptr<PlatformWindow> PlatformWindow::CreateFromForeign(uint64_t nativeId, PlatformWindowProc proc) {
    if (!PlatformInit()) return nullptr;
    // The foreign window must be usable for OpenGL rendering.
    SDL_SetHint("SDL_VIDEO_FOREIGN_WINDOW_OPENGL", "1");
    std::unique_ptr<X11ChildWindow> child;
    uint64_t target = nativeId;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) {
        // Drawn straight into, the owner's window would keep showing its own
        // children over our picture (any toolkit's window has some).
        child = std::make_unique<X11ChildWindow>(nativeId);
        if (!child->Id()) {
            std::fprintf(stderr, "platform: cannot use window 0x%llx: %s\n",
                         static_cast<unsigned long long>(nativeId), child->Error().c_str());
            return nullptr;
        }
        target = child->Id();
    }
    SDL_Window* w = SDL_CreateWindowFrom(reinterpret_cast<const void*>(uintptr_t(target)));
    if (!w) {
        std::fprintf(stderr, "platform: cannot use window 0x%llx: %s\n", static_cast<unsigned long long>(nativeId),
                     SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<PlatformWindow> win(new PlatformWindow());
    win->sdlWindow = w;
    win->child = std::move(child);
    win->foreign = true;
    win->proc = std::move(proc);
    win->Register();
    win->Send(WM_CREATE);
    return win;
}

PlatformWindow::~PlatformWindow() {
    if (!destroyed) {
        // Dropping a window without Destroy skips WM_DESTROY: the owner is
        // already going away and must not be called back.
        proc = nullptr;
        Destroy();
    }
    PlatformShutdown();
}

void PlatformWindow::Destroy() {
    if (destroyed) return;
    destroyed = true;
    Send(WM_DESTROY);
    KillPlatformTimer(this, ~0u);
    Registry().erase(id);
    if (sdlWindow) SDL_DestroyWindow(static_cast<SDL_Window*>(sdlWindow));
    sdlWindow = nullptr;
    child.reset();
}

bool PlatformWindow::FitToParent() { return sdlWindow && child && child->Fit(); }

bool PlatformWindow::ForeignWindowGone() const { return foreign && child && !child->ParentExists(); }

uint64_t PlatformWindow::NativeId() const {
    if (!sdlWindow) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return uint64_t(info.info.x11.window);
#endif
    return 0;
}

void PlatformWindow::Show(bool visible) {
    if (!sdlWindow || foreign) return;
    SDL_Window* w = static_cast<SDL_Window*>(sdlWindow);
    if (visible) {
        SDL_ShowWindow(w);
        // A freshly shown window is the active one, whether or not the
        // window system reports focus (the offscreen driver never does).
        if (!shownOnce) {
            shownOnce = true;
            PostPlatformMessage(this, WM_ACTIVATE, WA_ACTIVE);
            PostPlatformMessage(this, WM_ACTIVATEAPP, 1);
            PostPlatformMessage(this, WM_PAINT);
        }
    } else {
        SDL_HideWindow(w);
    }
}

void PlatformWindow::SetPosition(int x, int y) {
    if (sdlWindow && !foreign) SDL_SetWindowPosition(static_cast<SDL_Window*>(sdlWindow), x, y);
}

void PlatformWindow::SetClientSize(int width, int height) {
    if (sdlWindow && !foreign && width > 0 && height > 0)
        SDL_SetWindowSize(static_cast<SDL_Window*>(sdlWindow), width, height);
}

void PlatformWindow::GetClientSize(int& width, int& height) const {
    width = height = 0;
    if (!sdlWindow) return;
    // SDL learns nothing of a size we give a window it did not make.
    if (child) {
        width = child->Width();
        height = child->Height();
        return;
    }
    SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(sdlWindow), &width, &height);
}

void PlatformWindow::GetPosition(int& x, int& y) const {
    x = y = 0;
    if (sdlWindow) SDL_GetWindowPosition(static_cast<SDL_Window*>(sdlWindow), &x, &y);
}

std::string PlatformWindow::Caption() const {
    if (!sdlWindow || foreign) return {};
    const char* title = SDL_GetWindowTitle(static_cast<SDL_Window*>(sdlWindow));
    return title ? title : "";
}

void PlatformWindow::SetCaption(const char* caption) {
    if (sdlWindow && !foreign) SDL_SetWindowTitle(static_cast<SDL_Window*>(sdlWindow), caption ? caption : "");
}

intptr_t PlatformWindow::Send(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    if (proc) return proc(this, msg, wParam, lParam);
    return DefaultWindowProc(this, msg, wParam, lParam);
}
