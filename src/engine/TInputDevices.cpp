/*
 * Takes a snapshot of keyboard and mouse from the shared platform input at each read, and answers
 * queries from that snapshot. Create enables the devices and acquires them; ReadKeyboard and
 * ReadMouse then each replace their own half of the state, keeping the previous key and button
 * states for comparison. While unacquired, reads discard pending input and report everything as
 * up. Current states and ordered event lists are kept side by side, since a press and release
 * between two reads shows only in the events.
 */
#include "engine/TInputDevices.h"

#include <algorithm>
#include <cstdio>

#include "platform/MessageBox.h"
#include "platform/PlatformEvents.h"

TInputDevices g_Input;

// Each entry gives a key's plain and shifted character, independent of the system's keyboard
// layout. Keypad keys repeat the same character, so Shift does not change them. The size constant
// must follow the number of entries: too few would leave zeroed entries at the end.
const TKeyCharEntry TInputDevices::kCharTable[kCharTableSize] = {
    // numeric keypad
    {DIK_NUMPAD0, '0', '0'}, {DIK_NUMPAD1, '1', '1'}, {DIK_NUMPAD2, '2', '2'}, {DIK_NUMPAD3, '3', '3'},
    {DIK_NUMPAD4, '4', '4'}, {DIK_NUMPAD5, '5', '5'}, {DIK_NUMPAD6, '6', '6'}, {DIK_NUMPAD7, '7', '7'},
    {DIK_NUMPAD8, '8', '8'}, {DIK_NUMPAD9, '9', '9'}, {DIK_SUBTRACT, '-', '-'}, {DIK_ADD, '+', '+'},
    {DIK_MULTIPLY, '*', '*'}, {DIK_DIVIDE, '/', '/'}, {DIK_DECIMAL, '.', '.'},
    // top row
    {DIK_0, '0', ')'}, {DIK_1, '1', '!'}, {DIK_2, '2', '"'}, {DIK_3, '3', '#'}, {DIK_4, '4', '$'},
    {DIK_5, '5', '%'}, {DIK_6, '6', '^'}, {DIK_7, '7', '&'}, {DIK_8, '8', '*'}, {DIK_9, '9', '('},
    {DIK_MINUS, '-', '_'}, {DIK_EQUALS, '=', '+'},
    // letters, row by row
    {DIK_Q, 'q', 'Q'}, {DIK_W, 'w', 'W'}, {DIK_E, 'e', 'E'}, {DIK_R, 'r', 'R'}, {DIK_T, 't', 'T'},
    {DIK_Y, 'y', 'Y'}, {DIK_U, 'u', 'U'}, {DIK_I, 'i', 'I'}, {DIK_O, 'o', 'O'}, {DIK_P, 'p', 'P'},
    {DIK_A, 'a', 'A'}, {DIK_S, 's', 'S'}, {DIK_D, 'd', 'D'}, {DIK_F, 'f', 'F'}, {DIK_G, 'g', 'G'},
    {DIK_H, 'h', 'H'}, {DIK_J, 'j', 'J'}, {DIK_K, 'k', 'K'}, {DIK_L, 'l', 'L'},
    {DIK_Z, 'z', 'Z'}, {DIK_X, 'x', 'X'}, {DIK_C, 'c', 'C'}, {DIK_V, 'v', 'V'}, {DIK_B, 'b', 'B'},
    {DIK_N, 'n', 'N'}, {DIK_M, 'm', 'M'},
    // punctuation
    {DIK_SEMICOLON, ';', ':'}, {DIK_APOSTROPHE, '\'', '"'}, {DIK_BACKSLASH, '\\', '|'}, {DIK_SLASH, '/', '?'},
    {DIK_SPACE, ' ', ' '}, {DIK_LBRACKET, '[', '{'}, {DIK_RBRACKET, ']', '}'}, {DIK_COMMA, ',', '<'},
    {DIK_PERIOD, '.', '>'}, {DIK_GRAVE, '`', '~'},
};

bool TInputDevices::Create(PlatformWindow* window, bool exclusiveMouse) {
    // Shows the message and returns false, so a caller can report and fail in one return
    // statement.
    auto fail = [](const char* text) {
        char caption[64];
        std::snprintf(caption, sizeof(caption), "%s", text);
        ShowMessageBox("DirectInput Error", caption, MB_ICON_NONE);
        return false;
    };
    if (!window || !PlatformInit()) return fail("DirectInput Create error");
    PlatformShutdown();  // only checked that input can run; windows keep it up
    keyboard = true;
    mouse = true;
    exclusive = exclusiveMouse;
    PlatformInput::Get().Clear();
    Activate(true);
    return true;
}

void TInputDevices::Activate(bool on) {
    // Does nothing before a successful Create or after Release, when both device flags are false.
    if (!keyboard && !mouse) return;
    PlatformInput& input = PlatformInput::Get();
    // A device acquired again starts with an empty buffer: what was typed or
    // moved while the window was inactive belongs to other windows.
    if (on && !acquired) {
        input.DropKeyEvents();
        input.DropMouseMotion();
    }
    acquired = on;
    // Relative mode follows activation, so an exclusive mouse is let go whenever the window
    // becomes inactive.
    if (mouse && exclusive) input.SetRelativeMouse(on);
}

void TInputDevices::Release() {
    // Must come before the flags are cleared: Activate returns early once both are false, and an
    // exclusive mouse would stay in relative mode.
    Activate(false);
    keyboard = mouse = false;
    eventCount = mouseEventCount = 0;
    std::fill(keyState, keyState + 256, uint8_t(0));
    std::fill(keyStateBefore, keyStateBefore + 256, uint8_t(0));
    mouseDx = mouseDy = mouseWheel = 0;
    std::fill(buttons, buttons + 4, uint8_t(0));
    std::fill(buttonsBefore, buttonsBefore + 4, uint8_t(0));
}

void TInputDevices::ReadKeyboard() {
    eventCount = 0;
    // Saved before keyState is overwritten; KeyEventChar starts from this copy to work out Shift.
    std::copy(keyState, keyState + 256, keyStateBefore);
    if (!keyboard) return;
    PlatformInput& input = PlatformInput::Get();
    input.Pump();
    if (!acquired) {
        // Unacquired, nothing is buffered for us: drain and drop.
        input.DropKeyEvents();
        // Keys held when the window lost input would otherwise still read as down.
        std::fill(keyState, keyState + 256, uint8_t(0));
        return;
    }
    eventCount = int(input.TakeKeyEvents(events, kBufferSize));
    std::copy(input.KeyState(), input.KeyState() + 256, keyState);
}

void TInputDevices::ReadMouse() {
    mouseDx = mouseDy = mouseWheel = 0;
    mouseEventCount = 0;
    std::copy(buttons, buttons + 4, buttonsBefore);
    // Cleared up front so that the early returns below leave all buttons up.
    std::fill(buttons, buttons + 4, uint8_t(0));
    if (!mouse) return;
    PlatformInput& input = PlatformInput::Get();
    input.Pump();
    if (!acquired) {
        input.DropMouseMotion();
        return;
    }
    input.TakeMouse(mouseDx, mouseDy, mouseWheel, buttons);
    mouseEventCount = int(input.TakeMouseEvents(mouseEvents, kMouseBufferSize));
}

bool TInputDevices::IsKeyDown(int key) const {
    // The high bit marks a key as down; the range check keeps key inside the 256-byte array.
    return keyboard && key >= 0 && key < 256 && (keyState[key] & 0x80) != 0;
}

bool TInputDevices::WasKeyPressed(int key) const {
    // Searches the events rather than the state, so a key tapped and released between two reads
    // still counts.
    for (int i = 0; i < eventCount; ++i)
        if (events[i].key == key && events[i].pressed) return true;
    return false;
}

bool TInputDevices::IsMouseButtonDown(int button) const {
    return mouse && button >= 0 && button < 4 && (buttons[button] & 0x80) != 0;
}

bool TInputDevices::WasMouseButtonDown(int button) const {
    return mouse && button >= 0 && button < 4 && (buttonsBefore[button] & 0x80) != 0;
}

bool TInputDevices::WasMouseButtonPressed(int button) const {
    for (int i = 0; i < mouseEventCount; ++i)
        if (mouseEvents[i].button == button && mouseEvents[i].pressed) return true;
    return false;
}

bool TInputDevices::WasMouseButtonReleased(int button) const {
    for (int i = 0; i < mouseEventCount; ++i)
        if (mouseEvents[i].button == button && !mouseEvents[i].pressed) return true;
    return false;
}

int TInputDevices::KeyEventChar(int i) const {
    if (!keyboard || i < 0 || i >= eventCount || !events[i].pressed) return -1;
    const TKeyCharEntry* entry = nullptr;
    for (const TKeyCharEntry& e : kCharTable)
        if (e.key == events[i].key) entry = &e;
    if (!entry) return -1;
    // Shift as it was when the key went down: the state before the frame
    // with the frame's earlier events applied. Caps Lock as it is now,
    // without the toggles that came after the key.
    bool left = (keyStateBefore[DIK_LSHIFT] & 0x80) != 0, right = (keyStateBefore[DIK_RSHIFT] & 0x80) != 0;
    // Replays only the events before i. With Shift held at the last read and the events Shift up,
    // A down, event 1 finds left false and types 'a'.
    for (int j = 0; j < i; ++j) {
        if (events[j].key == DIK_LSHIFT) left = events[j].pressed;
        if (events[j].key == DIK_RSHIFT) right = events[j].pressed;
    }
    bool caps = PlatformInput::Get().CapsLock();
    // Works backwards from the present: each later Caps Lock press is undone. If the events are A,
    // then Caps Lock, and the lock is now on, it was off for the A.
    for (int j = i + 1; j < eventCount; ++j)
        if (events[j].key == DIK_CAPITAL && events[j].pressed) caps = !caps;
    bool shifted = left || right;
    const bool letter = entry->normal >= 'a' && entry->normal <= 'z';
    // Caps Lock reverses Shift for letters only: with it on, Shift+A gives 'a', while the 1 key
    // still gives '1'.
    if (letter && caps) shifted = !shifted;
    // The cast keeps a character from coming out negative, where it could be mistaken for the -1
    // result.
    return static_cast<unsigned char>(shifted ? entry->shifted : entry->normal);
}
