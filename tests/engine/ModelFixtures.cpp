/*
 * Assembles mesh, clip and graph values from a few numbers. FixtureBox and FixtureSkinned lay out
 * positions through FixtureVertex and list triangles through FixtureGroup, whose zero indices rely
 * on each vertex having one normal and one texture coordinate. FixtureClip numbers its tracks as
 * FixtureSkinned numbers its bones, so with the default prefix the names agree.
 */
#include "ModelFixtures.h"

#include <cmath>
#include <cstdio>

#include "engine/MathHelpers.h"
#include "platform/TextUtil.h"

TSourceVertex FixtureVertex(const Vec3& p, std::vector<TBoneWeight> weights, Vec2 uv) {
    TSourceVertex v;
    v.position = p;
    v.weights = std::move(weights);
    v.normals = {Vec3(0, 1, 0)};
    v.uvSets = {{uv}};
    return v;
}

TFaceGroup FixtureGroup(int material, const std::vector<int32_t>& positions) {
    TFaceGroup g;
    g.material = material;
    // Whole triples are expected: 7 positions would count 2 triangles yet leave 7 indices in the
    // lists.
    g.triangleCount = static_cast<int32_t>(positions.size() / 3);
    g.positionIndices = positions;
    g.normalIndices.assign(positions.size(), 0);
    g.uvIndices = {std::vector<int32_t>(positions.size(), 0)};
    return g;
}

TMeshData FixtureBox(const Vec3& lo, const Vec3& hi) {
    TMeshData mesh;
    TMeshMaterial m;
    m.textureCount = 1;
    CopyText(m.textures[0].name, "box.png");
    mesh.materials.push_back(m);
    TMeshObject o;
    CopyText(o.name, "box");
    // Bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is (hi.x,
    // lo.y, hi.z).
    for (int i = 0; i < 8; ++i)
        o.sourceVertices.push_back(
            FixtureVertex({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z}));
    // Two triangles per side: low z, high z, low y, high y, low x, high x. Their winding is
    // consistent, so swapping two indices would turn one triangle inside out.
    o.groups.push_back(FixtureGroup(0, {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                        2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5}));
    mesh.objects.push_back(o);
    return mesh;
}

TMeshData FixtureSkinned(int bones) {
    TMeshData mesh;
    mesh.materials.resize(1);
    mesh.materials[0].textureCount = 1;
    CopyText(mesh.materials[0].textures[0].name, "skin.png");
    TMeshObject o;
    CopyText(o.name, "strip");
    for (int b = 0; b < bones; ++b) {
        TMeshBone bone;
        std::snprintf(bone.name, sizeof bone.name, "bone%d", b);
        bone.parent = b - 1;
        // Height is measured from the mesh origin, not from the parent: bone 2 gets y = 2.
        bone.position = {0, static_cast<float>(b), 0};
        mesh.bones.push_back(bone);
        // Two vertices at the bone's height, split between it and its parent.
        std::vector<TBoneWeight> w = {{b, 0.75f}, {b > 0 ? b - 1 : 0, 0.25f}};
        // The weights sum to 1; at the root both entries name bone 0.
        o.sourceVertices.push_back(FixtureVertex({-0.5f, static_cast<float>(b), 0}, w, {0, b * 0.1f}));
        o.sourceVertices.push_back(FixtureVertex({0.5f, static_cast<float>(b), 0}, w, {1, b * 0.1f}));
    }
    std::vector<int32_t> tris;
    for (int b = 0; b + 1 < bones; ++b) {
        // Bone b owns vertices 2b (left) and 2b + 1 (right), so b = 1 gives triangles 2 4 3 and 3
        // 4 5.
        const int i = 2 * b;
        tris.insert(tris.end(), {i, i + 2, i + 1, i + 1, i + 2, i + 3});
    }
    o.groups.push_back(FixtureGroup(0, tris));
    mesh.objects.push_back(o);
    TMeshAttachment a;
    CopyText(a.name, "hand");
    // Needs at least one bone, or the index would be -1.
    a.bone = bones - 1;
    a.position = {0.25f, 0.5f, 0};
    mesh.attachments.push_back(a);
    return mesh;
}

TEsaClip FixtureClip(int bones, int length, int frameDuration, const char* namePrefix) {
    TEsaClip clip;
    clip.length = length;
    clip.frameDuration = frameDuration;
    clip.boneCount = bones;
    // Both ends get a key: 300 / 100 gives 4, at 0, 100, 200 and 300. A zero duration gives one
    // key instead of dividing by zero.
    const int keys = frameDuration > 0 ? length / frameDuration + 1 : 1;
    for (int b = 0; b < bones; ++b) {
        TEsaTrack t;
        std::snprintf(t.boneName, sizeof t.boneName, "%s%d", namePrefix, b);
        t.parent = b - 1;
        for (int k = 0; k < keys; ++k) {
            t.keys.positions.push_back({k * frameDuration, Vec3(static_cast<float>(k), 0, 0)});
            // A quaternion holds the sine and cosine of half the angle: key 3 turns 30 degrees, so
            // half is 15 degrees in radians.
            const float half = 0.5f * k * 10.0f * kDegToRad;
            t.keys.rotations.push_back({k * frameDuration, Quat{0, std::sin(half), 0, std::cos(half)}});
        }
        clip.tracks.push_back(t);
    }
    return clip;
}

TAnimNode FixtureNode(const char* name, int clip, bool looped, std::vector<TAnimLink> links, int defaultLink) {
    TAnimNode n;
    CopyText(n.name, name);
    n.clip = clip;
    n.looped = looped;
    n.links = std::move(links);
    n.defaultLink = defaultLink;
    return n;
}

// The target is a node's name, so a link can be made before the node it leads to.
TAnimLink FixtureLink(const char* command, const char* target, float blendTime) {
    TAnimLink l;
    CopyText(l.command, command);
    CopyText(l.target, target);
    l.blendTime = blendTime;
    return l;
}
