// Windows of the platform layer and the message meanings the hosts and the
// editors are written against (activate, close, destroy, paint, key down,
// mouse buttons and movement, the timer, set cursor, system commands). A
// window is created with a caption, position and size, or wraps a foreign
// X window handed in by id so the renderer can draw into it. Messages reach
// the window's procedure through the loop of PlatformEvents.h.
// Depends on SDL2 (in the .cpp only).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Message numbers (as the hosts name them).
enum : uint32_t {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_ACTIVATEAPP = 0x001C,
    WM_SETCURSOR = 0x0020,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_POWERBROADCAST = 0x0218,
};
// WM_ACTIVATE wParam.
enum : uint32_t { WA_INACTIVE = 0, WA_ACTIVE = 1 };
// WM_SYSCOMMAND wParam.
enum : uint32_t { SC_NEXTWINDOW = 0xF040, SC_PREVWINDOW = 0xF050, SC_CLOSE = 0xF060, SC_SCREENSAVE = 0xF140 };
// WM_POWERBROADCAST wParam.
enum : uint32_t { PBT_APMSUSPEND = 0x0004 };
// WM_KEYDOWN wParam: virtual-key codes (letters and digits are their ASCII
// capitals and digits).
enum : uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_CAPITAL = 0x14,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_DELETE = 0x2E,
    VK_F1 = 0x70,
};

class PlatformWindow;
class X11ChildWindow;

// Result is the message result; `DefaultWindowProc` gives the default
// processing (WM_CLOSE destroys the window, SC_CLOSE posts WM_CLOSE).
using PlatformWindowProc = std::function<intptr_t(PlatformWindow*, uint32_t msg, uintptr_t wParam, intptr_t lParam)>;
intptr_t DefaultWindowProc(PlatformWindow* window, uint32_t msg, uintptr_t wParam, intptr_t lParam);

// lParam of mouse messages: signed 16-bit x in the low word, y in the high word.
inline intptr_t MakeMouseLParam(int x, int y) {
    return intptr_t((uint32_t(uint16_t(int16_t(y))) << 16) | uint16_t(int16_t(x)));
}
inline int MouseX(intptr_t lParam) { return int16_t(uint16_t(uint32_t(lParam) & 0xFFFF)); }
inline int MouseY(intptr_t lParam) { return int16_t(uint16_t((uint32_t(lParam) >> 16) & 0xFFFF)); }

// Before the graphics system starts: a window handed in by id that lives on
// another screen of the X server than DISPLAY's default (XScreenSaver runs
// one saver per screen, ":0.1" for the second) makes that screen the
// default, so SDL's GL context is made on the screen the window is on.
void UseScreenOfForeignWindow(uint64_t nativeId);

// Called when the connection to the window system is lost, just before the
// process ends with exit code 1 (the host closes its log there).
void SetDisplayLostHook(void (*hook)());
// True when the window system reported an error since the last call (one
// about a window that went away, most likely); the error itself does not
// end the program.
bool TakeWindowSystemError();

class PlatformWindow {
public:
    enum : uint32_t {
        kCaption = 1,      // decorated, with title bar
        kPopup = 2,        // no decoration
        kTopmost = 4,
        kVisible = 8,
        kFullscreen = 16,  // covers its display at the desktop's mode
        kResizable = 32,
    };
    static constexpr int kDefaultPosition = -0x7FFF;

    // Null when the window cannot be made (the reason is on standard error).
    // The procedure gets WM_CREATE before this returns; a visible window then
    // finds WM_ACTIVATE, WM_ACTIVATEAPP and WM_PAINT waiting in the loop.
    static std::unique_ptr<PlatformWindow> Create(const char* caption, int x, int y, int width, int height,
                                                  uint32_t flags, PlatformWindowProc proc);
    // Draws into an existing X window made by another program (by its id).
    // On X11 the window we draw into is a child of ours covering it, raised
    // above the children the owner put there; the owner's window itself is
    // never changed or destroyed by us.
    static std::unique_ptr<PlatformWindow> CreateFromForeign(uint64_t nativeId, PlatformWindowProc proc);
    ~PlatformWindow();
    PlatformWindow(const PlatformWindow&) = delete;
    PlatformWindow& operator=(const PlatformWindow&) = delete;

    // Sends WM_DESTROY to the procedure, then closes the window. Further
    // calls do nothing.
    void Destroy();
    bool IsDestroyed() const { return destroyed; }
    void Show(bool visible);
    void SetPosition(int x, int y);
    void SetClientSize(int width, int height);
    void GetClientSize(int& width, int& height) const;
    void GetPosition(int& x, int& y) const;
    void SetCaption(const char* caption);
    // The title the window system shows ("" for a foreign window).
    std::string Caption() const;
    bool IsForeign() const { return foreign; }
    // A window drawn into another program's window takes that window's size
    // again when it changed; true when it did.
    bool FitToParent();
    // True when the other program's window we draw into has gone away (a
    // closed preview pane); the run then has nothing left to show.
    bool ForeignWindowGone() const;
    uint32_t Id() const { return id; }
    // The SDL window, for the platform layer's own use.
    void* NativeHandle() const { return sdlWindow; }
    // The window system's id of the window (an X window id), 0 when there
    // is none (the offscreen driver).
    uint64_t NativeId() const;

    // Calls the procedure at once (or the default one).
    intptr_t Send(uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
    void SetProc(PlatformWindowProc p) { proc = std::move(p); }
    static PlatformWindow* FromId(uint32_t id);

private:
    PlatformWindow() = default;
    void Register();
    void* sdlWindow = nullptr;
    std::unique_ptr<X11ChildWindow> child;
    uint32_t id = 0;
    bool foreign = false, destroyed = false, shownOnce = false;
    PlatformWindowProc proc;
};
