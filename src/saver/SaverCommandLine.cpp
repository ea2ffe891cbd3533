#include "saver/SaverCommandLine.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
constexpr float kMaxUnattendedSeconds = 3600.0f;
constexpr float kDefaultUnattendedSeconds = 5.0f;

// The number after a switch letter: skips to the first digit, reads decimal.
long NumberAfter(const char* p) {
    while (*p && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!*p) return 0;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(p, &end, 10);
    return v > 0 && errno == 0 ? v : 0;
}

// X window ids are given in decimal or as 0x... hexadecimal.
unsigned long WindowId(const char* text) {
    if (!text || !*text) return 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text, &end, 0);
    return end && *end == '\0' ? v : 0;
}
}  // namespace

TSaverCommand ParseSaverCommandLine(const char* line) {
    TSaverCommand cmd;
    if (!line) return cmd;
    const char* p = line;
    // Skip the program path: a quoted part, or everything up to a blank.
    if (*p == '"') {
        const char* close = std::strchr(p + 1, '"');
        p = close ? close + 1 : p + std::strlen(p);
    } else {
        while (*p && *p != ' ') ++p;
    }
    const char* sw = std::strpbrk(p, "/-");
    if (!sw) return cmd;  // no switch: configure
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

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 0; i < argc; ++i) {
        if (i) line += ' ';
        bool quote = i == 0 && std::strchr(argv[i], ' ');
        if (quote) line += '"';
        line += argv[i];
        if (quote) line += '"';
    }
    return line;
}

bool ParseXScreenSaverArguments(int argc, char** argv, const char* windowVariable, TSaverCommand& command) {
    bool found = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-root") == 0) {
            command.mode = FullScreen;
            found = true;
        } else if ((std::strcmp(argv[i], "-window-id") == 0 || std::strcmp(argv[i], "--window-id") == 0) &&
                   i + 1 < argc) {
            command.foreignWindow = WindowId(argv[++i]);
            command.mode = FullScreen;
            found = true;
        }
    }
    if (!found && windowVariable && *windowVariable) {
        command.foreignWindow = WindowId(windowVariable);
        if (command.foreignWindow) {
            command.mode = FullScreen;
            found = true;
        }
    }
    return found;
}

TSaverCommand ParseSaverArguments(int argc, char** argv, const char* windowVariable) {
    std::vector<char*> rest;
    TSaverCommand own;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (i > 0 && a == "--log") {
            own.log = true;
        } else if (i > 0 && a == "--capture" && hasValue) {
            own.captureFolder = argv[++i];
        } else if (i > 0 && a == "--frame-times" && hasValue) {
            own.frameTimesFile = argv[++i];
        } else if (i > 0 && a == "--seconds" && hasValue) {
            float seconds = static_cast<float>(std::atof(argv[++i]));
            own.seconds = seconds > 0 && seconds <= kMaxUnattendedSeconds ? seconds : kDefaultUnattendedSeconds;
        } else if (i > 0 && (a == "-window-id" || a == "--window-id") && hasValue) {
            ++i;  // read by ParseXScreenSaverArguments
        } else if (i > 0 && a == "-root") {
        } else {
            rest.push_back(argv[i]);
        }
    }
    TSaverCommand cmd = ParseSaverCommandLine(JoinCommandLine(int(rest.size()), rest.data()).c_str());
    ParseXScreenSaverArguments(argc, argv, windowVariable, cmd);
    cmd.log = own.log;
    cmd.frameTimesFile = own.frameTimesFile;
    cmd.seconds = own.seconds;
    if (!own.captureFolder.empty()) {
        cmd.captureFolder = own.captureFolder;
        if (cmd.seconds == 0) cmd.seconds = kDefaultUnattendedSeconds;
        cmd.mode = TestWindow;
    }
    // Without a switch an unattended run plays in the test window, never the dialog.
    if (cmd.seconds > 0 && cmd.mode == Configure) cmd.mode = TestWindow;
    return cmd;
}
