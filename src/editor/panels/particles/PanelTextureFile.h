// The texture choices of the particle, water and billboard panels: a file
// chosen with the panel's dialog taken into the textures folder as the panel
// files take it (named by its path from there; one from elsewhere copied in
// under a free name), with a refusal said in one log line and on the
// editor's status line.
// Depends on the panel files, the panel controls (file dialog) and the log.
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
// The panels' texture dialog: "SelectTexture", any file, opening in folderUnderProject.
TPanelFileChoice TextureFileChoice(const char* folderUnderProject);
// ChoosePanelTexture with that dialog, opening in texturesFolder.
bool ChooseTextureIn(const char* texturesFolder, size_t maxName, TPanelTextureName& out);
// The same for a path already chosen (absolute or from the project folder).
bool TextureNameFor(const std::string& path, const char* texturesFolder, size_t maxName, TPanelTextureName& out);
