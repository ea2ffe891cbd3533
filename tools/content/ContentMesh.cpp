/*
 * Turns shapes into triangles and gathers them in one mesh object, which Build copies out. Shapes
 * end in Triangle, some by way of Facet or Quad, and it appends three new vertices to the face
 * group of the material. Because corners are not shared yet, Deform can give each triangle its own
 * normal; Build merges equal vertices afterwards, in its copy. Set the skin before adding shapes,
 * as weights are worked out when a vertex is added.
 */
#include "ContentMesh.h"

#include <cmath>
#include <map>

#include "contentio/ModelWriters.h"
#include "platform/TextUtil.h"

namespace {
constexpr float kPi = 3.14159265f;
}

int TMeshBuilder::AddMaterial(const char* texture) {
    TMeshMaterial m;
    m.textureCount = 1;
    CopyText(m.textures[0].name, texture);
    mesh.materials.push_back(m);
    return static_cast<int>(mesh.materials.size()) - 1;
}

void TMeshBuilder::Triangle(int material, const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]) {
    TFaceGroup* group = nullptr;
    for (TFaceGroup& g : object.groups)
        if (g.material == material) group = &g;
    if (!group) {
        object.groups.emplace_back();
        group = &object.groups.back();
        group->material = material;
        group->uvIndices.resize(1);
    }
    // Every corner starts as a source vertex of its own, with one normal and
    // one texture coordinate; Build merges the equal ones.
    for (int i = 0; i < 3; ++i) {
        TSourceVertex v;
        v.position = p[i];
        v.normals = {Vec3Normalize(n[i])};
        v.uvSets = {{uv[i]}};
        // Weights come from the position at this moment; a later Deform moves the vertex but does
        // not ask for them again.
        if (skin) v.weights = skin(p[i]);
        object.sourceVertices.push_back(v);
        group->positionIndices.push_back(static_cast<int32_t>(object.sourceVertices.size()) - 1);
        // This index and the next pick from the vertex's own lists, which hold one entry each, so
        // they are 0 and stay right after merging.
        group->normalIndices.push_back(0);
        group->uvIndices[0].push_back(0);
    }
    ++group->triangleCount;
}

void TMeshBuilder::Facet(int material, const Vec3 p[3], const Vec3 n[3], const Vec2 uv[3]) {
    const Vec3 face = Vec3Cross(p[1] - p[0], p[2] - p[0]);
    // The cross product's length is twice the area, so this drops triangles with an area under
    // 5e-10.
    if (Vec3Length(face) < 1e-9f) return;
    // For corners in clockwise order the cross product points outwards, so it should agree with
    // the sum of the normals. If not, two corners change places, along with their normals and
    // texture coordinates.
    if (Vec3Dot(face, n[0] + n[1] + n[2]) >= 0) {
        Triangle(material, p, n, uv);
        return;
    }
    const Vec3 q[3] = {p[0], p[2], p[1]}, m[3] = {n[0], n[2], n[1]};
    const Vec2 w[3] = {uv[0], uv[2], uv[1]};
    Triangle(material, q, m, w);
}

// The cut runs from a to c. On the texture a is bottom left, b top left, c top right and d bottom
// right. The corners must be clockwise from outside, since normal does not turn the quad.
void TMeshBuilder::Quad(int material, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& normal) {
    const Vec3 n[3] = {normal, normal, normal};
    const Vec3 t1[3] = {a, b, c}, t2[3] = {a, c, d};
    const Vec2 u1[3] = {{0, 1}, {0, 0}, {1, 0}}, u2[3] = {{0, 1}, {1, 0}, {1, 1}};
    Triangle(material, t1, n, u1);
    Triangle(material, t2, n, u2);
}

// lo must be below hi on each axis, or the faces turn inwards. Faces do not share vertices,
// because their normals differ, so the edges stay hard: 36 corners merge to 24 vertices, 4 a face.
void TMeshBuilder::Box(int material, const Vec3& lo, const Vec3& hi) {
    auto P = [&](int x, int y, int z) { return Vec3{x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z}; };
    Quad(material, P(0, 0, 0), P(0, 1, 0), P(1, 1, 0), P(1, 0, 0), {0, 0, -1});
    Quad(material, P(1, 0, 1), P(1, 1, 1), P(0, 1, 1), P(0, 0, 1), {0, 0, 1});
    Quad(material, P(0, 0, 1), P(0, 1, 1), P(0, 1, 0), P(0, 0, 0), {-1, 0, 0});
    Quad(material, P(1, 0, 0), P(1, 1, 0), P(1, 1, 1), P(1, 0, 1), {1, 0, 0});
    Quad(material, P(0, 1, 0), P(0, 1, 1), P(1, 1, 1), P(1, 1, 0), {0, 1, 0});
    Quad(material, P(0, 0, 1), P(0, 0, 0), P(1, 0, 0), P(1, 0, 1), {0, -1, 0});
}

void TMeshBuilder::Sphere(int material, const Vec3& c, float r, int rings, int segments) {
    auto at = [&](int ring, int seg, Vec3& n, Vec2& uv) {
        // Ring 0 is the +y pole. seg runs up to segments itself, so u ends at 1 on the seam
        // instead of running back through the texture.
        float theta = kPi * ring / rings, phi = 2 * kPi * seg / segments;
        n = {std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
        uv = {float(seg) / segments, float(ring) / rings};
        return c + n * r;
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            Vec3 n[4], p[4];
            Vec2 uv[4];
            p[0] = at(i, j, n[0], uv[0]);
            p[1] = at(i, j + 1, n[1], uv[1]);
            p[2] = at(i + 1, j + 1, n[2], uv[2]);
            p[3] = at(i + 1, j, n[3], uv[3]);
            const Vec3 pa[3] = {p[0], p[1], p[2]}, na[3] = {n[0], n[1], n[2]};
            const Vec2 ua[3] = {uv[0], uv[1], uv[2]};
            const Vec3 pb[3] = {p[0], p[2], p[3]}, nb[3] = {n[0], n[2], n[3]};
            const Vec2 ub[3] = {uv[0], uv[2], uv[3]};
            // In the first band p[0] and p[1] are both the pole, in the last p[2] and p[3] are, so
            // one triangle of the pair has no area and is left out. 8 rings of 12 segments give 2
            // * 12 * 7 = 168 triangles.
            if (i > 0) Triangle(material, pa, na, ua);
            if (i + 1 < rings) Triangle(material, pb, nb, ub);
        }
}

void TMeshBuilder::Cylinder(int material, float r0, float r1, float z0, float z1, int segments, const Vec3& o) {
    // How far the normal leans along z: a radius growing from 0.2 to 0.3 over a length of 0.4
    // gives -0.25, back towards z0. z1 must be above z0, as equal values divide by zero and a
    // lower z1 turns the faces inwards.
    float slope = (r0 - r1) / (z1 - z0);
    for (int j = 0; j < segments; ++j) {
        float a0 = 2 * kPi * j / segments, a1 = 2 * kPi * (j + 1) / segments;
        Vec3 d0{std::cos(a0), std::sin(a0), 0}, d1{std::cos(a1), std::sin(a1), 0};
        Vec3 n0 = Vec3Normalize({d0.x, d0.y, slope}), n1 = Vec3Normalize({d1.x, d1.y, slope});
        Vec3 a = o + d0 * r0 + Vec3{0, 0, z0}, b = o + d0 * r1 + Vec3{0, 0, z1};
        Vec3 c = o + d1 * r1 + Vec3{0, 0, z1}, d = o + d1 * r0 + Vec3{0, 0, z0};
        const Vec3 p1[3] = {a, c, b}, nn1[3] = {n0, n1, n0}, p2[3] = {a, d, c}, nn2[3] = {n0, n1, n1};
        const Vec2 u1[3] = {{0, 1}, {1, 0}, {0, 0}}, u2[3] = {{0, 1}, {1, 1}, {1, 0}};
        Triangle(material, p1, nn1, u1);
        Triangle(material, p2, nn2, u2);
    }
}

void TMeshBuilder::Capsule(int material, const Vec3& a, const Vec3& b, float ra, float rb, int segments) {
    const Vec3 d = Vec3Normalize(b - a);
    // The helper axis must not lie along d, or the cross product would vanish: y serves until d is
    // within about 26 degrees of it, then x. a and b must differ for d to exist.
    const Vec3 side = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 u = Vec3Normalize(Vec3Cross(side, d)), w = Vec3Cross(d, u);
    // Rings from the tip beyond a to the tip beyond b: centre, radius and
    // the axial part of the normal.
    constexpr int kCapRings = 3;
    struct Ring {
        Vec3 centre;
        float radius, axial;
    };
    std::vector<Ring> rings;
    for (int i = 0; i <= kCapRings; ++i) {
        // t runs from -90 to 0 degrees in steps of 30: at -60 the ring lies 0.866 ra before a,
        // with half the radius. The second loop goes from 0 to 90 at b. That makes 8 rings, and
        // the straight tube is the band between the fourth and fifth.
        float t = -kPi / 2 + kPi / 2 * i / kCapRings;
        rings.push_back({a + d * (ra * std::sin(t)), ra * std::cos(t), std::sin(t)});
    }
    for (int i = 0; i <= kCapRings; ++i) {
        float t = kPi / 2 * i / kCapRings;
        rings.push_back({b + d * (rb * std::sin(t)), rb * std::cos(t), std::sin(t)});
    }
    const float total = float(rings.size() - 1);
    auto corner = [&](int ring, int seg, Vec3& p, Vec3& n, Vec2& uv) {
        float phi = 2 * kPi * seg / segments;
        Vec3 radial = u * std::cos(phi) + w * std::sin(phi);
        const Ring& r = rings[ring];
        p = r.centre + radial * r.radius;
        // The radial share is the cosine to axial's sine; fmax stops a rounding slip below 0 from
        // making the root NaN.
        n = Vec3Normalize(radial * std::sqrt(std::fmax(0.0f, 1 - r.axial * r.axial)) + d * r.axial);
        // v counts rings, not length, so the tube takes only 3/7 to 4/7 of the texture however
        // long it is.
        uv = {float(seg) / segments, ring / total};
    };
    for (int i = 0; i + 1 < int(rings.size()); ++i)
        for (int j = 0; j < segments; ++j) {
            Vec3 p[4], n[4];
            Vec2 uv[4];
            corner(i, j, p[0], n[0], uv[0]);
            corner(i, j + 1, p[1], n[1], uv[1]);
            corner(i + 1, j + 1, p[2], n[2], uv[2]);
            corner(i + 1, j, p[3], n[3], uv[3]);
            const Vec3 pa[3] = {p[0], p[1], p[2]}, na[3] = {n[0], n[1], n[2]};
            const Vec3 pb[3] = {p[0], p[2], p[3]}, nb[3] = {n[0], n[2], n[3]};
            const Vec2 ua[3] = {uv[0], uv[1], uv[2]}, ub[3] = {uv[0], uv[2], uv[3]};
            Facet(material, pa, na, ua);
            Facet(material, pb, nb, ub);
        }
}

void TMeshBuilder::Disc(int material, const Vec3& c, const Vec3& normal, float r, int segments) {
    const Vec3 d = Vec3Normalize(normal);
    const Vec3 side = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    const Vec3 u = Vec3Normalize(Vec3Cross(side, d)), w = Vec3Cross(d, u);
    const Vec3 n[3] = {d, d, d};
    for (int j = 0; j < segments; ++j) {
        float a0 = 2 * kPi * j / segments, a1 = 2 * kPi * (j + 1) / segments;
        const Vec3 p[3] = {c, c + (u * std::cos(a0) + w * std::sin(a0)) * r, c + (u * std::cos(a1) + w * std::sin(a1)) * r};
        const Vec2 uv[3] = {{0.5f, 0.5f},
                            {0.5f + 0.5f * std::cos(a0), 0.5f + 0.5f * std::sin(a0)},
                            {0.5f + 0.5f * std::cos(a1), 0.5f + 0.5f * std::sin(a1)}};
        Facet(material, p, n, uv);
    }
}

void TMeshBuilder::Deform(const std::function<Vec3(const Vec3&)>& f) {
    // Corners at one place are still separate vertices here, so f must give the same answer for
    // the same input or the surface splits.
    for (TSourceVertex& v : object.sourceVertices) v.position = f(v.position);
    for (const TFaceGroup& g : object.groups)
        for (size_t i = 0; i + 2 < g.positionIndices.size(); i += 3) {
            TSourceVertex* c[3];
            for (int k = 0; k < 3; ++k) c[k] = &object.sourceVertices[g.positionIndices[i + k]];
            // The normal follows the corner order, so an f that mirrors the shape would point it
            // inwards.
            Vec3 n = Vec3Normalize(Vec3Cross(c[1]->position - c[0]->position, c[2]->position - c[0]->position));
            for (TSourceVertex* v : c) v->normals = {n};
        }
}

namespace {
// Corners that agree in everything become one source vertex: smooth shapes
// share most of theirs, which keeps the files small.
void MergeEqualVertices(TMeshObject& o) {
    std::map<std::vector<float>, int32_t> known;
    std::vector<TSourceVertex> kept;
    std::vector<int32_t> newIndex(o.sourceVertices.size());
    for (size_t i = 0; i < o.sourceVertices.size(); ++i) {
        const TSourceVertex& v = o.sourceVertices[i];
        std::vector<float> key = {v.position.x, v.position.y, v.position.z};
        for (const Vec3& n : v.normals) key.insert(key.end(), {n.x, n.y, n.z});
        for (const auto& set : v.uvSets)
            for (const Vec2& uv : set) key.insert(key.end(), {uv.x, uv.y});
        for (const TBoneWeight& w : v.weights) key.insert(key.end(), {float(w.bone), w.weight});
        // kept.size() is the index a new vertex gets; a known key returns the earlier one. Corners
        // A, B, A give 0, 1, 0 and keep two vertices. Keys compare exactly, so vertices that
        // differ by rounding stay apart.
        auto [at, added] = known.emplace(key, static_cast<int32_t>(kept.size()));
        if (added) kept.push_back(v);
        newIndex[i] = at->second;
    }
    for (TFaceGroup& g : o.groups)
        for (int32_t& index : g.positionIndices) index = newIndex[index];
    o.sourceVertices = std::move(kept);
}
}  // namespace

// Works on copies, so the builder keeps its separate corners and can go on with more shapes or
// another Build.
TMeshData TMeshBuilder::Build(const char* objectName) const {
    TMeshData out = mesh;
    TMeshObject o = object;
    MergeEqualVertices(o);
    CopyText(o.name, objectName);
    out.objects.push_back(o);
    return out;
}

bool SaveMesh(const TMeshData& mesh, const std::string& path) { return WriteBinaryFile(path.c_str(), WriteEmd(mesh)); }

TMeshData SphereIcon() {
    TMeshBuilder b;
    b.Sphere(b.AddMaterial("glow.tga"), {0, 0, 0}, 1, 8, 12);
    return b.Build("sphere");
}

TMeshData CameraIcon() {
    TMeshBuilder b;
    int body = b.AddMaterial("metal.png");
    b.Box(body, {-0.5f, -0.35f, -0.6f}, {0.5f, 0.35f, 0.4f});
    b.Cylinder(body, 0.2f, 0.3f, 0.4f, 0.8f, 12, {0, 0, 0});
    return b.Build("camera");
}

TMeshData SpeakerIcon() {
    TMeshBuilder b;
    int body = b.AddMaterial("crate.png");
    int cone = b.AddMaterial("metal.png");
    b.Box(body, {-0.4f, -0.5f, -0.4f}, {0.4f, 0.5f, 0.2f});
    b.Cylinder(cone, 0.3f, 0.05f, 0.2f, 0.35f, 12, {0, 0, 0});
    return b.Build("speaker");
}

TMeshData AmbientLightIcon() {
    TMeshBuilder b;
    int metal = b.AddMaterial("metal.png");
    int glass = b.AddMaterial("glow.tga");
    b.Box(metal, {-0.22f, -0.5f, -0.22f}, {0.22f, -0.4f, 0.22f});
    // With its round ends the glass spans y from -0.42 to 0.32, so it sinks 0.02 into the base and
    // 0.04 into the lid.
    b.Capsule(glass, {0, -0.25f, 0}, {0, 0.15f, 0}, 0.17f, 0.17f, 12);
    b.Box(metal, {-0.2f, 0.28f, -0.2f}, {0.2f, 0.38f, 0.2f});
    b.Capsule(metal, {0, 0.38f, 0}, {0, 0.48f, 0}, 0.05f, 0.05f, 8);
    return b.Build("fonar");
}

TMeshData DirectionLightIcon() {
    TMeshBuilder b;
    int metal = b.AddMaterial("metal.png");
    // Pointing down, the way a light with an unturned matrix shines.
    b.Capsule(metal, {0, 0.5f, 0}, {0, -0.05f, 0}, 0.06f, 0.06f, 10);
    // The head's upper end is rounded by its radius of 0.2, so it starts at y = 0.15, round the
    // shaft, and narrows to its tip at -0.47.
    b.Capsule(metal, {0, -0.05f, 0}, {0, -0.45f, 0}, 0.2f, 0.02f, 12);
    return b.Build("arrow");
}

TMeshData PointLightIcon() {
    TMeshBuilder b;
    int glass = b.AddMaterial("glow.tga");
    int metal = b.AddMaterial("metal.png");
    b.Sphere(glass, {0, 0.12f, 0}, 0.36f, 10, 14);
    // The socket's rounded top reaches y = -0.07, inside the bulb, whose lowest point is at -0.24,
    // so no gap shows.
    b.Capsule(metal, {0, -0.22f, 0}, {0, -0.42f, 0}, 0.15f, 0.13f, 10);
    return b.Build("lamp");
}
