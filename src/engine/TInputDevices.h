// Keyboard and mouse for the engine (g_Input): read once per frame, then
// asked about keys by key code (platform/InputKeys.h), mouse buttons and
// movement, and the frame's first key press as a character for text entry.
// Depends on the platform input state and message box, and on the log.
#pragma once

#include <cstdint>

#include "platform/InputKeys.h"
#include "platform/PlatformInput.h"

class PlatformWindow;

struct TKeyCharEntry {
    uint8_t key;
    char normal;
    char shifted;
};

class TInputDevices {
public:
    static constexpr int kBufferSize = 16;  // key events kept per frame
    static constexpr int kCharTableSize = 63;
    static const TKeyCharEntry kCharTable[kCharTableSize];

    TInputDevices() = default;

    bool Create(PlatformWindow* window, bool exclusiveMouse);
    void ReadKeyboard();
    void ReadMouse();
    bool IsKeyDown(int key) const;
    bool WasKeyPressed(int key) const;
    bool IsMouseButtonDown(int button) const;
    float MouseDeltaX() const { return float(mouseDx); }
    float MouseDeltaY() const { return float(mouseDy); }
    float MouseWheel() const { return float(mouseWheel); }
    // Character of the frame's first key press, or -1.
    int KeyToChar() const;
    void Activate(bool on);
    void Release();

    int EventCount() const { return eventCount; }

private:
    bool ShiftDown() const;
    bool keyboard = false, mouse = false, acquired = false, exclusive = false;
    uint8_t keyState[256] = {};
    PlatformKeyEvent events[kBufferSize];
    int eventCount = 0;
    int mouseDx = 0, mouseDy = 0, mouseWheel = 0;
    uint8_t buttons[4] = {};
};

extern TInputDevices g_Input;
