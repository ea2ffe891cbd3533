// Writes the peer benchmark's scene as a Velmor Data tree (the host's own
// files, the shaders, the sphere mesh, the textures both engines read and
// Scene.xml), ready for `velmor-saver --data`.
#pragma once

#include <string>

// Writes outFolder/Data; shaderFolder holds the authored shader files. On
// failure returns false and says why in error.
bool WritePeerData(const std::string& outFolder, const std::string& shaderFolder, std::string& error);
