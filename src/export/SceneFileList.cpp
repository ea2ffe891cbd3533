#include "export/SceneFileList.h"

#include <cctype>
#include <cstring>

#include "audio/TSoundManager.h"
#include "engine/files/DataPaths.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "engine/mesh/TMesh.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/render/TShaderManager.h"
#include "engine/render/TTextureManager.h"
#include "platform/TextUtil.h"

namespace {
// Upper case with '/' separators and no trailing one, for comparing folders.
std::string FolderKey(const char* folder) {
    std::string k;
    for (const char* c = folder; *c; ++c) {
        if (IsPathSeparator(*c)) {
            if (k.empty() || k.back() != '/') k += '/';
        } else {
            k += char(std::toupper(static_cast<unsigned char>(*c)));
        }
    }
    while (!k.empty() && k.back() == '/') k.pop_back();
    return k;
}
}  // namespace

bool IsEditorTextureFolder(const char* folder) {
    const std::string k = FolderKey(folder ? folder : "");
    return k == "DATA/GUI" || k == "DATA/EDITOR";
}

std::vector<TSceneFile> CollectSceneFiles() {
    std::vector<TSceneFile> files;
    for (int i = 0; i < g_Meshes.Count(); ++i)
        if (*g_Meshes.NameOf(i)) files.push_back({std::string(g_Meshes.FolderOf(i)) + g_Meshes.NameOf(i)});
    const std::string shared = FolderKey(TMesh::kSharedTextureFolder);
    for (int i = 0; i < g_Textures.Count(); ++i) {
        const char* name = g_Textures.NameOf(i);
        const char* folder = g_Textures.FolderOf(i);
        if (!*name || IsEditorTextureFolder(folder)) continue;
        // A mesh looks for its texture beside itself, then in the shared
        // folder: the first try may name no file.
        bool optional = false;
        if (!g_Textures.IsLoaded(i) && FolderKey(folder) != shared)
            for (int j = 0; j < g_Textures.Count() && !optional; ++j)
                optional = j != i && g_Textures.IsLoaded(j) && std::strcmp(g_Textures.NameOf(j), name) == 0 &&
                           FolderKey(g_Textures.FolderOf(j)) == shared;
        files.push_back({std::string(folder) + name, optional});
    }
    for (const std::string& f : g_Shaders.Files()) files.push_back({f});
    // Every sound asked for, also where no audio device let it load.
    for (const std::string& f : g_Sound.RequestedFiles()) files.push_back({f});
    for (const TAnimGraphRecord& r : g_AnimGraphs.Records()) files.push_back({std::string(r.folder) + r.name});
    // Clip folders begin with a separator and are meant from the project folder.
    for (std::string clip : g_AnimGraphs.ClipFiles()) {
        if (!clip.empty() && IsPathSeparator(clip[0])) clip.erase(0, 1);
        files.push_back({clip});
    }
    return files;
}
