// Feeds arbitrary bytes to the ESA decoder as a graph's first clip (which
// also builds the skeleton) and as a later clip, then samples both at
// times inside and past their length.
#include <cstdint>
#include <vector>

#include "engine/mesh/TAnimGraph.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    TAnimGraph graph;
    graph.LoadClip("fuzz.esa", "", &bytes);
    // A second load reads tracks for the skeleton the first one built.
    graph.LoadClip("again.esa", "", &bytes);
    TAnimGraphFile file;
    TAnimGraphFileNode node;
    node.node.looped = true;
    file.nodes.push_back(node);
    graph.SetNodes(file);
    for (int clip = 0; clip < 2; ++clip) {
        graph.nodes[0].clip = clip;
        const int32_t length = graph.ClipLength(0);
        for (int32_t t : {0, length / 3, length, length + 1}) {
            graph.currentTime = t;
            graph.ComputePose();
        }
    }
    return 0;
}
