// Files a panel takes into the project, so that the scene reads back and
// exports with them: a file inside the folder the scene file names it in
// is named by its path from there; a file elsewhere is copied in, under a
// free name ("cubemap_2.dds") when a different file holds its name, and
// shares the name of the same file already there.
// Depends on the panel controls (the project folder) and the file system.
#pragma once

#include <cstddef>
#include <string>

// The chosen file (absolute or from the project folder) inside
// folderUnderProject ("Data/Textures/"): name gets its path from there, with
// '/'. False, with why ("the texture a.png cannot be found": what names the
// kind of file), when the file is missing, cannot be copied, has no free
// name, or its name does not fit nameSize - 1 bytes.
bool TakeIntoProjectFolder(const std::string& chosen, const char* folderUnderProject, size_t nameSize,
                           const char* what, std::string& name, std::string& why);

// The chosen file's place as the scene names it: its folder relative to
// the project with a trailing '/', and its name. False, with why, when the
// file is missing or either part does not fit size - 1 bytes.
bool SplitProjectPath(const std::string& chosen, size_t size, std::string& folder, std::string& name,
                      std::string& why);

// The extension in lower case, with its dot (".emd"), or "".
std::string LowerExtension(const std::string& path);
