// An animated model's animation graph: the skeleton and clips it plays, the
// nodes that each play one clip, the links between them that fire when a
// clip ends or on a scene command, and the blend from the outgoing pose.
// Each animated model owns one. Depends on the clip decoder, the graph file
// reader, the animation-graph cache (for loading clips) and the log.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/mesh/AnimClip.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/mesh/TAnimation.h"

class TAnimGraph : public TAnimation {
public:
    void Clear() override;
    void Update(float seconds) override;
    // Samples the pose only when what it depends on changed since the last
    // time: the node, its clip, the time, the blend, or (PoseChanged) the
    // skeleton, clips and bind matrices. A pose asked for by every draw and
    // every attachment of a frame is computed once.
    void ComputePose() override;
    // Code that writes bones or sequences directly calls this before the
    // next ComputePose.
    void PoseChanged() { ++poseInputs; }
    // Poses really sampled so far (for tests and benchmarks).
    uint64_t PosesComputed() const { return posesComputed; }

    // Reads an .eap file: nodes, then its clips through g_AnimGraphs, then
    // the start node (the first node when the named one is missing) and a
    // reset. False when the file cannot be read or is not a graph.
    bool LoadGraph(const char* path);
    // Takes a graph description whose clips are already loaded (or loads
    // none): nodes, start node, reset.
    void SetNodes(const TAnimGraphFile& file);
    // Replaces the skeleton with the bones of a clip (names and parents).
    // data is the file image, or null to read path.
    bool LoadSkeleton(const char* path, const std::vector<uint8_t>* data);
    // Appends a clip: as many tracks as the skeleton has bones; the first clip
    // also builds the skeleton. The path is the current folder + folder +
    // name as given; data is the file image (the caller keeps it), or null to
    // read the path. A refused clip is not appended.
    bool LoadClip(const char* name, const char* folder, const std::vector<uint8_t>* data);

    // Node by name, without regard to case; null when there is none.
    TAnimNode* FindNode(const char* name);
    int FindNodeIndex(const char* name) const;
    // Current node = start node at time 0, or at a random point of its clip
    // when it is looped.
    void ResetGraph();
    // Follows the current node's first link (or a link of a logic node it
    // links to) whose command matches, without regard to case. False, with
    // nothing changed, when none matches or its target does not exist.
    bool SendCommand(const char* command);

    // Length in ms of a node's clip; 0 when the index names no clip.
    int32_t ClipLength(int node) const;
    const TAnimNode* CurrentNode() const { return currentNode >= 0 ? &nodes[currentNode] : nullptr; }

    std::vector<TAnimBone> bones;
    std::vector<TAnimSequence> sequences;
    std::vector<TAnimNode> nodes;
    int startNode = -1;
    int currentNode = -1;
    int32_t currentTime = 0;  // ms
    int previousNode = -1;    // kept for display
    int32_t previousTime = 0;
    float blendDuration = 0;   // s
    float blendRemaining = 0;  // s
    bool firstTransition = false;
    // Uniform random numbers in [0, 1] for random start times and random
    // links; tests install their own.
    std::function<float()> random;

private:
    struct PoseKey {
        int node = -1;
        int32_t clip = -1;
        int32_t time = 0;
        float blendRemaining = 0, blendDuration = 0;
        size_t bones = 0;
        uint64_t inputs = 0;
        bool operator==(const PoseKey&) const = default;
    };
    PoseKey poseKey;
    bool poseValid = false;
    uint64_t poseInputs = 0, posesComputed = 0;

    float Random() const;
    // A link taken when a clip ends: through logic nodes, then switch (the
    // first such transition after a reset without blending).
    bool FollowDefaultLink(const TAnimLink& link);
    void SwitchTo(int node, float blendTime, bool blend);
};
