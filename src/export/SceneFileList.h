// The files a loaded scene uses, read from the engine's caches: meshes,
// textures (not the editor's own, in Data/GUI and Data/Editor), every shader
// and effect file, sound streams and samples, animation graphs and their
// clips. The caches only grow, so the list also holds files of scenes loaded
// earlier in the same run. Depends on the engine caches and the sound manager.
#pragma once

#include <string>
#include <vector>

// One used file, as a data path from the project folder ("Data\Meshes\a.emd").
struct TSceneFile {
    std::string path;
    // A texture tried first where a mesh keeps its own, which the mesh then
    // found in the shared texture folder: not missing when it is absent.
    bool optional = false;
};

// True for a texture folder whose files stay with the editor.
bool IsEditorTextureFolder(const char* folder);

// The used files of the caches g_Meshes, g_Textures, g_Shaders, g_Sound and
// g_AnimGraphs, in that order, each path as the cache holds it (duplicates
// are left to the export).
std::vector<TSceneFile> CollectSceneFiles();
