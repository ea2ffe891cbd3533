// Files a panel takes into the project: a file chosen outside the folder
// the scene file will name it in is copied there first, so the scene reads
// back and exports with it; a different file of the same name already
// there is never overwritten.
// Depends on the panel controls (the project folder) and the file system.
#pragma once

#include <cstddef>
#include <string>

// The chosen file inside folderUnderProject ("Data/Textures/"): name gets
// its file name. False, with why, when the file is missing, its name does
// not fit nameSize - 1 bytes, or the copy cannot be made.
bool TakeIntoProjectFolder(const std::string& chosen, const char* folderUnderProject, size_t nameSize,
                           std::string& name, std::string& why);

// The chosen file's place as the scene names it: its folder relative to
// the project with a trailing '/', and its name. False, with why, when the
// file is missing or either part does not fit size - 1 bytes.
bool SplitProjectPath(const std::string& chosen, size_t size, std::string& folder, std::string& name,
                      std::string& why);

// The extension in lower case, with its dot (".emd"), or "".
std::string LowerExtension(const std::string& path);
