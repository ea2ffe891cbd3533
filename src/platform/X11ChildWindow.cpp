#include "platform/X11ChildWindow.h"

#include <epoxy/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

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

// The visual of the frame-buffer configuration the render device's context
// is made with on this screen: the platform asks SDL for a double-buffered
// RGB window without depth buffer, and SDL's GLX back end picks the first
// configuration GLX lists for those wishes (a depth-24 TrueColor one, never
// the ARGB visual, whose larger buffer sorts after it). Null without GLX.
XVisualInfo* GLVisual(Display* d, int screen) {
    int major = 0, minor = 0;
    if (!glXQueryVersion(d, &major, &minor) || (major == 1 && minor < 3)) return nullptr;
    const int wishes[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, GLX_RED_SIZE,     3,        GLX_GREEN_SIZE, 3,
                          GLX_BLUE_SIZE,   2,            GLX_DOUBLEBUFFER, True,     GLX_DEPTH_SIZE, 0,
                          GLX_X_RENDERABLE, True,        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                          GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d, screen, wishes, &count);
    XVisualInfo* visual = nullptr;
    for (int i = 0; configs && i < count && !visual; ++i) visual = glXGetVisualFromFBConfig(d, configs[i]);
    if (configs) XFree(configs);
    return visual;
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
    const int screen = XScreenNumberOfScreen(attributes.screen);
    XVisualInfo* gl = GLVisual(d, screen);
    XVisualInfo fallback{};
    Visual* visual = nullptr;
    int depth = 0;
    if (gl) {
        visual = gl->visual;
        depth = gl->depth;
    } else if (XMatchVisualInfo(d, screen, 24, TrueColor, &fallback)) {
        visual = fallback.visual;
        depth = fallback.depth;
    }
    Window made = 0;
    bool ok = Checked(d, [&] {
        XSetWindowAttributes set{};
        set.background_pixel = BlackPixel(d, screen);
        set.border_pixel = 0;
        unsigned long mask = CWBackPixel | CWBorderPixel;
        if (visual) {
            // A visual other than the parent's needs a colormap of its own.
            colormap = XCreateColormap(d, RootWindow(d, screen), visual, AllocNone);
            set.colormap = colormap;
            set.background_pixel = 0;
            mask |= CWColormap;
        }
        made = XCreateWindow(d, Window(parentId), 0, 0, unsigned(width), unsigned(height), 0,
                             visual ? depth : int(CopyFromParent), InputOutput, visual ? visual : CopyFromParent,
                             mask, &set);
        XMapRaised(d, made);
    });
    if (gl) XFree(gl);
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
    if (colormap) Checked(d, [&] { XFreeColormap(d, Colormap(colormap)); });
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

bool X11ChildWindow::ParentExists() {
    Display* d = static_cast<Display*>(display);
    if (!d || !child) return false;
    XWindowAttributes attributes{};
    Status got = 0;
    return Checked(d, [&] { got = XGetWindowAttributes(d, Window(child), &attributes); }) && got;
}

std::string X11ChildWindow::DisplayNameForScreenOf(uint64_t parentId, int& screen) {
    screen = 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return {};
    XWindowAttributes attributes{};
    Status got = 0;
    std::string name;
    if (Checked(d, [&] { got = XGetWindowAttributes(d, Window(parentId), &attributes); }) && got) {
        // DISPLAY is host:number[.screen]; the screen part is replaced.
        name = DisplayString(d);
        const size_t colon = name.rfind(':');
        const size_t dot = name.find('.', colon == std::string::npos ? 0 : colon);
        if (dot != std::string::npos) name.resize(dot);
        screen = XScreenNumberOfScreen(attributes.screen);
        char number[16];
        std::snprintf(number, sizeof number, ".%d", screen);
        name.append(number);
    }
    XCloseDisplay(d);
    return name;
}
