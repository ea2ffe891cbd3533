// Skeletal animation clips: the ESA file's content, the per-graph copies of
// clips and skeleton bones, and the sampling of a clip at a time.
// Depends on the math module.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Math3D.h"

constexpr uint16_t kEsaVersion = 0x303;
constexpr int kAnimNameLength = 128;  // bone names, clip names and folders

struct TPositionKey {
    int32_t time = 0;  // ms
    Vec3 position;
};

struct TRotationKey {
    int32_t time = 0;  // ms
    Quat rotation;
};

struct TBoneTrack {
    std::vector<TPositionKey> positions;
    std::vector<TRotationKey> rotations;
};

// One track of an ESA file as stored.
struct TEsaTrack {
    char boneName[kAnimNameLength] = "";
    int32_t parent = -1;
    TBoneTrack keys;
};

// An ESA file. tracks holds the tracks that were read whole, in skeleton
// order; a file that ends early simply holds fewer.
struct TEsaClip {
    int32_t length = 0;         // ms
    int32_t frameDuration = 0;  // ms between two keys
    int32_t boneCount = 0;      // as the file declares it
    std::vector<TEsaTrack> tracks;
};

// One bone of a graph's skeleton.
struct TAnimBone {
    char name[kAnimNameLength] = "";
    int32_t parent = -1;
    Matrix bind;
    Matrix inverseBind;
    Matrix localPose;  // the sampled matrix
    Matrix final;      // inverse bind x local pose, possibly blended
    Matrix blendFrom;  // the final matrix when the running transition began
};

// A loaded clip; its place in the graph's list is the clip index nodes name.
struct TAnimSequence {
    char name[kAnimNameLength] = "";
    char folder[kAnimNameLength] = "";
    std::vector<TBoneTrack> tracks;  // one per skeleton bone; empty for bones the file lacked
    int32_t length = 0;
    int32_t frameDuration = 0;
};

// The track's pose at t ms: keys k = t / frame duration and k + 1, rotation
// slerped and position interpolated linearly by the fraction between the two
// position keys' times. Keys past the end of a short track are its last key.
// False when the track lacks position or rotation keys (the caller keeps
// the bind pose then).
bool SampleTrack(const TBoneTrack& track, int32_t frameDuration, int32_t t, Matrix& localPose);
