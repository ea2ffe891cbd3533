// The one way the engine turns a data path into a file on disk. Scene files
// written on Windows name files with '\' and in any letter case: both
// separators are accepted, and when the path does not exist as written,
// each component is looked up without regard to case. Depends on POSIX only.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The path to open: separators converted, and, where the exact path is
// missing, each component replaced by an existing entry that differs only in
// case. Components that exist in no form are kept as written, so a path to a
// file about to be created resolves its folders and keeps its own name.
std::string ResolvePath(const char* path);

// A second tree read where the working one lacks a file: a relative path
// under one of the prefixes ("Data/Editor/", any case) that exists in
// neither form under the working folder resolves to root + path when it
// exists there. The editors keep their own files (dialogs, GUI, shaders,
// icon meshes) beside the programs this way, so a project holds only its
// own content. An empty root switches it off (the default).
void SetFallbackDataRoot(const std::string& root, const std::vector<std::string>& prefixes);

// fopen through ResolvePath.
FILE* OpenDataFile(const char* path, const char* mode);
