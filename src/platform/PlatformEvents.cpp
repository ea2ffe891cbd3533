/*
 * Turns SDL events into Windows-style window messages held in one queue, and feeds the same events
 * to PlatformInput on the way. Translate is where both real and scripted input enter: Peek and Get
 * pass SDL's events through it, and the Inject functions hand it events they build themselves.
 * Posted messages go straight into the queue, while timer ticks travel as SDL user events.
 * Dispatch finds the window by id and calls its procedure. PlatformInit must come first for SDL
 * events and timers to flow, and the last matching PlatformShutdown drops timers and waiting
 * messages.
 */
#include "platform/PlatformEvents.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <utility>

#include "platform/PlatformInput.h"
#include "platform/X11ErrorTrap.h"

namespace {
// Number of holders of the layer; at zero, pumping, starting timers and changing the cursor do
// nothing.
int g_initCount = 0;
uint32_t g_timerEvent = 0;  // SDL user event type of our timers
uint32_t g_wakeEvent = 0;   // wakes a waiting loop for a posted message
// Has no lock, so TimerCallback must not touch it and goes through SDL's own event queue, which
// other threads may push to.
std::deque<PlatformMessage> g_queue;

struct TimerKey {
    uint32_t window, id;
    // Orders by window first and id second, so (1, 9) comes before (2, 1), and the same id on two
    // windows makes two separate timers.
    bool operator<(const TimerKey& o) const { return window != o.window ? window < o.window : id < o.id; }
};
std::map<TimerKey, SDL_TimerID> g_timers;

// Works from the key symbol, so the keyboard layout counts here, unlike in the input state, which
// goes by scan code. Letters give capitals: SDLK_c becomes 'A' + 2, which is 'C'. Left and right
// modifiers merge into one code, and a key not listed gives 0.
uint32_t ToVirtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return uint32_t('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return uint32_t('0' + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + uint32_t(k - SDLK_F1);
    switch (k) {
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_RETURN: return VK_RETURN;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_CAPSLOCK: return VK_CAPITAL;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_UP: return VK_UP;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_DELETE: return VK_DELETE;
        default: return 0;
    }
}

// Keeps the id beside the pointer because the window may be destroyed before the message is
// dispatched. A null window gets id 0, which Dispatch delivers to nobody.
void Push(PlatformWindow* w, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0) {
    PlatformMessage m;
    m.window = w;
    m.windowId = w ? w->Id() : 0;
    m.message = msg;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = TimeGetTime();
    g_queue.push_back(m);
}

// One SDL event becomes zero or more messages (and feeds the input state).
void Translate(const SDL_Event& e) {
    PlatformInput& input = PlatformInput::Get();
    // The type is known only at run time, so it cannot be a case label; zero means none was
    // registered. A tick for a window that has gone is dropped.
    if (g_timerEvent && e.type == g_timerEvent) {
        PlatformWindow* w = PlatformWindow::FromId(uint32_t(uintptr_t(e.user.data1)));
        if (w) Push(w, WM_TIMER, uint32_t(e.user.code));
        return;
    }
    switch (e.type) {
        case SDL_WINDOWEVENT: {
            PlatformWindow* w = PlatformWindow::FromId(e.window.windowID);
            if (!w) return;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    Push(w, WM_ACTIVATE, WA_ACTIVE);
                    Push(w, WM_ACTIVATEAPP, 1);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    Push(w, WM_ACTIVATE, WA_INACTIVE);
                    Push(w, WM_ACTIVATEAPP, 0);
                    break;
                case SDL_WINDOWEVENT_EXPOSED: Push(w, WM_PAINT); break;
                case SDL_WINDOWEVENT_ENTER: Push(w, WM_SETCURSOR); break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    Push(w, WM_SIZE, 0, MakeMouseLParam(e.window.data1, e.window.data2));
                    break;
                case SDL_WINDOWEVENT_CLOSE: Push(w, WM_SYSCOMMAND, SC_CLOSE); break;
                default: break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            // Auto-repeat stays out of the input state but still yields WM_KEYDOWN below. The
            // state is updated even when no window of ours matches the event.
            if (!e.key.repeat) {
                uint8_t dik = PlatformInput::KeyFromScancode(e.key.keysym.scancode);
                if (dik) input.OnKey(dik, down, TimeGetTime());
            }
            PlatformWindow* w = PlatformWindow::FromId(e.key.windowID);
            // lParam carries a repeat count of 1 in the low word and the SDL scan code in bits 16
            // to 23: scan code 4 gives 0x40001.
            if (w)
                Push(w, down ? WM_KEYDOWN : WM_KEYUP, ToVirtualKey(e.key.keysym.sym),
                     intptr_t(1 | (uint32_t(e.key.keysym.scancode & 0xFF) << 16)));
            break;
        }
        case SDL_MOUSEMOTION: {
            input.OnMouseMove(e.motion.xrel, e.motion.yrel);
            PlatformWindow* w = PlatformWindow::FromId(e.motion.windowID);
            if (w) {
                Push(w, WM_SETCURSOR);
                Push(w, WM_MOUSEMOVE, 0, MakeMouseLParam(e.motion.x, e.motion.y));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            int button = e.button.button == SDL_BUTTON_LEFT     ? 0
                         : e.button.button == SDL_BUTTON_RIGHT  ? 1
                         : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                : 3;
            input.OnMouseButton(button, down);
            PlatformWindow* w = PlatformWindow::FromId(e.button.windowID);
            // The extra buttons share index 3, whose zero entry means no message; only the input
            // state hears of them.
            static const uint32_t kDown[4] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, 0};
            static const uint32_t kUp[4] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP, 0};
            uint32_t msg = down ? kDown[button] : kUp[button];
            if (w && msg) Push(w, msg, 0, MakeMouseLParam(e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEWHEEL: {
            input.OnWheel(e.wheel.y * 120);
            PlatformWindow* w = PlatformWindow::FromId(e.wheel.windowID);
            // The signed delta sits in bits 16 to 31: one notch towards the user, -120, becomes
            // 0xFF880000.
            if (w) Push(w, WM_MOUSEWHEEL, uintptr_t(uint32_t(e.wheel.y * 120) << 16), 0);
            break;
        }
        default: break;
    }
}

void PumpSdl() {
    if (g_initCount == 0) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(e);
}

Uint32 TimerCallback(Uint32 interval, void* param) {
    // Runs on SDL's timer thread: only post, the tick is handled by the loop.
    auto packed = reinterpret_cast<uintptr_t>(param);
    SDL_Event e{};
    e.type = g_timerEvent;
    // Undoes the packing of SetPlatformTimer: the id comes from the low half and the window id
    // from the high half, carried as a number in a pointer field.
    e.user.code = int32_t(packed & 0xFFFFFFFFu);
    e.user.data1 = reinterpret_cast<void*>(packed >> 32);
    SDL_PushEvent(&e);
    // Returning the interval keeps the timer repeating; 0 would end it.
    return interval;
}
}  // namespace

bool PlatformInit() {
    if (g_initCount > 0) {
        ++g_initCount;
        return true;
    }
    // PlatformShutdown leaves SDL's video running, so a later start lands here and goes on using
    // the event types registered the first time.
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        g_initCount = 1;
        return true;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "platform: cannot start video: %s\n", SDL_GetError());
        return false;
    }
    // SDL applies these attributes when a window and its context are created, so they must be set
    // before the first one.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The gfx device draws straight into a window's own depth and stencil
    // buffers when it can (windows handed in by another program keep their
    // own format and go through the device's offscreen image).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) X11ErrorTrap::Install();
    // Asks for two consecutive types. When SDL has none left, both stay 0 and SetPlatformTimer
    // returns false.
    uint32_t first = SDL_RegisterEvents(2);
    if (first != uint32_t(-1)) {
        g_timerEvent = first;
        g_wakeEvent = first + 1;
    }
    g_initCount = 1;
    return true;
}

void PlatformShutdown() {
    if (g_initCount == 0) return;
    if (--g_initCount > 0) return;
    for (auto& [key, timer] : g_timers) SDL_RemoveTimer(timer);
    g_timers.clear();
    g_queue.clear();
    // The timer thread starts with the first timer and ends here, so no
    // thread of ours outlives the layer (LeakSanitizer's exit scan has
    // crashed on a parked timer thread).
    if (SDL_WasInit(SDL_INIT_TIMER)) SDL_QuitSubSystem(SDL_INIT_TIMER);
    // SDL itself stays up until the process ends: quitting it unloads the
    // GL driver, and a later start in the same process (tests, a device
    // re-created after a failure) would load it all again.
}

bool PeekPlatformMessage(PlatformMessage& out, bool remove) {
    PumpSdl();
    if (g_queue.empty()) return false;
    out = g_queue.front();
    if (remove) g_queue.pop_front();
    return true;
}

bool GetPlatformMessage(PlatformMessage& out) {
    // Peek drains SDL first, so the wait starts only on an empty queue. An event that yields no
    // message, such as the wake event, just goes round the loop again. Once the layer is shut
    // down, a quit message is made up so that the caller's loop ends instead of waiting.
    while (!PeekPlatformMessage(out, true)) {
        if (g_initCount == 0) {
            out = PlatformMessage();
            out.message = WM_QUIT;
            return false;
        }
        SDL_Event e;
        if (SDL_WaitEvent(&e)) Translate(e);
    }
    return out.message != WM_QUIT;
}

intptr_t DispatchPlatformMessage(const PlatformMessage& msg) {
    PlatformWindow* w = msg.windowId ? PlatformWindow::FromId(msg.windowId) : nullptr;
    if (!w) return 0;
    return w->Send(msg.message, msg.wParam, msg.lParam);
}

void PostPlatformMessage(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    // Queued before the wake event is sent, so the woken loop finds the message.
    Push(window, msg, wParam, lParam);
    if (g_initCount > 0) {
        // Wake a loop that is waiting in GetPlatformMessage.
        SDL_Event e{};
        e.type = g_wakeEvent;
        if (g_wakeEvent) SDL_PushEvent(&e);
    }
}

namespace {
bool g_injectedPointer = false;
int g_injectedX = 0, g_injectedY = 0;
}  // namespace

void InjectMouseMove(PlatformWindow* window, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window ? window->Id() : 0;
    e.motion.x = x;
    e.motion.y = y;
    // After a move to (10, 10), one to (15, 8) reports a movement of 5, -2. The first move has
    // nothing to measure from and reports 0.
    e.motion.xrel = g_injectedPointer ? x - g_injectedX : 0;
    e.motion.yrel = g_injectedPointer ? y - g_injectedY : 0;
    g_injectedPointer = true;
    g_injectedX = x;
    g_injectedY = y;
    Translate(e);
}

void InjectMouseButton(PlatformWindow* window, int button, bool down) {
    // The inverse of the button mapping in Translate, so index 1 goes out as SDL's right button
    // and comes back as 1.
    static const uint8_t kButtons[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
    if (button < 0 || button > 2) return;
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = window ? window->Id() : 0;
    e.button.button = kButtons[button];
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = g_injectedX;
    e.button.y = g_injectedY;
    Translate(e);
}

void InjectMouseWheel(PlatformWindow* window, int notches) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window ? window->Id() : 0;
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Translate(e);
}

bool InjectKey(PlatformWindow* window, uint8_t key, bool down) {
    if (key == 0) return false;
    // Searches the scan codes for the first one that maps to the key, starting at 1 because 0 is
    // SDL's unknown key.
    for (int sc = 1; sc < SDL_NUM_SCANCODES; ++sc) {
        if (PlatformInput::KeyFromScancode(sc) != key) continue;
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window ? window->Id() : 0;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = SDL_Scancode(sc);
        // Translate takes the message's virtual key from the symbol, so it must be filled in as
        // well as the scan code.
        e.key.keysym.sym = SDL_GetKeyFromScancode(SDL_Scancode(sc));
        Translate(e);
        return true;
    }
    return false;
}

// The quit waits its turn behind messages already queued. An exit code of -1 arrives in wParam as
// 0xFFFFFFFF.
void PostQuitMessage(int exitCode) { Push(nullptr, WM_QUIT, uintptr_t(uint32_t(exitCode))); }

void FlushPlatformMessages() {
    // Pumping first also drops what SDL still held, though those events have by then updated the
    // input state.
    PumpSdl();
    g_queue.clear();
}

bool SetPlatformTimer(PlatformWindow* window, uint32_t id, uint32_t periodMs) {
    if (!window || g_initCount == 0 || !g_timerEvent || periodMs == 0) return false;
    // Without this, setting an id again would overwrite the map entry and leave the old SDL timer
    // running with no way to stop it.
    KillPlatformTimer(window, id);
    if (!SDL_WasInit(SDL_INIT_TIMER) && SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return false;
    // Both ids fit in the one pointer SDL hands to the callback: window 3 with id 7 gives
    // 0x300000007. This needs 64-bit pointers.
    uintptr_t packed = (uintptr_t(window->Id()) << 32) | id;
    SDL_TimerID t = SDL_AddTimer(periodMs, TimerCallback, reinterpret_cast<void*>(packed));
    if (!t) return false;
    g_timers[{window->Id(), id}] = t;
    return true;
}

void KillPlatformTimer(PlatformWindow* window, uint32_t id) {
    if (!window) return;
    // An id of ~0u matches all timers of the window, which PlatformWindow::Destroy relies on.
    // erase supplies the next iterator, as the erased one is no longer valid.
    for (auto it = g_timers.begin(); it != g_timers.end();) {
        if (it->first.window == window->Id() && (id == ~0u || it->first.id == id)) {
            SDL_RemoveTimer(it->second);
            it = g_timers.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t TimeGetTime() {
    using namespace std::chrono;
    // The clock starts at the first call. The result wraps after 2^32 ms, about 49.7 days, so
    // compare times by unsigned subtraction.
    static const auto start = steady_clock::now();
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

void ShowSystemCursor(bool show) {
    if (g_initCount > 0) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}
