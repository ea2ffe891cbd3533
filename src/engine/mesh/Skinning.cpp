/*
 * Poses one vertex at a time by accumulating its weighted bone transforms.
 */
#include "engine/mesh/Skinning.h"

Vec3 SkinnedPosition(const TSkinnedVertex& v, const std::vector<Matrix>& palette) {
    const Vec3 p{v.position[0], v.position[1], v.position[2]};
    Vec3 sum;
    for (int i = 0; i < kMaxVertexInfluences; ++i) {
        if (v.weights[i] == 0) continue;
        const Vec3 moved = v.bones[i] < palette.size() ? Vec3TransformCoord(p, palette[v.bones[i]]) : p;
        // Weights are used as stored: a total of 0.5 halves the position.
        sum += moved * v.weights[i];
    }
    return sum;
}
