// The mesh cache: nodes that name the same EMD file and folder share one
// TMesh. Entries are only appended, so an index stays valid for the run.
// Depends on the mesh, the model file access and the message box.
#pragma once

#include <memory>
#include <vector>

#include "engine/mesh/MeshData.h"

class TMesh;

struct TMeshRef {
    char name[kMeshResourceNameLength] = "";
    char folder[kMeshResourceNameLength] = "";
    int index = -1;
};

class TMeshManager {
public:
    TMeshManager();
    ~TMeshManager();
    TMeshManager(const TMeshManager&) = delete;
    TMeshManager& operator=(const TMeshManager&) = delete;

    // The first entry of the same name and folder is reused: returned at once
    // when loaded, loaded again otherwise. A failure shows the warning box;
    // the handle carries the entry index all the same.
    TMeshRef Load(const char* name, const char* folder);
    // The mesh of a loaded entry, or null (owned by the cache).
    TMesh* Get(int index);
    int Count() const { return static_cast<int>(entries.size()); }
    // The file an entry was asked for, loaded or not.
    const char* NameOf(int index) const;
    const char* FolderOf(int index) const;
    // Forgets every entry: handles given out before name nothing afterwards
    // (for a device or data tree that goes away for good).
    void Clear();

    bool IsPacked = false;

private:
    struct Entry {
        std::unique_ptr<TMesh> mesh;
        char name[kMeshResourceNameLength] = "";
        char folder[kMeshResourceNameLength] = "";
        bool loaded = false;
    };
    std::vector<Entry> entries;
};

extern TMeshManager g_Meshes;
