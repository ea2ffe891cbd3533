/*
 * Plays a node graph over skeletal clips and turns the current moment into one final matrix per
 * bone. Loading takes clips first and nodes second, because the closing reset reads clip lengths
 * to pick a start time. Update advances the time and may change node when a clip runs out,
 * SendCommand changes it on request, and both go through SwitchTo, which saves the outgoing pose
 * for the blend. ComputePose reuses its last result while a key of its inputs stays equal; changes
 * the key cannot see must be announced with PoseChanged.
 */
#include "engine/mesh/TAnimGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "log/TLogFile.h"
#include "engine/files/TByteReader.h"
#include "engine/mesh/EsaReader.h"
#include "engine/MathHelpers.h"
#include "engine/files/DataPaths.h"
#include "engine/files/ModelFileAccess.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "platform/TextUtil.h"

namespace {
// Longest frame time Update takes at once; longer steps are cut to it.
constexpr double kMaxStepMs = 1.0e9;

// Mixes the new final matrix towards the blend-from matrix by w (1 = all
// "from"); scale is dropped. A matrix that does not decompose is kept as is.
Matrix BlendPose(const Matrix& now, const Matrix& from, float w) {
    // With w = 0.25 the result lies a quarter of the way back to the old pose. A failed
    // decomposition makes only this bone skip the blend.
    Vec3 sNow, tNow, sFrom, tFrom;
    Quat rNow, rFrom;
    if (!MatrixDecompose(sNow, rNow, tNow, now) || !MatrixDecompose(sFrom, rFrom, tFrom, from)) return now;
    return PlacementMatrix(QuaternionSlerp(rNow, rFrom, w), tNow + (tFrom - tNow) * w);
}
}  // namespace

void TAnimGraph::Clear() {
    bones.clear();
    sequences.clear();
    nodes.clear();
    startNode = currentNode = previousNode = -1;
    currentTime = previousTime = 0;
    blendDuration = blendRemaining = 0;
    firstTransition = false;
    PoseChanged();
}

float TAnimGraph::Random() const {
    if (random) return std::clamp(random(), 0.0f, 1.0f);
    return static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
}

bool TAnimGraph::LoadGraph(const char* path) {
    std::vector<uint8_t> own;
    const std::vector<uint8_t>* bytes = ImageOrFile("AnimGraph", path, nullptr, own);
    TAnimGraphFile file;
    if (!bytes || !DecodeAnimGraph(std::string(bytes->begin(), bytes->end()), path, file)) return false;
    sequences.clear();
    // The manager reads the clip from disk or archive and comes back to LoadClip below. Existing
    // bones stay, so the new clips are decoded against that skeleton.
    for (const TAnimGraphFileClip& clip : file.clips) g_AnimGraphs.LoadClip(clip.name, clip.path, *this);
    SetNodes(file);
    return true;
}

void TAnimGraph::SetNodes(const TAnimGraphFile& file) {
    nodes.clear();
    for (const TAnimGraphFileNode& n : file.nodes) nodes.push_back(n.node);
    startNode = FindNodeIndex(file.startNode);
    if (startNode < 0 && !nodes.empty()) startNode = 0;
    PoseChanged();
    ResetGraph();
}

bool TAnimGraph::LoadSkeleton(const char* path, const std::vector<uint8_t>* data) {
    std::vector<uint8_t> own;
    data = ImageOrFile("ESA", path, data, own);
    TEsaClip clip;
    if (!data || !DecodeEsa(data->data(), data->size(), -1, path, clip)) return false;
    // A bone in memory is several times its track in the file; a skeleton
    // is bounded by the file's budget like the clip's own records.
    if (clip.tracks.size() > DecodeBudget(data->size()) / sizeof(TAnimBone)) {
        g_Log.WriteLine("ESA: %s: %zu bones need more memory than a file of %zu bytes can describe", path,
                        clip.tracks.size(), data->size());
        return false;
    }
    // The old skeleton is untouched up to here, so a refused file leaves it in place. The new
    // bones hold default bind matrices until TMesh::SetAnimGraph hands over the mesh's.
    bones.assign(clip.tracks.size(), TAnimBone());
    PoseChanged();
    for (size_t i = 0; i < bones.size(); ++i) {
        CopyText(bones[i].name, clip.tracks[i].boneName);
        bones[i].parent = clip.tracks[i].parent;
    }
    return true;
}

bool TAnimGraph::LoadClip(const char* name, const char* folder, const std::vector<uint8_t>* data) {
    // Folders begin with a separator and are meant from the current folder:
    // the path is read relative to it.
    std::string path = std::string(folder ? folder : "") + (name ? name : "");
    if (!path.empty() && IsPathSeparator(path[0])) path.erase(0, 1);
    std::vector<uint8_t> own;
    data = ImageOrFile("ESA", path.c_str(), data, own);
    if (!data) return false;
    if (bones.empty() && !LoadSkeleton(path.c_str(), data)) return false;
    TEsaClip clip;
    if (!DecodeEsa(data->data(), data->size(), static_cast<int>(bones.size()), path.c_str(), clip)) return false;
    TAnimSequence seq;
    CopyText(seq.name, name);
    CopyText(seq.folder, folder);
    seq.length = clip.length;
    seq.frameDuration = clip.frameDuration;
    // One track slot per bone. The loop below relies on the decoder, which was given the bone
    // count, returning no more tracks than that.
    seq.tracks.resize(bones.size());
    for (size_t i = 0; i < clip.tracks.size(); ++i) seq.tracks[i] = std::move(clip.tracks[i].keys);
    sequences.push_back(std::move(seq));
    PoseChanged();
    return true;
}

int TAnimGraph::FindNodeIndex(const char* name) const {
    for (size_t i = 0; i < nodes.size(); ++i)
        if (EqualsNoCase(nodes[i].name, name ? name : "")) return static_cast<int>(i);
    return -1;
}

TAnimNode* TAnimGraph::FindNode(const char* name) {
    int i = FindNodeIndex(name);
    return i >= 0 ? &nodes[i] : nullptr;
}

int32_t TAnimGraph::ClipLength(int node) const {
    if (node < 0 || node >= static_cast<int>(nodes.size())) return 0;
    const int32_t clip = nodes[node].clip;
    if (clip < 0 || clip >= static_cast<int32_t>(sequences.size())) return 0;
    // A negative length counts as 0, so Update does not take a remainder by a negative number.
    return std::max<int32_t>(sequences[clip].length, 0);
}

void TAnimGraph::ResetGraph() {
    currentNode = startNode;
    currentTime = 0;
    if (currentNode >= 0 && nodes[currentNode].looped) {
        const double length = ClipLength(currentNode);
        // Length 1500 and a draw of 0.5 start at 750 ms; a draw of 1 starts at the clip's end.
        currentTime = static_cast<int32_t>(std::min(std::trunc(Random() * length), length));
    }
    firstTransition = false;
    blendDuration = blendRemaining = 0;
}

void TAnimGraph::SwitchTo(int node, float blendTime, bool blend) {
    previousNode = currentNode;
    previousTime = currentTime;
    currentNode = node;
    currentTime = 0;
    // A blend time that is not a positive number (from a hand-edited file)
    // switches at once.
    if (!blend || !(blendTime > 0) || !std::isfinite(blendTime)) return;
    blendDuration = blendRemaining = blendTime;
    // final still holds the last computed pose, so a switch in the middle of a blend starts from
    // that mixture. blendFrom is not part of the pose key, hence PoseChanged.
    for (TAnimBone& b : bones) b.blendFrom = b.final;
    PoseChanged();
}

bool TAnimGraph::FollowDefaultLink(const TAnimLink& first) {
    const TAnimLink* link = &first;
    int target = FindNodeIndex(link->target);
    // Logic nodes are passed through at once; a chain of them ends after
    // visiting as many nodes as the graph has, so a cycle cannot hang.
    for (size_t hops = 0; target >= 0 && nodes[target].logic; ++hops) {
        const TAnimNode& logic = nodes[target];
        if (logic.links.empty() || hops >= nodes.size()) return false;
        size_t pick = 0;
        // The factor 0.999 keeps a draw of 1 inside the list: four links give 3.996, so index 3.
        // Without random moves the first link is taken.
        if (logic.randomLinkMove)
            pick = static_cast<size_t>(Random() * static_cast<float>(logic.links.size()) * 0.999f);
        link = &logic.links[std::min(pick, logic.links.size() - 1)];
        target = FindNodeIndex(link->target);
    }
    if (target < 0) return false;
    // Only a resolved target uses up the unblended first transition. The blend time comes from the
    // last link followed, the one into the playable node.
    const bool blend = firstTransition;
    firstTransition = true;
    SwitchTo(target, link->blendTime, blend);
    return true;
}

void TAnimGraph::Update(float seconds) {
    if (currentNode < 0) return;
    if (!(seconds > 0)) seconds = 0;
    if (blendRemaining > 0) blendRemaining = std::max(0.0f, blendRemaining - seconds);
    const double step = std::min(static_cast<double>(std::trunc(seconds * 1000.0f)), kMaxStepMs);
    int64_t time = static_cast<int64_t>(currentTime) + static_cast<int64_t>(step);
    const int64_t length = ClipLength(currentNode);
    if (time <= length) {
        currentTime = static_cast<int32_t>(time);
        return;
    }
    // Wraps into 1..length, so the exact end stays the end: with length 1000, 1001 becomes 1 and
    // 2000 becomes 1000. A node without a usable default link goes on from this wrapped time,
    // looped or not.
    time = length > 0 ? (time - 1) % length + 1 : 0;
    currentTime = static_cast<int32_t>(time);
    const TAnimNode& node = nodes[currentNode];
    if (node.looped || node.defaultLink < 0 || node.defaultLink >= static_cast<int32_t>(node.links.size())) return;
    if (FollowDefaultLink(node.links[node.defaultLink])) currentTime = 0;
}

bool TAnimGraph::SendCommand(const char* command) {
    if (currentNode < 0 || !command) return false;
    const TAnimLink* match = nullptr;
    // Links are tried in order, a link's own command before those inside the logic node it leads
    // to; that search goes one level deep. The first match decides, even when its target turns out
    // to be missing.
    for (const TAnimLink& link : nodes[currentNode].links) {
        if (EqualsNoCase(link.command, command)) {
            match = &link;
            break;
        }
        const TAnimNode* target = FindNode(link.target);
        if (target && target->logic) {
            for (const TAnimLink& inner : target->links)
                if (EqualsNoCase(inner.command, command)) {
                    match = &inner;
                    break;
                }
            if (match) break;
        }
    }
    if (!match) return false;
    const int target = FindNodeIndex(match->target);
    if (target < 0) return false;
    SwitchTo(target, match->blendTime, true);
    return true;
}

void TAnimGraph::ComputePose() {
    const TAnimSequence* clip = nullptr;
    int32_t index = -1;
    if (currentNode >= 0) {
        index = nodes[currentNode].clip;
        if (index >= 0 && index < static_cast<int32_t>(sequences.size())) clip = &sequences[index];
    }
    const PoseKey key{currentNode, index, currentTime, blendRemaining, blendDuration, bones.size(), poseInputs};
    if (poseValid && key == poseKey) return;
    poseKey = key;
    poseValid = true;
    ++posesComputed;
    const bool blending = blendRemaining > 0 && blendDuration > 0;
    // Falls from 1 to 0: 0.05 s left of a 0.2 s blend keeps 0.25 of the old pose.
    const float w = blending ? blendRemaining / blendDuration : 0;
    for (size_t i = 0; i < bones.size(); ++i) {
        TAnimBone& b = bones[i];
        // A bone without keys, or no clip at all, rests in its bind pose.
        if (!clip || i >= clip->tracks.size() ||
            !SampleTrack(clip->tracks[i], clip->frameDuration, currentTime, b.localPose))
            b.localPose = b.bind;
        // Row-vector order: a vertex goes from the mesh into the bone's bind space, then out by
        // the sampled pose. parent is not applied here, so sampled poses are taken as already
        // relative to the model.
        b.final = b.inverseBind * b.localPose;
        if (blending) b.final = BlendPose(b.final, b.blendFrom, w);
    }
}
