// velmor-tool GROUP COMMAND [ARGS]: dispatch to the subcommand groups.
#include <cstdarg>
#include <cstring>

#include "ToolCommands.h"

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

static const ToolGroup kGroups[] = {
    {"scene", "inspect and rewrite scene files", SceneCommand},
    {"rar", "list, extract and create RAR data archives", RarCommandsMain},
    {"resources", "list, extract and attach resources of a program", ResourceCommandsMain},
    {"emd", "inspect EMD mesh files", EmdCommand},
    {"esa", "inspect ESA animation clips", EsaCommand},
    {"eap", "inspect animation graphs", EapCommand},
    {"sound", "check sound files and the sounds a scene plays", SoundCommand},
    {"texture", "inspect image files (format, size, mip levels, kind)", TextureCommand},
    {"shaders", "compile a folder of shaders and effects offscreen", ShadersCommand},
};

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

static void PrintUsage(FILE* out) {
    std::fputs("usage: velmor-tool GROUP COMMAND [ARGS]   (velmor-tool GROUP --help for details)\n\ngroups:\n", out);
    for (const ToolGroup& g : kGroups)
        std::fprintf(out, "  %-10s %s\n", g.name, g.summary);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    if (IsHelpFlag(argv[1])) {
        PrintUsage(stdout);
        return 0;
    }
    for (const ToolGroup& g : kGroups)
        if (std::strcmp(g.name, argv[1]) == 0) return g.run(argc - 1, argv + 1);
    return ToolError("unknown group '%s' (try --help)", argv[1]);
}
