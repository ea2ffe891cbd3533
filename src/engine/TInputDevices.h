// Keyboard and mouse for the engine (g_Input): read once per frame, then
// asked about keys by key code (platform/InputKeys.h), mouse buttons and
// movement, and the frame's key presses as characters for text entry. The
// key events and the button presses and releases of a frame are kept in
// order (as a buffered device keeps them), so a quick click or fast typing
// between two frames is not lost.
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
    static constexpr int kBufferSize = 16;       // key events kept per frame
    static constexpr int kMouseBufferSize = 16;  // button events kept per frame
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
    // Character of the frame's first key event when it is a press, or -1.
    int KeyToChar() const { return KeyEventChar(0); }
    void Activate(bool on);
    void Release();

    // The key events of this frame, in order: 0 .. EventCount() - 1.
    int EventCount() const { return eventCount; }
    int KeyEventKey(int i) const { return i >= 0 && i < eventCount ? events[i].key : 0; }
    bool KeyEventPressed(int i) const { return i >= 0 && i < eventCount && events[i].pressed; }
    // The character event i types (Shift and Caps Lock as they were when
    // it came), or -1 for a release or a key that types none.
    int KeyEventChar(int i) const;

    // The button presses and releases of this frame, in order, and the
    // buttons as they were before the first of them.
    int MouseEventCount() const { return mouseEventCount; }
    const PlatformMouseEvent& MouseEvent(int i) const { return mouseEvents[i]; }
    bool WasMouseButtonDown(int button) const;
    bool WasMouseButtonPressed(int button) const;
    bool WasMouseButtonReleased(int button) const;

private:
    bool keyboard = false, mouse = false, acquired = false, exclusive = false;
    uint8_t keyState[256] = {};
    uint8_t keyStateBefore[256] = {};  // at the previous read
    PlatformKeyEvent events[kBufferSize];
    int eventCount = 0;
    int mouseDx = 0, mouseDy = 0, mouseWheel = 0;
    uint8_t buttons[4] = {};
    uint8_t buttonsBefore[4] = {};
    PlatformMouseEvent mouseEvents[kMouseBufferSize];
    int mouseEventCount = 0;
};

extern TInputDevices g_Input;
