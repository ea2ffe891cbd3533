// Loads animation graphs and their clips for the models, from the disk or,
// packed, from the media archive; remembers every graph file it loaded.
// Depends on the animation graph and the model file access.
#pragma once

#include <string>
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
    // Every clip file asked for (folder + name as the graph gives them,
    // loaded or not), each once, in the order first asked.
    const std::vector<std::string>& ClipFiles() const { return clipFiles; }

    bool IsPacked = false;

private:
    std::vector<TAnimGraphRecord> records;
    std::vector<std::string> clipFiles;
};

extern TAnimGraphManager g_AnimGraphs;
