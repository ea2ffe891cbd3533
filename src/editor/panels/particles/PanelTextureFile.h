// What the texture choices of the particle, water and billboard panels
// share: a file chosen with the panel's dialog made into a name the scene
// file stores and its reader finds again under the textures folder. A file
// inside that folder is named by its path from there; a file elsewhere (a
// cube map the editor captured into the project folder) is copied in, under
// a free name ("cubemap_2.dds") when a different file holds its name, and
// shares the name of the same file already there.
// Depends on the panel controls (file dialog) and the log.
#pragma once

#include <cstddef>
#include <string>

#include "editor/panels/PanelControls.h"

struct TPanelTextureName {
    std::string name;    // from the textures folder, with '/'
    std::string reason;  // why there is none, for the log and the status line
};

// False when cancelled (reason empty) or when the file cannot become a name
// of at most maxName bytes under texturesFolder ("Data/Textures/", under the
// project folder): then reason says why, in one log line and on the editor's status line.
bool ChoosePanelTexture(const TPanelFileChoice& choice, const char* texturesFolder, size_t maxName,
                        TPanelTextureName& out);
// The same for a path already chosen (absolute or from the project folder).
bool TextureNameFor(const std::string& path, const char* texturesFolder, size_t maxName, TPanelTextureName& out);
