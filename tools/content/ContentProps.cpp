/*
 * Builds each static prop from boxes, capsules and spheres. Every function has its own builder and
 * adds its materials first, because the shapes take the returned index; Build then turns the
 * collected parts into a named mesh. Nothing is shared between the functions, but the parts of one
 * prop are placed by fixed heights, so moving one means checking its neighbours.
 */
#include "ContentProps.h"

#include <algorithm>
#include <cmath>

#include "ContentImage.h"
#include "ContentMesh.h"

namespace {
constexpr float kPi = 3.14159265f;
}

TMeshData RockMesh(int seed) {
    TMeshBuilder b;
    b.Sphere(b.AddMaterial("rock.dds"), {0, 0, 0}, 1, 9, 14);
    // Shifts the noise by 7.3 per seed, so seeds with the same stretch still get different bumps.
    const float s = 7.3f * seed;
    // The stretch repeats every six seeds: seed 0 gives x 1.1 and z 0.9, seed 1 gives 1.25 and
    // 1.0, seed 2 gives 1.4 and 0.9.
    const Vec3 stretch{1.1f + 0.15f * (seed % 3), 0.75f, 0.9f + 0.1f * (seed % 2)};
    b.Deform([&](const Vec3& p) {
        float bump = 1 + 0.28f * Fbm(p.x * 1.3f + s, p.y * 1.3f, p.z * 1.3f - s, 3);
        Vec3 q{p.x * stretch.x * bump, p.y * stretch.y * bump, p.z * stretch.z * bump};
        // A flat underside that sits on the ground, the top raised to y = 1.3.
        q.y = std::max(q.y, -0.35f) + 0.35f;
        return q;
    });
    return b.Build("rock");
}

TMeshData PillarMesh() {
    TMeshBuilder b;
    int stone = b.AddMaterial("marble.jpg");
    b.Box(stone, {-0.5f, 0, -0.5f}, {0.5f, 0.25f, 0.5f});
    b.Box(stone, {-0.42f, 0.25f, -0.42f}, {0.42f, 0.35f, 0.42f});
    // The shaft's axis ends at 0.3 and 3.7, inside the slabs at 0.25 to 0.35 and 3.65 to 3.75, so
    // no gap shows.
    b.Capsule(stone, {0, 0.3f, 0}, {0, 3.7f, 0}, 0.3f, 0.26f, 16);
    b.Box(stone, {-0.38f, 3.65f, -0.38f}, {0.38f, 3.75f, 0.38f});
    b.Box(stone, {-0.48f, 3.75f, -0.48f}, {0.48f, 4.0f, 0.48f});
    return b.Build("pillar");
}

TMeshData TreeMesh() {
    TMeshBuilder b;
    int bark = b.AddMaterial("bark.jpg");
    int leaves = b.AddMaterial("leaves.tga");
    b.Capsule(bark, {0, -0.1f, 0}, {0.05f, 3.0f, 0.02f}, 0.28f, 0.16f, 10);
    // Branches leave the trunk round it, rising outwards.
    constexpr int kBranches = 5;
    for (int i = 0; i < kBranches; ++i) {
        // A fifth of a turn plus 0.4 radians is about 95 degrees a step; with h rising 0.25 each
        // time, the branches spiral up the trunk.
        float a = 2 * kPi * i / kBranches + 0.4f * i;
        float h = 1.9f + 0.25f * i;
        Vec3 from{0.03f, h, 0.01f}, to{1.3f * std::cos(a), h + 0.9f, 1.3f * std::sin(a)};
        b.Capsule(bark, from, to, 0.1f, 0.05f, 6);
        b.Sphere(leaves, to + Vec3{0, 0.25f, 0}, 0.8f, 6, 10);
    }
    b.Sphere(leaves, {0.05f, 3.5f, 0.02f}, 1.1f, 7, 12);
    return b.Build("tree");
}

TMeshData CrateMesh() {
    TMeshBuilder b;
    int wood = b.AddMaterial("crate.png");
    int metal = b.AddMaterial("metal.png");
    b.Box(wood, {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});
    // Metal bands along the twelve edges, standing a little proud of the wood.
    constexpr float kBand = 0.07f, kProud = 0.012f;
    const float lo = -0.5f - kProud, hi = 0.5f + kProud;
    for (int axis = 0; axis < 3; ++axis)
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of corner picks the side on the first cross axis, bit 1 on the second. Corner
            // 1 with axis 0 gives c = {0.442, -0.512}: a band along x, from y 0.942 to 1.012 once
            // raised.
            float c[2] = {corner & 1 ? hi - kBand : lo, corner & 2 ? hi - kBand : lo};
            Vec3 from, to;
            if (axis == 0) {
                from = {lo, c[0], c[1]};
                to = {hi, c[0] + kBand, c[1] + kBand};
            } else if (axis == 1) {
                from = {c[0], lo, c[1]};
                to = {c[0] + kBand, hi, c[1] + kBand};
            } else {
                from = {c[0], c[1], lo};
                to = {c[0] + kBand, c[1] + kBand, hi};
            }
            // The crate's unit box is centred on y = 0.5.
            from.y += 0.5f;
            to.y += 0.5f;
            b.Box(metal, from, to);
        }
    return b.Build("crate");
}

TMeshData LanternMesh() {
    TMeshBuilder b;
    int metal = b.AddMaterial("metal.png");
    int glass = b.AddMaterial("glow.tga");
    b.Box(metal, {-0.06f, 0, -0.06f}, {0.06f, 0.03f, 0.06f});
    b.Capsule(glass, {0, 0.07f, 0}, {0, 0.18f, 0}, 0.045f, 0.045f, 10);
    b.Box(metal, {-0.055f, 0.22f, -0.055f}, {0.055f, 0.25f, 0.055f});
    b.Capsule(metal, {0, 0.25f, 0}, {0, 0.28f, 0}, 0.012f, 0.012f, 6);
    return b.Build("lantern");
}

TMeshData LampPostMesh() {
    TMeshBuilder b;
    int metal = b.AddMaterial("metal.png");
    int glass = b.AddMaterial("glow.tga");
    b.Box(metal, {-0.16f, 0, -0.16f}, {0.16f, 0.22f, 0.16f});
    b.Capsule(metal, {0, 0.22f, 0}, {0, 2.62f, 0}, 0.07f, 0.05f, 10);
    b.Box(metal, {-0.19f, 2.62f, -0.19f}, {0.19f, 2.7f, 0.19f});
    // The axis runs from 2.76 to 2.92, so its middle is 2.84, the value of kLampPostGlassY; change
    // both together.
    b.Capsule(glass, {0, 2.76f, 0}, {0, 2.92f, 0}, 0.13f, 0.13f, 12);
    b.Box(metal, {-0.18f, 2.98f, -0.18f}, {0.18f, 3.04f, 0.18f});
    b.Capsule(metal, {0, 3.04f, 0}, {0, kLampPostHeight - 0.02f, 0}, 0.03f, 0.01f, 6);
    return b.Build("lamp post");
}

