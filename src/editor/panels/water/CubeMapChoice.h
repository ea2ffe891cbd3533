// The cube-map choice of the two water panels: the open-file dialog over
// "Data/Textures/" for "*.dds" files; the answer made a name under the
// textures folder (a cube map the editor captured, Ctrl+J, into the
// project folder is copied in).
#pragma once

#include <cstddef>
#include <string>

// False when cancelled or refused (said in the log and on the status line).
bool ChooseCubeMap(size_t maxName, std::string& name);
