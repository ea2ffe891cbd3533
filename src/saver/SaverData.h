// Where the saver's Data tree comes from: the archive appended to the
// program (an exported saver), or an unpacked tree on disk given with
// "--data" so an author sees a scene as a screensaver without exporting it.
// Paths are data paths ("Data\Scene.xml", either separator, any case).
// Depends on the media archive, the data-file helpers and the path resolver.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TMediaArchive;

// Reads the host's archive ("MEDIADATA" 455) once.
const TMediaArchive& SaverArchive();

// The folder that holds Data/ for dir: dir itself when it has a Data folder,
// its parent when dir is the Data folder (any letter case). False with a
// one-line reason when neither.
bool FindDataRoot(const std::string& dir, std::string& root, std::string& error);

// Empty: the archive; otherwise the folder holding Data/ (absolute).
void SetSaverDataRoot(const std::string& root);
const std::string& SaverDataRoot();
inline bool SaverDataPacked() { return SaverDataRoot().empty(); }

// True when the saver has a Data tree at all: an archive appended, or a folder.
bool SaverHasData();
bool SaverHasFile(const char* path);
// The whole file; false (out empty) when it is not there.
bool ReadSaverFile(const char* path, std::vector<uint8_t>& out);
// Calls use with a path on disk holding the file (a temporary copy for the
// archive, deleted afterwards); false when the file is not there, else use's
// result.
bool UseSaverFile(const char* path, const char* tempPrefix, const std::function<bool(const char* diskPath)>& use);
