// The programs run as a user runs them: started in a folder of their own with
// their own settings, lock and log folders, their standard output and error
// kept in files there; the X windows a test hands them; pictures they film.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/TestUtil.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the test framework.
#include <X11/Xlib.h>

// Starts a program in dir ("stdout.txt" and "stderr.txt" there receive its
// output). The X display is passed on only with withDisplay; extraEnv
// ("NAME=value") adds to or replaces the test environment.
pid_t StartProgram(const char* program, const TempDir& dir, std::vector<std::string> args, const char* videoDriver,
                   bool withDisplay, const std::vector<std::string>& extraEnv = {});
pid_t StartSaver(const TempDir& dir, std::vector<std::string> args, const char* videoDriver,
                 const std::vector<std::string>& extraEnv = {});

// The exit code, or -1 when it did not end in time (then it is killed).
int WaitExit(pid_t pid, std::chrono::seconds limit);

// Runs a program to its end offscreen without a display.
struct ProgramResult {
    int exit = -1;
    std::string out, err;
};
ProgramResult RunProgram(const char* program, std::vector<std::string> args, std::chrono::seconds limit,
                         const std::vector<std::string>& extraEnv = {});

std::string Stderr(const TempDir& dir);
std::vector<std::string> Lines(const std::string& text);
// The log in dir: the saver's unless another file is named (the editors
// write "Log.txt").
bool WaitForLog(const TempDir& dir, const std::string& line, std::chrono::seconds limit,
                const char* logFile = "Saver_Log.txt");
std::string LastLogLine(const TempDir& dir, const char* logFile = "Saver_Log.txt");

// A mapped window of the test's own on the X server, for a program to draw
// into; gone again when the test ends, whatever failed. Like the window of
// any toolkit program (xlogo's, XScreenSaver's settings), it can hold a child
// of its own covering it, painted in a colour.
struct HostXWindow {
    Display* x = nullptr;
    Window window = 0, inner = 0;
    HostXWindow(unsigned width, unsigned height, unsigned long innerColour = ~0ul);
    ~HostXWindow();
    HostXWindow(const HostXWindow&) = delete;
    HostXWindow& operator=(const HostXWindow&) = delete;
    // The windows inside window, ours and those others made.
    int Children() const;
};

// Counts the pixels of an X window (sampled every 10 pixels) that pass test;
// -1 when the window cannot be read.
int CountWindowPixels(Display* x, Window w, int width, int height, bool (*test)(int r, int g, int b));

// A top-level window by its title; 0 when there is none.
Window FindWindowByName(Display* x, const char* name);

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(float fx, float fy) const {
        return &rgb[(size_t(fy * float(h - 1)) * size_t(w) + size_t(fx * float(w - 1))) * 3];
    }
};
Picture LoadPng(const std::string& path);

// The demo's meadow: whatever the camera flight shows, it looks at the
// scene's centre, so a good part of every scene frame is grass.
bool IsMeadow(int r, int g, int b);
double MeadowShare(const Picture& p);

// Copies the packed demo's Data tree (as the build generated it) to dir/Data.
void CopyDemoTree(const std::string& dir);
