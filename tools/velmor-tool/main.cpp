// velmor-tool GROUP COMMAND [ARGS]: dispatch to the subcommand groups.
#include <cstdarg>
#include <cstring>
#include <string>

#include "ToolCommands.h"
#include "app/Version.h"

// Groups are declared next to their table entry; each is defined in its own file.
int SceneCommand(int argc, char** argv);
int RarCommandsMain(int argc, char** argv);
int ResourceCommandsMain(int argc, char** argv);
int EmdCommand(int argc, char** argv);
int EsaCommand(int argc, char** argv);
int EapCommand(int argc, char** argv);
int SoundCommand(int argc, char** argv);
int TextureCommand(int argc, char** argv);
int ShadersCommand(int argc, char** argv);
int InstallSaverCommand(int argc, char** argv);
int ImportCommand(int argc, char** argv);
int GuiCommand(int argc, char** argv);
int TerrainCommand(int argc, char** argv);
int ExportCommand(int argc, char** argv);
int NewProjectCommand(int argc, char** argv);

// The single source for dispatch, the usage list and option checking. A long option a group parses
// must also be listed here, or main refuses it with exit code 2 before the group sees it. An empty
// list refuses every "--" argument that main checks, apart from the help and version flags. The
// usage text prints the groups in this order.
static const ToolGroup kGroups[] = {
    {"scene", "inspect and rewrite scene files", SceneCommand, "--root --drop-unknown"},
    {"rar", "list, extract and create RAR data archives", RarCommandsMain, "--compress --solid"},
    {"resources", "list, extract and attach resources of a program", ResourceCommandsMain, ""},
    {"emd", "inspect EMD mesh files", EmdCommand, ""},
    {"esa", "inspect ESA animation clips", EsaCommand, ""},
    {"eap", "inspect animation graphs", EapCommand, ""},
    {"sound", "check sound files and the sounds a scene plays", SoundCommand, ""},
    {"texture", "inspect image files (format, size, mip levels, kind)", TextureCommand, ""},
    {"shaders", "compile a folder of shaders and effects offscreen", ShadersCommand, ""},
    {"install-saver", "add a saver to XScreenSaver's list and the desktop's", InstallSaverCommand, "--uninstall"},
    {"import", "convert a glTF, FBX, OBJ or Collada model into EMD, ESA and a graph", ImportCommand,
     "--out --name --scale --up --max-bones"},
    {"gui", "render a dialog of a GUI description file offscreen, check a description file", GuiCommand,
     "--dialog --out --size --data --sample"},
    {"terrain", "make a terrain node from a grayscale height image", TerrainCommand,
     "--name --size --height --base --texture --out"},
    {"export", "turn a project's scene into a screensaver program", ExportCommand,
     "--settings --out --saver --stored --unpacked"},
    {"new-project", "make a scene editor project folder with a starter scene", NewProjectCommand, ""},
};

// The fixed return value lets a command end with "return ToolError(...)" and so exit with 1. main
// ignores it and returns 2 for command line mistakes. The newline is added here, so formats come
// without one.
int ToolError(const char* format, ...) {
    std::fputs("velmor-tool: ", stderr);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
    return 1;
}

bool IsHelpFlag(const char* arg) { return std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0; }

// The caller picks the stream: standard output when help was asked for, standard error when the
// arguments are missing. The name column is 14 wide, which fits the longest name, "install-saver",
// with 13 characters.
static void PrintUsage(FILE* out) {
    std::fputs("usage: velmor-tool GROUP COMMAND [ARGS]   (velmor-tool GROUP --help for details)\n"
               "       velmor-tool --version\n\ngroups:\n",
               out);
    for (const ToolGroup& g : kGroups)
        std::fprintf(out, "  %-14s %s\n", g.name, g.summary);
}

static bool IsVersionFlag(const char* arg) { return std::strcmp(arg, "--version") == 0; }

// True when option is one of the group's blank-separated long options.
static bool GroupTakes(const ToolGroup& g, const char* option) {
    // Blanks around both the list and the option make the search match whole words only: "--out"
    // is found in " --dialog --out --size ", but "--ou" is not. An empty list becomes two blanks
    // and matches no option. The spelling "--out=x" does not match either, so a value has to be an
    // argument of its own.
    const std::string list = std::string(" ") + g.options + " ";
    return list.find(std::string(" ") + option + " ") != std::string::npos;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (IsHelpFlag(argv[1]) || IsVersionFlag(argv[1])) {
        if (IsHelpFlag(argv[1]))
            PrintUsage(stdout);
        else
            std::printf("velmor-tool %s\n", kVelmorVersion);
        return 0;
    }
    // Finds the group by exact name, checks the remaining arguments from left to right, then runs
    // it with the program name dropped, so that the group sees its own name as argv[0].
    for (const ToolGroup& g : kGroups) {
        if (std::strcmp(g.name, argv[1]) != 0) continue;
        for (int i = 2; i < argc; ++i) {
            // The order of the flags matters: an unknown option before "--help" is still refused,
            // while anything after it goes unchecked.
            if (IsHelpFlag(argv[i])) break;  // the group's own usage
            if (IsVersionFlag(argv[i])) {
                std::printf("velmor-tool %s\n", kVelmorVersion);
                return 0;
            }
            // Only arguments beginning with two dashes are checked; file names and single-dash
            // arguments such as "-x" reach the group as they are.
            if (std::strncmp(argv[i], "--", 2) == 0 && !GroupTakes(g, argv[i])) {
                ToolError("unknown option '%s' for %s (try velmor-tool %s --help)", argv[i], g.name, g.name);
                return 2;
            }
        }
        return g.run(argc - 1, argv + 1);
    }
    // Reached when no group matched. An empty first argument has the terminating zero as its first
    // character and is reported as an unknown group.
    if (argv[1][0] == '-')
        ToolError("unknown option '%s' (try --help)", argv[1]);
    else
        ToolError("unknown group '%s' (try --help)", argv[1]);
    return 2;
}
