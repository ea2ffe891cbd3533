// velmor-tool: user-facing file utilities. Each group of subcommands lives
// in its own file and has one entry in the table of main.cpp.
#pragma once

#include <string>

#include <cstdio>

// A group's entry point: argv[0] is the group name. Returns the exit code.
using ToolGroupMain = int (*)(int argc, char** argv);

struct ToolGroup {
    const char* name;
    const char* summary;
    ToolGroupMain run;
    // The long options the group's commands take, blank-separated; any other
    // argument beginning with "--" is refused before the group runs.
    const char* options;
};

// One-line error on standard error, prefixed with the tool's name; returns 1.
int ToolError(const char* format, ...) __attribute__((format(printf, 1, 2)));

// True for "-h" and "--help".
bool IsHelpFlag(const char* arg);

// The folder holding the Data tree the build (or an installation) puts
// beside the programs: this program's folder, or the build's src folder
// beside its tools folder; the first whose Data tree has probe ("Data/Editor").
// Empty when neither has it.
std::string InstalledDataRoot(const char* probe);
