/*
 * Gathers keyboard and mouse activity between reads. The message loop calls the On functions while
 * it translates events; they update the current key and button state and append to fixed-size
 * queues. The Take functions hand out what has gathered and reset it, so a second reader gets
 * nothing new, whereas held keys and buttons stay set until a release or Clear. One sequence
 * counter runs across both queues, which lets a reader merge key and button events in order.
 */
#include "platform/PlatformInput.h"

#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/InputKeys.h"
#include "platform/PlatformEvents.h"

PlatformInput& PlatformInput::Get() {
    static PlatformInput input;
    return input;
}

void PlatformInput::Pump() {
    // Peeking runs the translation of pending events without taking messages.
    PlatformMessage m;
    PeekPlatformMessage(m, false);
}

size_t PlatformInput::TakeKeyEvents(PlatformKeyEvent* out, size_t max) {
    // The queue is emptied whatever max is: with 10 events waiting and a max of 4, the oldest 4
    // are copied and the other 6 dropped.
    size_t n = std::min(max, queued);
    std::copy(queue, queue + n, out);
    queued = 0;
    return n;
}

void PlatformInput::TakeMouse(int& dx, int& dy, int& w, uint8_t b[4]) {
    dx = mouseDx;
    dy = mouseDy;
    w = wheel;
    std::copy(buttons, buttons + 4, b);
    // Only the sums start again; the buttons stay, as they tell what is held down now.
    mouseDx = mouseDy = wheel = 0;
}

size_t PlatformInput::TakeMouseEvents(PlatformMouseEvent* out, size_t max) {
    size_t n = std::min(max, mouseQueued);
    std::copy(mouseQueue, mouseQueue + n, out);
    mouseQueued = 0;
    return n;
}

bool PlatformInput::CapsLock() const {
    // Without SDL's video part there is no modifier state to ask, so Caps Lock reads as off.
    return SDL_WasInit(SDL_INIT_VIDEO) && (SDL_GetModState() & KMOD_CAPS) != 0;
}

void PlatformInput::SetCapsLock(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    SDL_Keymod mod = SDL_GetModState();
    // Changes the Caps bit alone, so Shift, Ctrl and the other modifiers stay as they were.
    SDL_SetModState(SDL_Keymod(on ? (mod | KMOD_CAPS) : (mod & ~KMOD_CAPS)));
}

void PlatformInput::SetRelativeMouse(bool on) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
}

// The sequence counter is left running, so events after a Clear do not reuse the numbers of
// earlier ones.
void PlatformInput::Clear() {
    std::fill(keys, keys + 256, uint8_t(0));
    queued = 0;
    mouseDx = mouseDy = wheel = 0;
    std::fill(buttons, buttons + 4, uint8_t(0));
    mouseQueued = 0;
}

void PlatformInput::OnKey(uint8_t key, bool pressed, uint32_t time) {
    // Set before the queue limit is checked, so KeyState stays right even when the event itself is
    // lost.
    keys[key] = pressed ? 0x80 : 0;
    if (queued < kQueueLimit) queue[queued++] = {key, pressed, time, sequence};
    // Advances for a dropped event too, so a drop leaves a gap in the numbering.
    ++sequence;
}

void PlatformInput::OnMouseMove(int dx, int dy) {
    // Movements add up between reads: 5 and then -2 are read as 3.
    mouseDx += dx;
    mouseDy += dy;
}

void PlatformInput::OnMouseButton(int button, bool down) {
    if (button < 0 || button >= 4) return;
    const uint8_t state = down ? 0x80 : 0;
    // A repeated report of the state the button is in is no event.
    if (buttons[button] == state) return;
    buttons[button] = state;
    if (mouseQueued < kQueueLimit) mouseQueue[mouseQueued++] = {uint8_t(button), down, sequence};
    ++sequence;
}

void PlatformInput::OnWheel(int delta) { wheel += delta; }

uint8_t PlatformInput::KeyFromName(const char* name) {
    if (!name || !*name) return 0;
    const SDL_Scancode sc = SDL_GetScancodeFromName(name);
    // A name SDL knows can still give 0, when its scan code has no key code in the table below.
    return sc == SDL_SCANCODE_UNKNOWN ? 0 : KeyFromScancode(sc);
}

uint8_t PlatformInput::KeyFromScancode(int sc) {
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        // SDL numbers the letters alphabetically, while DIK codes follow the rows of the keyboard,
        // so no fixed offset works and a table is needed.
        static const uint8_t letters[26] = {DIK_A, DIK_B, DIK_C, DIK_D, DIK_E, DIK_F, DIK_G, DIK_H, DIK_I,
                                            DIK_J, DIK_K, DIK_L, DIK_M, DIK_N, DIK_O, DIK_P, DIK_Q, DIK_R,
                                            DIK_S, DIK_T, DIK_U, DIK_V, DIK_W, DIK_X, DIK_Y, DIK_Z};
        return letters[sc - SDL_SCANCODE_A];
    }
    // Both sets run from 1 to 9 and then 0, so the offset carries over: SDL_SCANCODE_0 is 9 past
    // SDL_SCANCODE_1 and gives DIK_1 + 9, which is DIK_0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return uint8_t(DIK_1 + (sc - SDL_SCANCODE_1));
    // Stops at F10 because the DIK codes of F11 and F12 do not follow on from it; the switch
    // handles those two.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return uint8_t(DIK_F1 + (sc - SDL_SCANCODE_F1));
    switch (sc) {
        case SDL_SCANCODE_RETURN: return DIK_RETURN;
        case SDL_SCANCODE_ESCAPE: return DIK_ESCAPE;
        case SDL_SCANCODE_BACKSPACE: return DIK_BACK;
        case SDL_SCANCODE_TAB: return DIK_TAB;
        case SDL_SCANCODE_SPACE: return DIK_SPACE;
        case SDL_SCANCODE_MINUS: return DIK_MINUS;
        case SDL_SCANCODE_EQUALS: return DIK_EQUALS;
        case SDL_SCANCODE_LEFTBRACKET: return DIK_LBRACKET;
        case SDL_SCANCODE_RIGHTBRACKET: return DIK_RBRACKET;
        case SDL_SCANCODE_BACKSLASH: return DIK_BACKSLASH;
        case SDL_SCANCODE_SEMICOLON: return DIK_SEMICOLON;
        case SDL_SCANCODE_APOSTROPHE: return DIK_APOSTROPHE;
        case SDL_SCANCODE_GRAVE: return DIK_GRAVE;
        case SDL_SCANCODE_COMMA: return DIK_COMMA;
        case SDL_SCANCODE_PERIOD: return DIK_PERIOD;
        case SDL_SCANCODE_SLASH: return DIK_SLASH;
        case SDL_SCANCODE_CAPSLOCK: return DIK_CAPITAL;
        case SDL_SCANCODE_F11: return DIK_F11;
        case SDL_SCANCODE_F12: return DIK_F12;
        case SDL_SCANCODE_PRINTSCREEN: return DIK_SYSRQ;
        case SDL_SCANCODE_SCROLLLOCK: return DIK_SCROLL;
        case SDL_SCANCODE_PAUSE: return DIK_PAUSE;
        case SDL_SCANCODE_INSERT: return DIK_INSERT;
        case SDL_SCANCODE_HOME: return DIK_HOME;
        case SDL_SCANCODE_PAGEUP: return DIK_PRIOR;
        case SDL_SCANCODE_DELETE: return DIK_DELETE;
        case SDL_SCANCODE_END: return DIK_END;
        case SDL_SCANCODE_PAGEDOWN: return DIK_NEXT;
        case SDL_SCANCODE_RIGHT: return DIK_RIGHT;
        case SDL_SCANCODE_LEFT: return DIK_LEFT;
        case SDL_SCANCODE_DOWN: return DIK_DOWN;
        case SDL_SCANCODE_UP: return DIK_UP;
        case SDL_SCANCODE_NUMLOCKCLEAR: return DIK_NUMLOCK;
        case SDL_SCANCODE_KP_DIVIDE: return DIK_DIVIDE;
        case SDL_SCANCODE_KP_MULTIPLY: return DIK_MULTIPLY;
        case SDL_SCANCODE_KP_MINUS: return DIK_SUBTRACT;
        case SDL_SCANCODE_KP_PLUS: return DIK_ADD;
        case SDL_SCANCODE_KP_ENTER: return DIK_NUMPADENTER;
        case SDL_SCANCODE_KP_1: return DIK_NUMPAD1;
        case SDL_SCANCODE_KP_2: return DIK_NUMPAD2;
        case SDL_SCANCODE_KP_3: return DIK_NUMPAD3;
        case SDL_SCANCODE_KP_4: return DIK_NUMPAD4;
        case SDL_SCANCODE_KP_5: return DIK_NUMPAD5;
        case SDL_SCANCODE_KP_6: return DIK_NUMPAD6;
        case SDL_SCANCODE_KP_7: return DIK_NUMPAD7;
        case SDL_SCANCODE_KP_8: return DIK_NUMPAD8;
        case SDL_SCANCODE_KP_9: return DIK_NUMPAD9;
        case SDL_SCANCODE_KP_0: return DIK_NUMPAD0;
        case SDL_SCANCODE_KP_PERIOD: return DIK_DECIMAL;
        case SDL_SCANCODE_APPLICATION: return DIK_APPS;
        case SDL_SCANCODE_LCTRL: return DIK_LCONTROL;
        case SDL_SCANCODE_LSHIFT: return DIK_LSHIFT;
        case SDL_SCANCODE_LALT: return DIK_LMENU;
        case SDL_SCANCODE_LGUI: return DIK_LWIN;
        case SDL_SCANCODE_RCTRL: return DIK_RCONTROL;
        case SDL_SCANCODE_RSHIFT: return DIK_RSHIFT;
        case SDL_SCANCODE_RALT: return DIK_RMENU;
        case SDL_SCANCODE_RGUI: return DIK_RWIN;
        // On 0, Translate leaves the input state alone, though the window still gets its key
        // message.
        default: return 0;
    }
}
