// Keyboard and mouse as the loop sees them: a key-state array by key code
// (InputKeys.h), a queue of key events, mouse movement and wheel
// accumulated since the last read, and the buttons with a queue of their
// presses and releases. The message loop feeds it from
// SDL's events; the engine's input devices read it once per frame.
// Depends on SDL2 (in the .cpp only).
#pragma once

#include <cstddef>
#include <cstdint>

struct PlatformKeyEvent {
    uint8_t key = 0;      // key code
    bool pressed = false;
    uint32_t time = 0;    // ms, TimeGetTime
    uint32_t sequence = 0;
};

struct PlatformMouseEvent {
    uint8_t button = 0;   // 0 left, 1 right, 2 middle, 3 extra
    bool pressed = false;
    uint32_t sequence = 0;
};

class PlatformInput {
public:
    static constexpr size_t kQueueLimit = 256;
    static PlatformInput& Get();

    // Moves pending window-system events into the message queue (and so
    // into this state).
    void Pump();
    // Takes up to `max` queued key events, oldest first; any beyond that are
    // lost, as with a full device buffer.
    size_t TakeKeyEvents(PlatformKeyEvent* out, size_t max);
    // 256 bytes, bit 0x80 = down.
    const uint8_t* KeyState() const { return keys; }
    // Movement and wheel since the last call (wheel in 120ths of a notch);
    // buttons 0 left, 1 right, 2 middle, 3 extra: 0x80 = down.
    void TakeMouse(int& dx, int& dy, int& wheel, uint8_t buttons[4]);
    // Takes up to `max` queued button presses and releases, oldest first;
    // any beyond that are lost, as with a full device buffer.
    size_t TakeMouseEvents(PlatformMouseEvent* out, size_t max);
    bool CapsLock() const;
    // Sets the Caps Lock state as the window system keeps it.
    void SetCapsLock(bool on);
    // Mouse movement reported without the pointer leaving the window.
    void SetRelativeMouse(bool on);
    void Clear();
    // Drops the queued key events / the movement and wheel gathered so far;
    // key and button states stay, as they describe the devices now.
    void DropKeyEvents() { queued = 0; }
    void DropMouseMotion() { mouseDx = mouseDy = wheel = 0, mouseQueued = 0; }

    // Fed by the loop (and by tests).
    void OnKey(uint8_t key, bool pressed, uint32_t time);
    void OnMouseMove(int dx, int dy);
    void OnMouseButton(int button, bool down);
    void OnWheel(int delta);

    // Key code for an SDL scan code; 0 when the key has none.
    static uint8_t KeyFromScancode(int scancode);
    // Key code for a key's name as the window system writes it ("A",
    // "Space", "Left Shift", "F1"; any letter case); 0 for an unknown name.
    static uint8_t KeyFromName(const char* name);

private:
    uint8_t keys[256] = {};
    PlatformKeyEvent queue[kQueueLimit];
    size_t queued = 0;
    uint32_t sequence = 0;
    int mouseDx = 0, mouseDy = 0, wheel = 0;
    uint8_t buttons[4] = {};
    PlatformMouseEvent mouseQueue[kQueueLimit];
    size_t mouseQueued = 0;
};
