#include "platform/X11ErrorTrap.h"

#include <unistd.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace {
std::atomic<bool> g_errorSeen{false};
std::atomic<bool> g_errorReported{false};
void (*g_connectionLostHook)() = nullptr;

int OnError(Display* d, XErrorEvent* e) {
    g_errorSeen = true;
    if (!g_errorReported.exchange(true)) {
        char text[256] = {};
        XGetErrorText(d, e->error_code, text, sizeof text);
        std::fprintf(stderr, "platform: X error %s (request %d.%d); going on\n", text, int(e->request_code),
                     int(e->minor_code));
    }
    return 0;
}

int OnConnectionLost(Display*) {
    std::fprintf(stderr, "platform: the connection to the X server was lost\n");
    if (g_connectionLostHook) g_connectionLostHook();
    std::fflush(nullptr);
    // Xlib ends the process when this returns; ending it here skips the
    // exit handlers, which would tear down windows and GL objects on a
    // connection that is gone.
    _exit(1);
}
}  // namespace

void X11ErrorTrap::Install() {
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnConnectionLost);
}

bool X11ErrorTrap::TakeErrorSeen() { return g_errorSeen.exchange(false); }

void X11ErrorTrap::SetConnectionLostHook(void (*hook)()) { g_connectionLostHook = hook; }
