// The message loop of the platform layer: messages for our windows come
// from SDL's event queue, from PostMessage and from the timers, and are
// handed out one by one on the window thread (Peek, Get, Dispatch). Also
// the millisecond clock, the system cursor and the start-up of SDL's video
// and timer parts, shared by windows, the gfx device and input.
// Depends on SDL2 (in the .cpp only).
#pragma once

#include <cstdint>

#include "platform/PlatformWindow.h"

struct PlatformMessage {
    PlatformWindow* window = nullptr;  // null for WM_QUIT and thread messages
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    uint32_t time = 0;
    uint32_t windowId = 0;  // the window may be gone by the time it is read
};

// Starts SDL's video and timer parts once per process (counted); false with
// the reason on standard error when there is no usable video driver.
bool PlatformInit();
void PlatformShutdown();

// Takes the next message when there is one (remove) or only looks at it.
bool PeekPlatformMessage(PlatformMessage& out, bool remove = true);
// Waits for the next message; false when it is WM_QUIT.
bool GetPlatformMessage(PlatformMessage& out);
// Hands the message to its window's procedure.
intptr_t DispatchPlatformMessage(const PlatformMessage& msg);
void PostPlatformMessage(PlatformWindow* window, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostQuitMessage(int exitCode);
// Drops every message still waiting (tests start clean with it).
void FlushPlatformMessages();

// Every `periodMs` the window's loop receives WM_TIMER with wParam = id.
// Setting an id again restarts it.
bool SetPlatformTimer(PlatformWindow* window, uint32_t id, uint32_t periodMs);
void KillPlatformTimer(PlatformWindow* window, uint32_t id);

// Milliseconds since an arbitrary start, wrapping like a 32-bit counter.
uint32_t TimeGetTime();
// Shows or hides the system pointer over our windows.
void ShowSystemCursor(bool show);

// Input as the window system would hand it in, for scripted runs and tests:
// it takes the way real events take (the input state, then the window's
// messages). Positions are client pixels; the movement reported is the
// distance from the previous injected position (none for the first).
void InjectMouseMove(PlatformWindow* window, int x, int y);
// Buttons 0 left, 1 right, 2 middle, at the last injected position.
void InjectMouseButton(PlatformWindow* window, int button, bool down);
// Wheel notches (positive: away from the user) over the window.
void InjectMouseWheel(PlatformWindow* window, int notches);
// key is a key code of InputKeys.h; false when no key of the keyboard has it.
bool InjectKey(PlatformWindow* window, uint8_t key, bool down);
