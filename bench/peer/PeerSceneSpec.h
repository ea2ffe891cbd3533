// The scene both engines of the peer benchmark draw, described once so the
// two sides cannot drift apart: the sphere's triangles, where the spheres
// stand and how fast they turn, the height field, the emitter, the light and
// the camera's loop. Both engines are left-handed with y up and cull
// counter-clockwise faces, so the same numbers mean the same picture.
// Plain C++: no engine headers, included by both sides.
#pragma once

#include <cmath>
#include <vector>

namespace peer {

constexpr int kWidth = 800, kHeight = 600;
constexpr float kPi = 3.14159265f;

// Textures, written by the benchmark under Data/Textures and read by both.
constexpr int kSphereTextureSize = 256, kGroundTextureSize = 256, kSpriteTextureSize = 64;
constexpr const char* kSphereTexture = "sphere.jpg";      // Data/Textures/
constexpr const char* kGroundTexture = "ground.jpg";      // Data/Textures/Terra/
constexpr const char* kSpriteTexture = "peer_spark.jpg";  // Data/Textures/

// A UV sphere of unit radius: rings from pole to pole, segments round it.
// The polar rows are single triangles, the rest quads split in two:
// segments * (2 * rings - 2) triangles.
constexpr int kSphereRings = 16, kSphereSegments = 32;
constexpr float kSphereRadius = 1.0f;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Corners clockwise seen from outside, three per triangle.
inline std::vector<Vertex> SphereTriangles() {
    std::vector<Vertex> out;
    auto at = [](int ring, int seg) {
        const float theta = kPi * float(ring) / kSphereRings, phi = 2 * kPi * float(seg) / kSphereSegments;
        const float nx = std::sin(theta) * std::cos(phi), ny = std::cos(theta), nz = std::sin(theta) * std::sin(phi);
        return Vertex{nx * kSphereRadius, ny * kSphereRadius, nz * kSphereRadius, nx, ny, nz,
                      float(seg) / kSphereSegments, float(ring) / kSphereRings};
    };
    for (int i = 0; i < kSphereRings; ++i)
        for (int j = 0; j < kSphereSegments; ++j) {
            const Vertex a = at(i, j), b = at(i, j + 1), c = at(i + 1, j + 1), d = at(i + 1, j);
            if (i > 0) out.insert(out.end(), {a, b, c});
            if (i + 1 < kSphereRings) out.insert(out.end(), {a, c, d});
        }
    return out;
}
constexpr int kSphereTriangleCount = kSphereSegments * (2 * kSphereRings - 2);

// The height field: vertices a side and its size in world units, centred
// on the origin. Gentle hills, so the spheres above stay in view.
constexpr int kTerrainSide = 129;
constexpr float kTerrainSize = 256;
constexpr int kTerrainTriangleCount = (kTerrainSide - 1) * (kTerrainSide - 1) * 2;
inline float TerrainVertexCoord(int index) { return float(index) * (kTerrainSize / (kTerrainSide - 1)) - kTerrainSize / 2; }
inline float TerrainHeight(float x, float z) {
    return 3.0f * std::sin(x * 0.045f) * std::cos(z * 0.05f) + 1.5f * std::sin((x + z) * 0.11f);
}
// The ground texture repeats every two cells; v runs against the rows.
constexpr float kGroundRepeatsPerCell = 0.5f;

// A 10 x 10 field of spheres round the origin, each above the ground, each
// turning about its vertical axis at its own rate. A scene turns a model by
// a track, which also carries it: its centre runs round a circle of
// kSphereWobble, too small to see, once per turn.
constexpr int kSpheresPerSide = 10;
constexpr int kSphereCount = kSpheresPerSide * kSpheresPerSide;
constexpr float kSphereSpacing = 7;
constexpr float kSphereLift = 2.5f;  // centre above the ground
constexpr float kSphereWobble = 0.2f;
struct SpherePlace {
    float x, y, z;
    float degreesPerSecond;
};
inline SpherePlace SphereAt(int index) {
    const int col = index % kSpheresPerSide, row = index / kSpheresPerSide;
    const float x = (float(col) - (kSpheresPerSide - 1) * 0.5f) * kSphereSpacing;
    const float z = (float(row) - (kSpheresPerSide - 1) * 0.5f) * kSphereSpacing;
    return {x, TerrainHeight(x, z) + kSphereLift, z, 30.0f + float(index % 7) * 10.0f};
}

// One point light over the middle of the field, and a dim ambient.
constexpr float kLightX = 0, kLightY = 12, kLightZ = 0, kLightRadius = 60;
constexpr float kLightR = 1.0f, kLightG = 0.9f, kLightB = 0.75f;
constexpr float kAmbient = 0.25f;

// A box emitter over the middle: 300 sprites a second (15 every 0.05 s)
// living about a second, so some 300 are alive.
constexpr float kEmitterX = 0, kEmitterY = 6, kEmitterZ = 0;
constexpr float kEmitterBoxX = 6, kEmitterBoxY = 1, kEmitterBoxZ = 6;
constexpr float kSpawnInterval = 0.05f;
constexpr int kSpawnCount = 15;
constexpr float kParticleLifeMin = 0.8f, kParticleLifeMax = 1.2f;
constexpr float kParticleSize = 0.5f;
constexpr float kParticleSpeedMin = 1.5f, kParticleSpeedMax = 2.5f;

// The camera flies a closed loop through the field at a fixed height over
// the middle, looking along its way (the loop's keys, one lap every
// kCameraLapSeconds). A camera track's field of view kCameraFov is the
// horizontal one; the vertical is three quarters of it; the depth range is
// the track's fixed kNear..kFar.
constexpr int kCameraKeys = 8;
constexpr float kCameraRadiusX = 26, kCameraRadiusZ = 20, kCameraHeight = 9;
constexpr float kCameraLapSeconds = 24;
constexpr float kCameraFov = 60;
constexpr float kNear = 0.05f, kFar = 300;
struct Point {
    float x, y, z;
};
// The loop at a fraction t of a lap (0..1, wrapping).
inline Point CameraLoopAt(float t) {
    const float a = 2 * kPi * t;
    return {kCameraRadiusX * std::cos(a), kCameraHeight + 1.5f * std::sin(2 * a), kCameraRadiusZ * std::sin(a)};
}

}  // namespace peer
