// The screensaver's command line: the Windows switches (/s, /c, /c:N, /p N,
// /t, /a, also with '-') and XScreenSaver's standard hack options, with one
// dash or two (root, window-id N, fps, no-fps; install, noinstall, visual V,
// mono and pair are taken and ignored), or the XSCREENSAVER_WINDOW variable,
// and our own long options for authors, tests and benchmarks.
#pragma once

#include <cstdint>
#include <string>

#include "app/UnattendedOptions.h"
#include "saver/TSaverSettings.h"

enum SaverMode : int32_t { Configure = 0, Preview = 1, FullScreen = 2, TestWindow = 3, ChangePassword = 4 };

struct TSaverCommand {
    // What the program is asked to do besides its mode.
    enum Action { kRun, kHelp, kVersion, kError };
    Action action = kRun;
    // kError: the one-line reason (without the program's name).
    std::string error;

    SaverMode mode = Configure;
    // The number after the switch (preview parent, dialog owner); 0 = none.
    long parentWindow = 0;
    // An X window to render the live scene into (XScreenSaver); 0 = none.
    unsigned long foreignWindow = 0;
    // Started by XScreenSaver (root, window-id, or its window variable in
    // place of a switch): it runs one process per screen and starts the
    // next one while the last is still ending, so no single-instance lock.
    bool underXScreenSaver = false;
    // "--seconds N" or "--capture DIR": a timed run that no input ends, at
    // the settings' video mode, in the test window unless a switch says
    // otherwise. It is not a screensaver: it takes no single-instance lock.
    bool unattended = false;
    // The length of an unattended run; 0 ends it after the first scene frame.
    float seconds = 0;
    // "--capture DIR": the unattended run (5 seconds unless given) advances
    // the scene at a fixed frame rate and writes every frame into DIR as a
    // PNG file. DIR is created when missing.
    std::string captureFolder;
    // "--frame-times FILE": when the run ends, the steady-clock time (ns) at
    // which each scene frame was presented, one a line.
    std::string frameTimesFile;
    // "--size WxH": the video mode instead of the settings' (0 = theirs).
    int width = 0, height = 0;
    // "--data DIR": an unpacked Data tree on disk instead of the archive
    // appended to the program (DIR holds Data, or is it).
    std::string dataFolder;
    // "--log": the host writes its log file.
    bool log = false;

    // Settings of this run over the stored ones, for XScreenSaver, which
    // starts the saver with a command line and never shows its dialog.
    // "--volume N" (0 to 100; 0 is silence): the master volume; -1 = stored.
    int volume = -1;
    // "--no-music", "--no-effects": that part of the sound off.
    bool noMusic = false, noEffects = false;
    // "--clock 12|24|off": the clock in that style, or none.
    enum Clock { kClockStored, kClock12, kClock24, kClockOff };
    Clock clock = kClockStored;
    // "--fps": the frames-per-second counter shown; "-no-fps": hidden.
    bool showFps = false, hideFps = false;
    // "--max-fps N" (0 to 1000; 0 is no limit): frames a second at most.
    // Films (--capture) are not paced.
    int maxFps = kDefaultMaxFps;
    static constexpr int kDefaultMaxFps = 60;
    // "--scale F" (0.25 to 1): the scene is drawn at this fraction of the
    // window's size and scaled up to it; 0 = the stored quality setting.
    float renderScale = 0;
};


// Reads the whole command line as one text, program path first.
TSaverCommand ParseSaverCommandLine(const char* commandLine);

// Joins argv back into one line the way the system would pass it, quoting
// the program path when it holds a blank.
std::string JoinCommandLine(int argc, char** argv);

// The XScreenSaver forms, which the one-line parse does not know: returns
// true and fills command when argv or the environment uses them. "-root"
// (or "--root") draws into the window the variable names when it is set
// (XScreenSaver's own window), else on its own full-screen windows.
bool ParseXScreenSaverArguments(int argc, char** argv, const char* windowVariable, TSaverCommand& command);

// The whole command line: "--help", "--version", our own options and
// XScreenSaver's are taken out, the rest is read as the system's one-line
// command line. The variable counts only where no Windows switch chose the
// mode. An unknown "--" option or a bad value gives action kError.
TSaverCommand ParseSaverArguments(int argc, char** argv, const char* windowVariable);

// The usage text of "--help" for the program called name.
std::string SaverUsage(const char* name);

// Frame pacing and render scale: "--max-fps N" and "--scale F" at argv[i]
// (value at argv[i + 1]). Returns 0 when argv[i] is neither, 2 when it was
// taken, -1 with error set for a bad value.
int TakePacingOption(int argc, char** argv, int i, TSaverCommand& command, std::string& error);

// Puts the command line's settings of a run ("--size", "--volume",
// "--no-music", "--no-effects", "--clock", "--fps", "--scale") over the
// stored ones.
void ApplyRunOptions(const TSaverCommand& command, TSaverSettings& settings);
