// What the Music and Sound panels share for their files: the open-file
// dialog on the sound folder, and the name a scene stores for the chosen
// file ("Data\Sound\" and the file's own name, the file expected there).
// Depends on the shared panel controls and the sound manager's paths.
#pragma once

#include <cstddef>
#include <string>

// False when cancelled, or when the stored name would not fit a field of
// capacity bytes (logged, nothing changes then).
bool ChooseSoundFile(const char* title, size_t capacity, std::string& stored);
// Whether the stored name is a file on disk; logs one line for who when not.
bool SoundFileExists(const char* who, const std::string& stored);
