// A window of our own inside a window made by another program (XScreenSaver's
// window or its preview pane, or any X window handed over by id): created as
// a child covering the other window's whole area and raised above whatever
// children it already has, so what we draw is what shows there, whatever the
// owner put inside its window. It has a visual that OpenGL draws into (the
// one the render device's context takes) and a colormap of its own, whatever
// the depth and visual of the parent (XScreenSaver makes depth-32 ARGB
// windows where its GL hacks are not installed). Kept the size of its parent
// by Fit.
// Depends on Xlib and GLX (in the .cpp only).
#pragma once

#include <cstdint>
#include <string>

class X11ChildWindow {
public:
    // Makes the child on its own connection to the X server named by
    // DISPLAY; Id() is 0 and error() says why when that fails (no server, no
    // such window, a window that cannot hold a picture).
    explicit X11ChildWindow(uint64_t parentId);
    ~X11ChildWindow();
    X11ChildWindow(const X11ChildWindow&) = delete;
    X11ChildWindow& operator=(const X11ChildWindow&) = delete;

    uint64_t Id() const { return child; }
    uint64_t ParentId() const { return parent; }
    const std::string& Error() const { return error; }
    int Width() const { return width; }
    int Height() const { return height; }
    // Follows the parent's size; true when the child changed size. False
    // also when the parent is gone.
    bool Fit();
    // False once the parent window (and with it our child) no longer exists.
    bool ParentExists();

    // The display name (DISPLAY with its screen number) of the screen that
    // window parentId is on, so that a connection opened with it has that
    // screen as its default, and the screen's number; empty when the window
    // cannot be found.
    static std::string DisplayNameForScreenOf(uint64_t parentId, int& screen);

private:
    void* display = nullptr;  // Display*
    uint64_t parent = 0, child = 0;
    unsigned long colormap = 0;
    int width = 0, height = 0;
    std::string error;
};
