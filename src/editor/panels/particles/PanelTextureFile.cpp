/*
 * Turns a chosen texture file into the name a node stores, or into a sentence saying why it
 * cannot. The dialog functions end in TextureNameFor, which takes the file into the textures
 * folder and reports a refusal in the log and the status line.
 */
#include "editor/panels/particles/PanelTextureFile.h"

#include <cctype>

#include "editor/panels/PanelFiles.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"

bool TextureNameFor(const std::string& path, const char* texturesFolder, size_t maxName, TPanelTextureName& out) {
    out = {};
    std::string name, why;
    if (TakeIntoProjectFolder(path, texturesFolder, maxName, "texture", name, why)) {
        out.name = name;
        return true;
    }
    // A sentence, for the log and the editor's status line.
    why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
    out.reason = why + ".";
    // The reason goes in as an argument, since a percent sign in it would be read as a format if
    // it were the format string.
    g_Log.WriteLine("%s", out.reason.c_str());
    g_GUI.SetText("IDCP_SceneName", out.reason.c_str());
    return false;
}

bool ChoosePanelTexture(const TPanelFileChoice& choice, const char* texturesFolder, size_t maxName,
                        TPanelTextureName& out) {
    // Cleared before the dialog opens, so a cancel returns false with an empty reason and callers
    // can tell it from a refusal.
    out = {};
    std::string path;
    if (!ChoosePanelFile(choice, path)) return false;
    return TextureNameFor(path, texturesFolder, maxName, out);
}

TPanelFileChoice TextureFileChoice(const char* folderUnderProject) {
    TPanelFileChoice choice;
    choice.title = "SelectTexture";
    choice.filterLabel = "Textures (*.*)";
    choice.pattern = "*.*";
    choice.defaultExtension = ".*";
    choice.folderUnderProject = folderUnderProject;
    return choice;
}

bool ChooseTextureIn(const char* texturesFolder, size_t maxName, TPanelTextureName& out) {
    return ChoosePanelTexture(TextureFileChoice(texturesFolder), texturesFolder, maxName, out);
}
