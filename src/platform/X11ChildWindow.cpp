#include "platform/X11ChildWindow.h"

#include <X11/Xlib.h>

namespace {
// Xlib's default error handler ends the process; a window id that is wrong
// or already gone must only fail the call that used it.
int g_lastError = 0;
int RecordError(Display*, XErrorEvent* e) {
    g_lastError = e->error_code;
    return 0;
}

// Runs call with errors recorded instead of fatal; true when none arrived.
template <class Call>
bool Checked(Display* d, Call call) {
    XSync(d, False);
    g_lastError = 0;
    XErrorHandler previous = XSetErrorHandler(RecordError);
    call();
    XSync(d, False);
    XSetErrorHandler(previous);
    return g_lastError == 0;
}
}  // namespace

X11ChildWindow::X11ChildWindow(uint64_t parentId) : parent(parentId) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        error = "no X display";
        return;
    }
    display = d;
    XWindowAttributes attributes{};
    Status got = 0;
    if (!Checked(d, [&] { got = XGetWindowAttributes(d, Window(parentId), &attributes); }) || !got) {
        error = "no such window";
        return;
    }
    if (attributes.c_class != InputOutput) {
        error = "the window cannot show a picture";
        return;
    }
    width = attributes.width > 0 ? attributes.width : 1;
    height = attributes.height > 0 ? attributes.height : 1;
    Window made = 0;
    bool ok = Checked(d, [&] {
        XSetWindowAttributes set{};
        set.background_pixel = BlackPixel(d, DefaultScreen(d));
        // The parent's visual and depth: what the owner made its window for
        // (XScreenSaver picks a GL-capable visual for GL savers).
        made = XCreateWindow(d, Window(parentId), 0, 0, unsigned(width), unsigned(height), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWBackPixel, &set);
        XMapRaised(d, made);
    });
    if (!ok || !made) {
        error = "cannot make a window inside it";
        return;
    }
    child = made;
}

X11ChildWindow::~X11ChildWindow() {
    Display* d = static_cast<Display*>(display);
    if (!d) return;
    // The parent may be gone already, taking the child with it.
    if (child) Checked(d, [&] { XDestroyWindow(d, Window(child)); });
    XCloseDisplay(d);
}

bool X11ChildWindow::Fit() {
    Display* d = static_cast<Display*>(display);
    if (!d || !child) return false;
    XWindowAttributes attributes{};
    Status got = 0;
    if (!Checked(d, [&] { got = XGetWindowAttributes(d, Window(parent), &attributes); }) || !got) return false;
    if (attributes.width == width && attributes.height == height) return false;
    width = attributes.width > 0 ? attributes.width : 1;
    height = attributes.height > 0 ? attributes.height : 1;
    Checked(d, [&] { XResizeWindow(d, Window(child), unsigned(width), unsigned(height)); });
    return true;
}
