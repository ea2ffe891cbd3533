// File helpers of the data tree: reading one setting from a profile file,
// deleting a folder tree, copying a file into a tree under the current
// folder, and extracting an archive entry to a temporary file for consumers
// that need a path. Depends on the platform path resolver, profile reader
// and temporary files, the media archive and the log.
#pragma once

#include <cstddef>
#include <functional>

struct TMediaArchive;

// Size of the one buffer ReadSetting returns.
constexpr size_t kSettingBufferSize = 1024;
constexpr size_t kTreePathSize = 512;

// The value of key in section of the profile file, or the default. The text
// lives in one shared buffer that the next call overwrites.
const char* ReadSetting(const char* file, const char* defaultValue, const char* section, const char* key);

// Deletes folder and everything below it. Symbolic links are removed as
// links, never followed. False when anything could not be removed.
bool DeleteTree(const char* folder);

// Copies fromFolder + name to toFolder + toName, both under the current
// folder, creating the target's folders. The target goes through the path
// resolver: folders and a file that exist in another letter case are used
// as they are. Paths that climb out of the current folder (a ".."
// component, an absolute path) are refused and logged.
bool CopyIntoTree(const char* name, const char* fromFolder, const char* toName, const char* toFolder);

// True when the relative path stays inside its base: not absolute, no ".."
// component (either separator).
bool StaysInsideTree(const char* path);

// Extracts the entry to a fresh temporary file named prefix..., lets the
// consumer read it by path, then deletes the file whatever happened.
// Returns the consumer's result, false when the entry could not be extracted.
bool ExtractToTempFile(const TMediaArchive& archive, const char* pathInArchive, const char* prefix,
                       const std::function<bool(const char* tempPath)>& consumer);
