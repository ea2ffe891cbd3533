// The size limit of a data file read whole into memory. Meshes, clips,
// graphs, textures, shaders, pictures and scene files come from the disk
// while editing and out of the media archive in a packed screensaver; one
// limit for both ways, so a file that loads from the disk also loads packed
// and an archive entry can never claim a buffer the disk route would refuse.
// Depends on nothing.
#pragma once

#include <cstddef>

constexpr size_t kMaxDataFileBytes = size_t{256} << 20;
