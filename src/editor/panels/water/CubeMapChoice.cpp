/*
 * Opens a file dialog narrowed to .dds files and hands back the chosen texture's name, leaving
 * name untouched when nothing usable was chosen.
 */
#include "editor/panels/water/CubeMapChoice.h"

#include "editor/panels/particles/PanelTextureFile.h"

bool ChooseCubeMap(size_t maxName, std::string& name) {
    TPanelFileChoice choice = TextureFileChoice("Data/Textures/");
    choice.filterLabel = "Textures (*.dds)";
    choice.pattern = "*.dds";
    choice.defaultExtension = ".dds";
    TPanelTextureName chosen;
    if (!ChoosePanelTexture(choice, "Data/Textures/", maxName, chosen)) return false;
    name = chosen.name;
    return true;
}
