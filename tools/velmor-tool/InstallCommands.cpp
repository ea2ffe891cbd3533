// velmor-tool install-saver SAVER [--uninstall]: puts a saver program into
// XScreenSaver's programs list (~/.xscreensaver) and writes a freedesktop
// entry for it (applications/screensavers under the XDG data folder), or
// takes both out again.
//
// ~/.xscreensaver is the user's own file, also rewritten by XScreenSaver
// itself: only the one entry of this saver is touched, everything else stays
// byte for byte, a copy of the old file is kept beside it, and the new file
// replaces the old one in one rename.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "platform/TResourceBundle.h"

namespace fs = std::filesystem;

namespace {
const char kUsage[] =
    "usage: velmor-tool install-saver SAVER [--uninstall]\n"
    "\n"
    "Adds the saver program SAVER to XScreenSaver's programs list in ~/.xscreensaver\n"
    "(as \"NAME\" /absolute/path/SAVER -root, NAME being the program's file name; an\n"
    "entry for the same program is replaced, a copy of the old file is kept as\n"
    "~/.xscreensaver.bak) and writes a desktop entry for it under\n"
    "$XDG_DATA_HOME/applications/screensavers (default ~/.local/share). With\n"
    "--uninstall both are removed again. Without a ~/.xscreensaver (XScreenSaver 6\n"
    "writes one only once a setting is changed) one is written that lists\n"
    "XScreenSaver's default programs (from /etc/X11/app-defaults/XScreenSaver) and\n"
    "this saver. Entries XScreenSaver wrote over several lines are read whole.\n"
    "Where XScreenSaver's hack descriptions (/usr/share/xscreensaver/config) may be\n"
    "written (as root), NAME.xml there gives its Settings... page the saver's options.\n";

constexpr const char* kProgramsKey = "programs:";

// Characters that XScreenSaver's command line (and a desktop entry's Exec)
// take as they are: no blanks, quotes, shell or field codes.
bool PlainPath(const std::string& path) {
    for (char c : path)
        if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("/._+-,@:=", c)) return false;
    return !path.empty();
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return home;
    const passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

std::string DataHome(const std::string& home) {
    const char* data = std::getenv("XDG_DATA_HOME");
    return data && *data == '/' ? data : home + "/.local/share";
}

bool ReadText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return !in.bad();
}

// Writes text to path through a temporary file in the same folder renamed
// over it, keeping the old file's permissions (0644 for a new one).
bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
    struct stat old;
    const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ok = fchmod(fd, mode) == 0 && ok;
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = std::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        error = std::strerror(errno);
        unlink(temp.c_str());
    }
    return ok;
}

// One line of the file, its end of line kept apart.
struct Line {
    std::string text, end;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t nl = text.find('\n', at);
        Line l;
        l.text = text.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        l.end = std::string(nl == std::string::npos ? 0 : 1, '\n');
        lines.push_back(l);
        at = nl == std::string::npos ? text.size() : nl + 1;
    }
    return lines;
}

bool Continues(const std::string& line) { return !line.empty() && line.back() == '\\'; }

// The program an entry line of the list runs: the first word of its command,
// after the optional "-" (disabled), "VISUAL:" and "quoted name".
std::string EntryProgram(const std::string& line) {
    size_t i = 0;
    auto blanks = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    };
    blanks();
    if (i < line.size() && line[i] == '-') {
        ++i;
        blanks();
    }
    size_t word = i;
    while (word < line.size() && line[word] != ' ' && line[word] != '\t' && line[word] != '"') ++word;
    if (word > i && line[word - 1] == ':') {
        i = word;
        blanks();
    }
    if (i < line.size() && line[i] == '"') {
        const size_t close = line.find('"', i + 1);
        if (close == std::string::npos) return "";
        i = close + 1;
        blanks();
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\\') ++end;
    return line.substr(i, end - i);
}

// The lines [first, last] of the programs resource: its key line and every
// line joined to it by a trailing backslash.
bool FindProgramsBlock(const std::vector<Line>& lines, size_t& first, size_t& last) {
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].text.compare(0, std::strlen(kProgramsKey), kProgramsKey) != 0) continue;
        first = last = i;
        while (Continues(lines[last].text) && last + 1 < lines.size()) ++last;
        return true;
    }
    return false;
}

std::string Join(const std::vector<Line>& lines) {
    std::string text;
    for (const Line& l : lines) text += l.text + l.end;
    return text;
}

// Whether a line of the list ends its entry: XScreenSaver writes a long
// entry over several lines, each but the last ending in a backslash, and
// ends every entry but the list's last with "\n\".
bool EndsEntry(const std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
    if (end == 0 || line[end - 1] != '\\') return true;
    return end >= 3 && line.compare(end - 3, 3, "\\n\\") == 0;
}

// The text of the entry on lines [begin, end], the backslashes that join
// its lines taken out.
std::string EntryText(const std::vector<Line>& lines, size_t begin, size_t end) {
    std::string text;
    for (size_t i = begin; i <= end; ++i) {
        std::string t = lines[i].text;
        if (i < end && !t.empty() && t.back() == '\\') t.pop_back();
        text += t + ' ';
    }
    return text;
}

// The list with this saver's entry in it (replacing any entry for the same
// program) or, with remove, without it; changed tells whether anything did.
bool EditProgramsList(std::string& text, const std::string& program, const std::string& name, bool remove,
                      bool& changed, std::string& error) {
    std::vector<Line> lines = SplitLines(text);
    size_t first = 0, last = 0;
    if (!FindProgramsBlock(lines, first, last)) {
        error = "it has no programs list (let xscreensaver-settings write one first)";
        return false;
    }
    changed = false;
    // Entries of the value's first line sit behind the key.
    if (EntryProgram(lines[first].text.substr(std::strlen(kProgramsKey))) == program) {
        error = "its entry for " + program + " shares the line of the programs key; edit it by hand";
        return false;
    }
    // Each entry of ours as the lines it spans.
    std::vector<std::pair<size_t, size_t>> ours;
    for (size_t i = first + 1; i <= last; ++i) {
        size_t end = i;
        while (end < last && !EndsEntry(lines[end].text)) ++end;
        if (EntryProgram(EntryText(lines, i, end)) == program) ours.push_back({i, end});
        i = end;
    }
    const std::string entry = "  GL:\t\t\"" + name + "\"  " + program + " -root\t\t\t\t    \\n\\";
    // Removed from the end so the indexes stay right; a last line of the
    // list becomes empty rather than going, so the list still ends there.
    for (size_t k = ours.size(); k-- > 0;) {
        auto [begin, end] = ours[k];
        if (end == last && !Continues(lines[end].text)) {
            lines[end].text.clear();
            lines.erase(lines.begin() + std::ptrdiff_t(begin), lines.begin() + std::ptrdiff_t(end));
        } else {
            lines.erase(lines.begin() + std::ptrdiff_t(begin), lines.begin() + std::ptrdiff_t(end) + 1);
        }
        changed = true;
    }
    if (!remove) {
        if (!Continues(lines[first].text)) {
            // "programs:" with nothing after it: the entry ends the list.
            lines[first].text += "\t\\";
            lines.insert(lines.begin() + std::ptrdiff_t(first) + 1, Line{entry.substr(0, entry.size() - 1), "\n"});
        } else {
            lines.insert(lines.begin() + std::ptrdiff_t(first) + 1, Line{entry, "\n"});
        }
        changed = true;
    }
    text = Join(lines);
    return true;
}

// XScreenSaver's own defaults (its app-defaults file: the per-user folder
// of XAPPLRESDIR first, as Xt looks, then the system's): the programs
// resource with the lines that continue it, as a "programs:" line and its
// continuation for ~/.xscreensaver; empty when there is none.
std::string DefaultProgramsList() {
    std::vector<std::string> places;
    if (const char* dir = std::getenv("XAPPLRESDIR"); dir && *dir == '/') places.push_back(std::string(dir) + "/XScreenSaver");
    places.push_back("/etc/X11/app-defaults/XScreenSaver");
    for (const std::string& path : places) {
        std::string text;
        if (!ReadText(path, text)) continue;
        std::vector<Line> lines = SplitLines(text);
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string key = "*programs:";
            if (lines[i].text.compare(0, key.size(), key) != 0) continue;
            std::string list = lines[i].text.substr(1) + "\n";
            while (Continues(lines[i].text) && i + 1 < lines.size()) list += lines[++i].text + "\n";
            return list;
        }
    }
    return {};
}

// A ~/.xscreensaver for a user who has none yet (XScreenSaver 6 writes it
// only once a setting is changed): XScreenSaver's default programs, so the
// daemon and its settings show them beside ours.
std::string NewSettingsFile(bool& withDefaults) {
    std::string list = DefaultProgramsList();
    withDefaults = !list.empty();
    if (list.empty()) list = "programs:\n";
    return "# XScreenSaver Preferences File\n"
           "# Written by velmor-tool install-saver with XScreenSaver's default programs.\n"
           "\n" +
           list + "\n";
}

std::string DesktopEntry(const std::string& program, const std::string& name, const std::string& icon) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + name + "\n"
           "Comment=A Velmor 3D screensaver\n"
           "Exec=" + program + " -root\n"
           "TryExec=" + program + "\n" +
           (icon.empty() ? "" : "Icon=" + icon + "\n") +
           "Categories=Screensaver;\n"
           "NoDisplay=true\n";
}

// Where the desktop entry's icon goes: the program's icon resource (an .ico
// or a PNG) written out under the data home, named after the program.
std::string IconFile(const std::string& home, const std::string& name, const TResourceBundle::Entry& icon) {
    const bool png = icon.size >= 4 && std::memcmp(icon.data, "\x89PNG", 4) == 0;
    return DataHome(home) + "/icons/velmor/" + name + (png ? ".png" : ".ico");
}

// XScreenSaver's folder of hack descriptions, which its settings app reads
// for a hack's "Settings..." page (Debian's; VELMOR_XSCREENSAVER_CONFIG
// names another, for tests and other layouts).
std::string HackConfigFolder() {
    const char* dir = std::getenv("VELMOR_XSCREENSAVER_CONFIG");
    return dir && *dir == '/' ? dir : "/usr/share/xscreensaver/config";
}

// The description of the saver's run options in XScreenSaver's format. A
// number at its default and an unset option add nothing to the command, so
// the saver's own settings hold until one is changed here.
std::string HackDescription(const std::string& name) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
           "\n"
           "<screensaver name=\"" + name + "\" _label=\"" + name + "\">\n"
           "\n"
           "  <command arg=\"--root\"/>\n"
           "\n"
           "  <number id=\"volume\" type=\"slider\" arg=\"--volume %\"\n"
           "          _label=\"Volume\" _low-label=\"Silent\" _high-label=\"Loud\"\n"
           "          low=\"0\" high=\"100\" default=\"100\"/>\n"
           "\n"
           "  <boolean id=\"music\" _label=\"Music\" arg-unset=\"--no-music\"/>\n"
           "  <boolean id=\"effects\" _label=\"Sound effects\" arg-unset=\"--no-effects\"/>\n"
           "\n"
           "  <select id=\"clock\">\n"
           "    <option id=\"stored\" _label=\"Clock as in the saver's own settings\"/>\n"
           "    <option id=\"12\" _label=\"12-hour clock\" arg-set=\"--clock 12\"/>\n"
           "    <option id=\"24\" _label=\"24-hour clock\" arg-set=\"--clock 24\"/>\n"
           "    <option id=\"off\" _label=\"No clock\" arg-set=\"--clock off\"/>\n"
           "  </select>\n"
           "\n"
           "  <boolean id=\"showfps\" _label=\"Show frame rate\" arg-set=\"--fps\"/>\n"
           "\n"
           "  <_description>\n"
           "A Velmor 3D screensaver: an authored scene with music and sound.\n"
           "  </_description>\n"
           "</screensaver>\n";
}

// Writes or removes the description where the folder exists and we may
// write there (as root for the system's folder); otherwise says nothing.
void UpdateHackDescription(const std::string& name, bool uninstall) {
    const std::string folder = HackConfigFolder();
    const std::string file = folder + "/" + name + ".xml";
    if (access(folder.c_str(), W_OK) != 0) return;
    std::string error;
    if (uninstall) {
        if (std::remove(file.c_str()) == 0) std::printf("removed %s\n", file.c_str());
    } else if (WriteAtomically(file, HackDescription(name), error)) {
        std::printf("wrote %s (XScreenSaver's Settings... page of the saver)\n", file.c_str());
    } else {
        std::fprintf(stderr, "velmor-tool: warning: cannot write %s: %s\n", file.c_str(), error.c_str());
    }
}

int Install(const char* saver, bool uninstall) {
    std::error_code ec;
    const std::string program = fs::absolute(saver, ec).lexically_normal().string();
    const std::string name = fs::path(program).filename().string();
    if (!PlainPath(program))
        return ToolError("%s: XScreenSaver would split or interpret this path; move the saver to a path of "
                         "letters, digits and /._+-,@:= only",
                         program.c_str());
    struct stat st;
    if (!uninstall && (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0))
        return ToolError("%s: not an executable program", program.c_str());
    const std::string home = HomeFolder();
    if (home.empty()) return ToolError("no home folder");
    TResourceBundle bundle;
    std::string iconPath;
    std::string iconBytes;
    if (!uninstall) {
        if (!bundle.Open(program.c_str()) || !bundle.Find("MEDIADATA", 455))
            std::fprintf(stderr, "velmor-tool: warning: %s carries no Data archive; it will show no scene\n",
                         program.c_str());
        if (const TResourceBundle::Entry* icon = bundle.Find(kResourceTypeIcon, kResourceIdIcon); icon && icon->size) {
            iconPath = IconFile(home, name, *icon);
            iconBytes.assign(reinterpret_cast<const char*>(icon->data), icon->size);
        }
    }

    // A ~/.xscreensaver kept elsewhere through a link stays a link.
    std::string list = home + "/.xscreensaver";
    if (fs::is_symlink(list, ec)) list = fs::canonical(list, ec).string();
    std::string text, error;
    bool created = false;
    if (!ReadText(list, text)) {
        if (fs::exists(list, ec) || ec) return ToolError("%s cannot be read", list.c_str());
        if (uninstall) {
            std::printf("%s does not exist: no entry to remove\n", list.c_str());
            text.clear();
        } else {
            bool withDefaults = false;
            text = NewSettingsFile(withDefaults);
            created = true;
            if (!withDefaults)
                std::fprintf(stderr,
                             "velmor-tool: warning: XScreenSaver's defaults (/etc/X11/app-defaults/XScreenSaver) "
                             "were not found; %s lists this saver only\n",
                             list.c_str());
        }
    }
    const std::string original = text;
    bool changed = false;
    if (!text.empty() && !EditProgramsList(text, program, name, uninstall, changed, error))
        return ToolError("%s: %s", list.c_str(), error.c_str());
    if (changed && created) {
        if (!WriteAtomically(list, text, error)) return ToolError("cannot write %s: %s", list.c_str(), error.c_str());
        std::printf("wrote %s with XScreenSaver's programs and %s\n", list.c_str(), program.c_str());
    } else if (changed) {
        if (!WriteAtomically(list + ".bak", original, error))
            return ToolError("cannot keep a copy as %s.bak: %s", list.c_str(), error.c_str());
        if (!WriteAtomically(list, text, error)) return ToolError("cannot write %s: %s", list.c_str(), error.c_str());
        std::printf("%s %s %s %s (the old file is %s.bak)\n", uninstall ? "removed" : "added", program.c_str(),
                    uninstall ? "from" : "to", list.c_str(), list.c_str());
    } else if (!text.empty()) {
        std::printf("%s has no entry for %s\n", list.c_str(), program.c_str());
    }

    UpdateHackDescription(name, uninstall);
    const std::string folder = DataHome(home) + "/applications/screensavers";
    const std::string desktop = folder + "/" + name + ".desktop";
    if (uninstall) {
        for (const char* ext : {".png", ".ico"})
            std::remove((DataHome(home) + "/icons/velmor/" + name + ext).c_str());
        if (std::remove(desktop.c_str()) == 0)
            std::printf("removed %s\n", desktop.c_str());
        else if (errno != ENOENT)
            return ToolError("cannot remove %s: %s", desktop.c_str(), std::strerror(errno));
        return 0;
    }
    if (!iconPath.empty()) {
        fs::create_directories(fs::path(iconPath).parent_path(), ec);
        if (!WriteAtomically(iconPath, iconBytes, error)) {
            std::fprintf(stderr, "velmor-tool: warning: cannot write the icon %s: %s\n", iconPath.c_str(), error.c_str());
            iconPath.clear();
        }
    }
    fs::create_directories(folder, ec);
    if (!WriteAtomically(desktop, DesktopEntry(program, name, iconPath), error))
        return ToolError("cannot write %s: %s", desktop.c_str(), error.c_str());
    std::printf("wrote %s\n", desktop.c_str());
    return 0;
}
}  // namespace

int InstallSaverCommand(int argc, char** argv) {
    bool uninstall = false;
    const char* saver = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (IsHelpFlag(argv[i])) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--uninstall") == 0) {
            uninstall = true;
        } else if (!saver) {
            saver = argv[i];
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (!saver) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return Install(saver, uninstall);
}
