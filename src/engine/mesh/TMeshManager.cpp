/*
 * Keeps meshes in a list searched by name and folder, and hands out the position in it as the
 * handle. Load appends an entry at the first request and reads the file, packed or plain; an entry
 * that failed keeps its place and is read again when next asked for. Get gives a mesh only for a
 * loaded entry, so callers must be ready for null.
 */
#include "engine/mesh/TMeshManager.h"

#include <cstring>
#include <string>

#include "engine/files/ModelFileAccess.h"
#include "engine/mesh/TMesh.h"
#include "platform/MessageBox.h"
#include "platform/TextUtil.h"

TMeshManager g_Meshes;

// Defined here because destroying the entries' unique_ptr needs the complete TMesh, which the
// header only declares.
TMeshManager::TMeshManager() = default;
TMeshManager::~TMeshManager() = default;

TMeshRef TMeshManager::Load(const char* name, const char* folder) {
    TMeshRef ref;
    CopyText(ref.name, name);
    CopyText(ref.folder, folder);
    size_t i = 0;
    while (i < entries.size() &&
           (std::strcmp(entries[i].name, ref.name) != 0 || std::strcmp(entries[i].folder, ref.folder) != 0))
        ++i;
    ref.index = static_cast<int>(i);
    if (i == entries.size()) {
        Entry e;
        e.mesh = std::make_unique<TMesh>();
        CopyText(e.name, ref.name);
        CopyText(e.folder, ref.folder);
        entries.push_back(std::move(e));
    } else if (entries[i].loaded) {
        return ref;
    }
    // Taken after the push_back, which may move the entries.
    Entry& e = entries[i];
    // Joined without a separator, so the folder has to bring its own: "a/" and "b.emd" give
    // "a/b.emd".
    const std::string path = std::string(ref.folder) + ref.name;
    if (IsPacked) {
        std::vector<uint8_t> bytes;
        e.loaded = ExtractModelFile(path.c_str(), bytes) && e.mesh->Load(path.c_str(), &bytes);
    } else {
        e.loaded = e.mesh->Load(path.c_str());
    }
    if (!e.loaded) {
        const std::string text = std::string("EMD file ") + ref.name + " not loaded. There why some objects will be missed.";
        ShowMessageBox(text.c_str(), "Warning!", MB_ICON_WARNING);
    }
    return ref;
}

TMesh* TMeshManager::Get(int index) {
    if (index < 0 || index >= static_cast<int>(entries.size()) || !entries[index].loaded) return nullptr;
    return entries[index].mesh.get();
}

void TMeshManager::Clear() { entries.clear(); }

const char* TMeshManager::NameOf(int index) const {
    return index >= 0 && index < Count() ? entries[index].name : "";
}
const char* TMeshManager::FolderOf(int index) const {
    return index >= 0 && index < Count() ? entries[index].folder : "";
}
