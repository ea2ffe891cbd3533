// Xlib's process-wide error handlers, for every connection of the program
// (ours and SDL's). Xlib's defaults end the process on any error: a window
// handed in by another program that goes away (a preview pane closed) then
// killed us with BadDrawable before we could notice, and a lost server ran
// the exit handlers in the middle of a frame. Installed, a protocol error is
// written once to standard error and noted for the owner of the window to
// check; a lost connection calls the program's last-words hook and ends the
// process at once, without running static destructors under a live frame.
// Depends on Xlib (in the .cpp only).
#pragma once

class X11ErrorTrap {
public:
    // Installs both handlers (again after anyone replaced them).
    static void Install();
    // True when a protocol error arrived since the last call.
    static bool TakeErrorSeen();
    // Called on a lost connection just before the process ends with exit
    // code 1 (closing the log, for instance).
    static void SetConnectionLostHook(void (*hook)());
};
