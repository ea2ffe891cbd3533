// The screensaver's command line: the Windows switches (/s, /c, /c:N, /p N,
// /t, /a, also with '-') and XScreenSaver's (-root, -window-id N or
// --window-id N, or the XSCREENSAVER_WINDOW variable).
#pragma once

#include <cstdint>
#include <string>

enum SaverMode : int32_t { Configure = 0, Preview = 1, FullScreen = 2, TestWindow = 3, ChangePassword = 4 };

struct TSaverCommand {
    SaverMode mode = Configure;
    // The number after the switch (preview parent, dialog owner); 0 = none.
    long parentWindow = 0;
    // An X window to render the live scene into (XScreenSaver); 0 = none.
    unsigned long foreignWindow = 0;
    // "--seconds N": an unattended run of N seconds (0: until a closing
    // input) at the settings' video mode, in the test window unless a switch
    // says otherwise. Input does not end it.
    float seconds = 0;
    // "--capture DIR": the unattended run (5 seconds unless given) advances
    // the scene at a fixed frame rate and writes every frame into DIR as a
    // PNG file.
    std::string captureFolder;
    // "--frame-times FILE": when the run ends, the steady-clock time (ns) at
    // which each scene frame was presented, one a line.
    std::string frameTimesFile;
    // "--log": the host writes its log file.
    bool log = false;
};

// Reads the whole command line as one text, program path first.
TSaverCommand ParseSaverCommandLine(const char* commandLine);

// Joins argv back into one line the way the system would pass it, quoting
// the program path when it holds a blank.
std::string JoinCommandLine(int argc, char** argv);

// The XScreenSaver forms, which the one-line parse does not know: returns
// true and fills command when argv or the environment uses them.
bool ParseXScreenSaverArguments(int argc, char** argv, const char* windowVariable, TSaverCommand& command);

// The whole command line: our own options ("--log", "--capture DIR",
// "--seconds N", "--frame-times FILE") and XScreenSaver's are taken out, the rest is read as the
// system's one-line command line.
TSaverCommand ParseSaverArguments(int argc, char** argv, const char* windowVariable);
