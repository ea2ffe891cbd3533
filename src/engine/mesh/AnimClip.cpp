/*
 * Computes one bone's pose at a given time from its stored keys. SampleTrack picks two
 * neighbouring keys by dividing the time by the frame duration; the position keys' times then set
 * the blend for both position and rotation.
 */
#include "engine/mesh/AnimClip.h"

#include <algorithm>

#include "engine/MathHelpers.h"

namespace {
size_t ClampKey(int64_t k, size_t count) { return static_cast<size_t>(std::min<int64_t>(k, static_cast<int64_t>(count) - 1)); }

// Fraction of t between two keys' times; 0 when they coincide.
template <class Key>
float Fraction(const std::vector<Key>& keys, size_t a, size_t b, int32_t t) {
    // Times become floats before the subtraction, so widely spaced keys cannot overflow an
    // int32_t.
    const float span = static_cast<float>(keys[b].time) - static_cast<float>(keys[a].time);
    if (a == b || span == 0) return 0;
    return std::clamp((static_cast<float>(t) - static_cast<float>(keys[a].time)) / span, 0.0f, 1.0f);
}
}  // namespace

bool SampleTrack(const TBoneTrack& track, int32_t frameDuration, int32_t t, Matrix& localPose) {
    if (track.positions.empty() || track.rotations.empty()) return false;
    const int64_t k = frameDuration > 0 && t > 0 ? t / frameDuration : 0;
    // With 40 ms frames, t = 100 gives k = 2 and keys 2 and 3; times 80 and 120 then give a
    // fraction of 0.5.
    const size_t p0 = ClampKey(k, track.positions.size()), p1 = ClampKey(k + 1, track.positions.size());
    const size_t r0 = ClampKey(k, track.rotations.size()), r1 = ClampKey(k + 1, track.rotations.size());
    const float f = Fraction(track.positions, p0, p1, t);
    const Quat rotation = QuaternionSlerp(track.rotations[r0].rotation, track.rotations[r1].rotation, f);
    const Vec3& a = track.positions[p0].position;
    const Vec3& b = track.positions[p1].position;
    localPose = PlacementMatrix(rotation, a + (b - a) * f);
    return true;
}
