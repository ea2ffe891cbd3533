// Loads animation graphs and their clips for the models, from the disk or,
// packed, from the media archive; remembers every graph file it loaded.
// Depends on the animation graph and the model file access.
#pragma once

#include <vector>

#include "engine/mesh/AnimClip.h"

class TAnimGraph;

struct TAnimGraphRecord {
    char name[kAnimNameLength] = "";
    char folder[kAnimNameLength] = "";
    const TAnimGraph* graph = nullptr;  // not owned
};

class TAnimGraphManager {
public:
    // Loads folder + name into graph (packed: through a temporary file with
    // the prefix "scene"), then records the triple once.
    bool LoadGraph(const char* name, const char* folder, TAnimGraph& graph);
    // Loads a clip into graph: from the disk as the graph composes the path,
    // or packed from the archive entry folder + name (one leading separator
    // dropped).
    bool LoadClip(const char* name, const char* folder, TAnimGraph& graph);

    const std::vector<TAnimGraphRecord>& Records() const { return records; }

    bool IsPacked = false;

private:
    std::vector<TAnimGraphRecord> records;
};

extern TAnimGraphManager g_AnimGraphs;
