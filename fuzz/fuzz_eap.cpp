// Feeds arbitrary text to the animation-graph reader, then plays the graph:
// updates, a command per link, and poses (with no clips loaded).
#include <cstdint>
#include <string>

#include "engine/mesh/TAnimGraph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TAnimGraphFile file;
    if (!DecodeAnimGraph(text, "fuzz.eap", file)) return 0;
    TAnimGraph graph;
    graph.random = [] { return 0.999f; };
    graph.SetNodes(file);
    for (const TAnimGraphFileNode& n : file.nodes)
        for (const TAnimLink& l : n.node.links) {
            graph.Update(0.25f);
            graph.SendCommand(l.command);
            graph.ComputePose();
        }
    graph.Update(1000.0f);
    return 0;
}
