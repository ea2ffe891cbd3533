// The one way the engine turns a data path into a file on disk. Scene files
// written on Windows name files with '\' and in any letter case: both
// separators are accepted, and when the path does not exist as written,
// each component is looked up without regard to case. Depends on POSIX only.
#pragma once

#include <cstdio>
#include <string>

// The path to open: separators converted, and, where the exact path is
// missing, each component replaced by an existing entry that differs only in
// case. Components that exist in no form are kept as written, so a path to a
// file about to be created resolves its folders and keeps its own name.
std::string ResolvePath(const char* path);

// fopen through ResolvePath.
FILE* OpenDataFile(const char* path, const char* mode);
