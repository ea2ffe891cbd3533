/*
 * Stands between a graph and its files: it picks the disk or the archive, then has the graph do
 * the decoding. A graph's own LoadGraph calls back into LoadClip here for its clips, so IsPacked
 * must be set before loading starts.
 */
#include "engine/mesh/TAnimGraphManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/files/DataPaths.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/mesh/TAnimGraph.h"
#include "platform/TextUtil.h"

TAnimGraphManager g_AnimGraphs;

bool TAnimGraphManager::LoadGraph(const char* name, const char* folder, TAnimGraph& graph) {
    const std::string path = std::string(folder ? folder : "") + (name ? name : "");
    bool ok;
    if (IsPacked)
        ok = UseExtractedTempFile(path.c_str(), "scene", [&](const char* temp) { return graph.LoadGraph(temp); });
    else
        ok = graph.LoadGraph(path.c_str());
    // A failed load is recorded too, so the records show what was requested, not what succeeded.
    for (const TAnimGraphRecord& r : records)
        if (r.graph == &graph && std::strcmp(r.name, name ? name : "") == 0 &&
            std::strcmp(r.folder, folder ? folder : "") == 0)
            return ok;
    TAnimGraphRecord record;
    CopyText(record.name, name);
    CopyText(record.folder, folder);
    record.graph = &graph;
    records.push_back(record);
    return ok;
}

bool TAnimGraphManager::LoadClip(const char* name, const char* folder, TAnimGraph& graph) {
    const std::string file = std::string(folder ? folder : "") + (name ? name : "");
    if (std::find(clipFiles.begin(), clipFiles.end(), file) == clipFiles.end()) clipFiles.push_back(file);
    if (!IsPacked) return graph.LoadClip(name, folder, nullptr);
    std::string path = std::string(folder ? folder : "") + (name ? name : "");
    if (!path.empty() && IsPathSeparator(path[0])) path.erase(0, 1);
    std::vector<uint8_t> bytes;
    if (!ExtractModelFile(path.c_str(), bytes)) return false;
    // The full path goes in as the name, with no folder, so a packed clip is stored under that
    // path.
    return graph.LoadClip(path.c_str(), "", &bytes);
}
