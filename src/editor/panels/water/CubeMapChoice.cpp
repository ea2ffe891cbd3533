#include "editor/panels/water/CubeMapChoice.h"

#include "editor/panels/particles/PanelTextureFile.h"

bool ChooseCubeMap(size_t maxName, std::string& name) {
    TPanelFileChoice choice;
    choice.title = "SelectTexture";
    choice.filterLabel = "Textures (*.dds)";
    choice.pattern = "*.dds";
    choice.defaultExtension = ".dds";
    choice.folderUnderProject = "Data/Textures/";
    TPanelTextureName chosen;
    if (!ChoosePanelTexture(choice, "Data/Textures/", maxName, chosen)) return false;
    name = chosen.name;
    return true;
}
