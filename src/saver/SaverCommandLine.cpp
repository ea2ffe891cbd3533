/*
 * Turns the program's arguments into one TSaverCommand. ParseSaverArguments walks argv once,
 * stores the long options directly and sorts what is left into two lists: one is joined back into
 * a line for ParseLine, which picks the mode from a switch, the other goes to
 * ParseXScreenSaverArguments, which may then override that mode with a window to draw into. The
 * stored options are copied on top afterwards, and a capture or unattended run can still change
 * the mode. ApplyRunOptions is a separate step that lays the finished command over the settings.
 */
#include "saver/SaverCommandLine.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// The number after a switch letter: skips to the first digit, reads decimal.
long NumberAfter(const char* p) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return 0;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    // A minus sign is skipped along with the other non-digits, so "/c:-5" gives 5. A number too
    // large for long sets errno and counts as none.
    return v > 0 && errno == 0 ? v : 0;
}

// X window ids are given in decimal or as 0x... hexadecimal.
unsigned long WindowId(const char* text) {
    // strtoul would accept a minus sign and wrap the value round to a huge id, so it is refused
    // first.
    if (!text || !*text || *text == '-') return 0;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text, &end, 0);
    // The whole text has to be a number: "12ab" gives 0, which the callers take as no window.
    return end && *end == '\0' && errno == 0 ? v : 0;
}

// The Windows one-line parse; hadSwitch tells whether a switch chose the mode.
TSaverCommand ParseLine(const char* line, bool* hadSwitch) {
    TSaverCommand cmd;
    if (hadSwitch) *hadSwitch = false;
    if (!line) return cmd;
    const char* p = line;
    // Skip the program path: a quoted part, or everything up to a blank.
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        p = close ? close + 1 : p + std::strlen(p);
    } else {
        while (*p && *p != ' ') ++p;
    }
    // This works only after the program path is skipped, as the slashes in a path would match too.
    // Only the first match counts, wherever it stands in the rest.
    const char* sw = std::strpbrk(p, "/-");
    if (!sw) return cmd;  // no switch: configure
    if (hadSwitch) *hadSwitch = true;
    // For a lone dash at the end of the line this is the terminating zero, which lands in the
    // default case: full screen.
    char letter = sw[1];
    switch (std::toupper(static_cast<unsigned char>(letter))) {
        case 'A': cmd.mode = ChangePassword; break;
        case 'C': cmd.mode = Configure; break;
        case 'P': cmd.mode = Preview; break;
        case 'T': cmd.mode = TestWindow; break;
        default: cmd.mode = FullScreen; break;
    }
    if (cmd.mode == ChangePassword || cmd.mode == Configure || cmd.mode == Preview)
        cmd.parentWindow = letter ? NumberAfter(sw + 2) : 0;
    return cmd;
}

// XScreenSaver's standard option name, without its one dash or two; empty
// for anything else (a Windows switch such as "-s" or "/p").
std::string HackOption(const std::string& a) {
    static const char* const kNames[] = {"root", "window-id", "fps", "no-fps", "install",
                                         "noinstall", "visual", "mono", "pair"};
    // Two dashes are tested first, since "--root" also begins with one. The rest must equal a name
    // in full, so "-s" comes back empty and stays a Windows switch.
    size_t dashes = a.compare(0, 2, "--") == 0 ? 2 : a.compare(0, 1, "-") == 0 ? 1 : 0;
    if (!dashes) return {};
    const std::string name = a.substr(dashes);
    for (const char* n : kNames)
        if (name == n) return name;
    return {};
}

bool ParseVolume(const char* text, int& volume) {
    if (!text) return false;
    int v = 0, used = 0;
    // %3d reads at most three characters and %n tells where it stopped: "100" ends at the
    // terminator, while "1000" leaves a 0 over and is refused. The digit test on the first
    // character rejects blanks and signs, which sscanf would let through. volume is written only
    // on success.
    if (std::sscanf(text, "%3d%n", &v, &used) != 1 || text[used] != '\0' || !std::isdigit((unsigned char)text[0]) ||
        v < 0 || v > 100)
        return false;
    volume = v;
    return true;
}

bool ParseClock(const char* text, TSaverCommand::Clock& clock) {
    if (!text) return false;
    const std::string t = text;
    if (t == "12") clock = TSaverCommand::kClock12;
    else if (t == "24") clock = TSaverCommand::kClock24;
    else if (t == "off") clock = TSaverCommand::kClockOff;
    else return false;
    return true;
}
}  // namespace

int TakePacingOption(int argc, char** argv, int i, TSaverCommand& command, std::string& error) {
    const std::string a = argv[i];
    if (a != "--max-fps" && a != "--scale") return 0;
    // A missing value becomes empty text, which both branches below refuse with their own message.
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    const std::string text = value;
    char* end = nullptr;
    if (a == "--max-fps") {
        const long n = std::strtol(value, &end, 10);
        // strtol would skip blanks and take a sign, hence the test of the first character; *end
        // catches trailing text such as "60fps". An overflowing number is clamped to the largest
        // long and fails the limit of 1000.
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])) || *end || n > 1000) {
            error = "--max-fps needs a number from 0 (no limit) to 1000, not '" + text + "'";
            return -1;
        }
        command.maxFps = int(n);
    } else {
        const float f = std::strtof(value, &end);
        // Negating the whole range also refuses NaN, for which both comparisons are false. ".5"
        // passes, while "50%" fails at *end.
        if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.') || *end ||
            !(f >= 0.25f && f <= 1.0f)) {
            error = "--scale needs a fraction from 0.25 to 1, not '" + text + "'";
            return -1;
        }
        command.renderScale = f;
    }
    return 2;
}

TSaverCommand ParseSaverCommandLine(const char* line) { return ParseLine(line, nullptr); }

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        // Only the program path is quoted, because ParseLine understands quotes there alone;
        // without them "/opt/my saver/run" would end at the blank and its next slash would be read
        // as a switch.
        bool quote = i == 0 && std::strchr(argv[i], ' ');
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    return line;
}

bool ParseXScreenSaverArguments(int argc, char** argv, const char* windowVariable, TSaverCommand& command) {
    bool root = false;
    unsigned long given = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string name = HackOption(argv[i]);
        if (name == "root") {
            root = true;
        } else if (name == "window-id" && i + 1 < argc) {
            given = WindowId(argv[++i]);
        }
    }
    const unsigned long variable = WindowId(windowVariable);
    // An explicit window id outranks the rest. With root but no usable variable foreignWindow
    // becomes 0, yet the function still returns true and asks for full screen.
    if (given) {
        command.foreignWindow = given;
    } else if (root) {
        // XScreenSaver names its own window (the virtual root) here.
        command.foreignWindow = variable;
    } else if (variable) {
        command.foreignWindow = variable;
    } else {
        return false;
    }
    command.mode = FullScreen;
    command.underXScreenSaver = true;
    return true;
}

TSaverCommand ParseSaverArguments(int argc, char** argv, const char* windowVariable) {
    TSaverCommand own;
    // Returns a copy of own as filled so far, with the error set; the first bad argument ends the
    // parse.
    auto fail = [&own](std::string why) {
        own.action = TSaverCommand::kError;
        own.error = std::move(why);
        return own;
    };
    // Both lists start with the program name, since ParseLine skips the path and
    // ParseXScreenSaverArguments starts at index 1.
    std::vector<char*> rest, xscreensaver;
    if (argc > 0) {
        rest.push_back(argv[0]);
        xscreensaver.push_back(argv[0]);
    }
    TUnattendedOptions run;
    std::string runError;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Arguments are handled from left to right: a bad option before this one is reported
        // instead, and one after it is not looked at.
        if (a == "--help") {
            own.action = TSaverCommand::kHelp;
            return own;
        } else if (a == "--version") {
            own.action = TSaverCommand::kVersion;
            return own;
        } else if (a == "--log") {
            own.log = true;
        } else if (a == "--frame-times" || a == "--data") {
            if (!value || !*value) return fail(a + " needs a " + (a == "--frame-times" ? "file" : "folder"));
            (a == "--data" ? own.dataFolder : own.frameTimesFile) = value;
            ++i;
        } else if (int taken = TakeUnattendedOption(argc, argv, i, run, runError)) {
            if (taken < 0) return fail(runError);
        } else if (int paced = TakePacingOption(argc, argv, i, own, runError)) {
            if (paced < 0) return fail(runError);
            // TakePacingOption gets i by value, so the option's value has to be skipped here.
            ++i;
        } else if (a == "--volume") {
            if (!ParseVolume(value, own.volume))
                return fail("--volume needs a number from 0 to 100, not '" + std::string(value ? value : "") + "'");
            ++i;
        } else if (a == "--clock") {
            if (!ParseClock(value, own.clock))
                return fail("--clock needs 12, 24 or off, not '" + std::string(value ? value : "") + "'");
            ++i;
        } else if (a == "--no-music") {
            own.noMusic = true;
        } else if (a == "--no-effects") {
            own.noEffects = true;
        } else if (const std::string hack = HackOption(a); !hack.empty()) {
            if (hack == "fps") {
                own.showFps = true;
                // Clearing the opposite flag lets the last of "-fps" and "-no-fps" win.
                own.hideFps = false;
            } else if (hack == "no-fps") {
                own.hideFps = true;
                own.showFps = false;
            } else if (hack == "window-id") {
                // The id is checked here because ParseXScreenSaverArguments would silently ignore
                // a bad one; zero is refused too.
                if (!WindowId(value))
                    return fail(a + " needs an X window id, not '" + std::string(value ? value : "") + "'");
                xscreensaver.push_back(argv[i]);
                xscreensaver.push_back(argv[++i]);
            } else if (hack == "root") {
                xscreensaver.push_back(argv[i]);
            } else if (hack == "visual") {
                // XScreenSaver's choice of visual; we pick a GL one ourselves.
                if (!value) return fail(a + " needs a visual");
                ++i;
            }
            // install, noinstall, mono, pair: colormap and stereo choices
            // that do not apply to a GL scene.
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            return fail("unknown option '" + a + "'");
        } else {
            // Single-dash switches such as "-s", slash switches and plain words end up here for
            // ParseLine.
            rest.push_back(argv[i]);
        }
    }
    bool hadSwitch = false;
    TSaverCommand cmd = ParseLine(JoinCommandLine(int(rest.size()), rest.data()).c_str(), &hadSwitch);
    // A Windows switch says what to do; the variable only stands in for one.
    const bool root = xscreensaver.size() > 1;
    // With "/s" and no root or window id, the variable is withheld and the switch's mode stands.
    // When the call returns false cmd is unchanged, so the result can be ignored.
    ParseXScreenSaverArguments(int(xscreensaver.size()), xscreensaver.data(),
                               hadSwitch && !root ? nullptr : windowVariable, cmd);
    // ParseLine returned a fresh command, so the values collected in own and run have to be copied
    // over; a new option needs its line here as well.
    cmd.log = own.log;
    cmd.frameTimesFile = own.frameTimesFile;
    cmd.dataFolder = own.dataFolder;
    cmd.width = run.width;
    cmd.height = run.height;
    cmd.unattended = run.unattended;
    cmd.seconds = run.seconds;
    cmd.volume = own.volume;
    cmd.noMusic = own.noMusic;
    cmd.noEffects = own.noEffects;
    cmd.clock = own.clock;
    cmd.showFps = own.showFps;
    cmd.maxFps = own.maxFps;
    cmd.renderScale = own.renderScale;
    cmd.hideFps = own.hideFps;
    if (!run.captureFolder.empty()) {
        // A film is made offscreen in the test window, never in a window
        // someone else shows.
        cmd.captureFolder = run.captureFolder;
        // The default length applies only when secondsGiven is false, so a stated length of 0 is
        // kept.
        if (!run.secondsGiven) cmd.seconds = kDefaultCaptureSeconds;
        cmd.mode = TestWindow;
        cmd.foreignWindow = 0;
        cmd.underXScreenSaver = false;
    }
    // Without a switch an unattended run plays in the test window, never the dialog.
    if (cmd.unattended && cmd.mode == Configure) cmd.mode = TestWindow;
    return cmd;
}

std::string SaverUsage(const char* name) {
    std::string n = name ? name : "velmor-saver";
    return "usage: " + n +
           " [SWITCH] [OPTIONS]\n"
           "Plays the scene of the Data archive the program carries (or of a Data tree on disk).\n"
           "\n"
           "switches ('/' or '-', letters in either case):\n"
           "  /s             full screen on every display (any letter not below does the same)\n"
           "  /t             in a test window; the space bar or its close box ends it\n"
           "  /c[:N]         the settings dialog (also without any switch)\n"
           "  /p N           the still preview picture inside window N\n"
           "  /a             change the password (on Linux the screen locker owns passwords)\n"
           "XScreenSaver (one dash or two):\n"
           "  -root          full screen: into XScreenSaver's window when XSCREENSAVER_WINDOW\n"
           "                 names one, else on windows of its own\n"
           "  -window-id N   the live scene inside X window N (decimal or 0x...)\n"
           "  -fps, -no-fps  show or hide the frame rate\n"
           "  -install, -noinstall, -visual V, -mono, -pair   accepted and ignored\n"
           "options:\n"
           "  --data DIR         play the unpacked Data tree in DIR (DIR holds Data, or is it)\n"
           "  --seconds N        run N seconds (0 to 3600; 0: one scene frame), then end; input\n"
           "                     does not end it and no single-instance lock is taken\n"
           "  --capture DIR      film the run offscreen into DIR (created when missing) as PNG\n"
           "                     frames at 25 a second of scene time; 5 seconds unless --seconds\n"
           "  --size WxH         the video mode of the run instead of the settings' (e.g. 1280x720)\n"
           "  --frame-times FILE when the run ends, when each frame was shown (ns, one a line)\n"
           "  --log              write the log (Saver_Log.txt, Config_Log.txt for the dialog)\n"
           "settings of this run, over those of the settings dialog (for XScreenSaver):\n"
           "  --volume N         the volume, 0 (silence) to 100\n"
           "  --no-music         no music\n"
           "  --no-effects       no sound effects\n"
           "  --clock 12|24|off  the clock in 12- or 24-hour style, or no clock\n"
           "  --fps              show the frame rate\n"
           "  --max-fps N        at most N frames a second (default 60; 0: no limit)\n"
           "  --scale F          draw the scene at F (0.25 to 1) of the screen's size and scale it\n"
           "                     up: for very large screens and slow graphics\n"
           "  --help, --version  this text, the version\n";
}

void ApplyRunOptions(const TSaverCommand& command, TSaverSettings& settings) {
    // A width of 0 means no size was given; otherwise both sizes are replaced and the desktop flag
    // is cleared.
    if (command.width > 0) {
        settings.width = command.width;
        settings.height = command.height;
        settings.useDesktopSettings = false;
    }
    // 0 is a valid volume, silence, so the unset value is -1 and the test includes 0.
    if (command.volume >= 0) settings.masterVolume = command.volume;
    if (command.noMusic) settings.enableMusic = false;
    if (command.noEffects) settings.enableSFX = false;
    switch (command.clock) {
        case TSaverCommand::kClockStored: break;
        case TSaverCommand::kClock12:
        case TSaverCommand::kClock24:
            settings.showTime = true;
            settings.clock24h = command.clock == TSaverCommand::kClock24;
            break;
        case TSaverCommand::kClockOff: settings.showTime = false; break;
    }
    if (command.showFps) settings.showFPS = true;
    // Applied last, so hiding wins should a command ever carry both flags.
    if (command.hideFps) settings.showFPS = false;
}
