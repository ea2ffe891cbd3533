/*
 * Builds meshes in memory, turns them into file bytes with WriteEmd and decodes those bytes again,
 * so the expected values can be read off the source mesh. Some tests alter the source before
 * writing, others patch or cut the written bytes. Together they separate the damage that makes the
 * decoder refuse a file from the damage it absorbs with neutral values or by leaving an object
 * empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fixtures/ModelFixtures.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EmdReader.h"
#include "engine/MathHelpers.h"
#include "platform/TextUtil.h"

namespace {
// The folder is not opened here; the decoder copies it into the texture slots, which the version
// test checks against this default.
bool Decode(const std::vector<uint8_t>& bytes, TMeshData& out, const char* folder = "Data\\Meshes\\") {
    return DecodeEmd(bytes.data(), bytes.size(), "test.emd", folder, out);
}

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectMatrix(const Matrix& a, const Matrix& b, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << r << "," << c;
}

// One material of three textures, a rotated bone, an attachment point and a
// skinned triangle: enough to see every version's differences.
TMeshData VersionFixture() {
    TMeshData mesh = FixtureSkinned(2);
    TMeshMaterial& m = mesh.materials[0];
    // Three textures are one more than the two older versions keep, so the cut shows. The two tile
    // values differ so that swapping them would be noticed.
    m.textureCount = 3;
    CopyText(m.textures[0].name, "a.png");
    CopyText(m.textures[1].name, "b.png");
    CopyText(m.textures[2].name, "c.png");
    m.tileU = 1;
    m.tileV = 0;
    // A quaternion holds the sine and cosine of half the angle: for 90 degrees both are about
    // 0.7071.
    const float h = 0.5f * 90 * kDegToRad;
    mesh.bones[1].rotation = Quat{0, 0, std::sin(h), std::cos(h)};
    return mesh;
}
}  // namespace

TEST(EmdReader, VersionsDifferInMaterialsBonesAndAttachments) {
    struct Case {
        uint16_t version;
        int textures;
        bool boneTransforms;
        bool attachments;
    };
    const Case cases[] = {{kEmdVersion300, 2, false, false},
                          {kEmdVersion303, 2, true, false},
                          {kEmdVersion305, 3, true, false},
                          {kEmdVersion306, 3, true, true}};
    const TMeshData source = VersionFixture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        TMeshData mesh;
        ASSERT_TRUE(Decode(WriteEmd(source, c.version), mesh));
        EXPECT_EQ(mesh.version, c.version);
        ASSERT_EQ(mesh.materials.size(), 1u);
        const TMeshMaterial& m = mesh.materials[0];
        EXPECT_EQ(m.textureCount, c.textures);
        EXPECT_STREQ(m.textures[0].name, "a.png");
        EXPECT_STREQ(m.textures[1].name, "b.png");
        // A slot the version does not store must be an empty string, not leftover text.
        EXPECT_STREQ(m.textures[2].name, c.textures == 3 ? "c.png" : "");
        EXPECT_STREQ(m.textures[0].folder, "Data\\Meshes\\");
        EXPECT_EQ(m.tileU, 1);
        EXPECT_EQ(m.tileV, 0);

        ASSERT_EQ(mesh.bones.size(), 2u);
        EXPECT_STREQ(mesh.bones[1].name, "bone1");
        EXPECT_EQ(mesh.bones[1].parent, 0);
        if (c.boneTransforms) {
            // A quarter turn about z placed one unit up: x maps to y, shifted up.
            ExpectVec(Vec3TransformCoord({1, 0, 0}, mesh.bones[1].bind), {0, 2, 0});
            ExpectMatrix(mesh.bones[1].bind * mesh.bones[1].inverseBind, Matrix());
        } else {
            // Without stored transforms the bind matrix keeps its default, even though the source
            // bone was rotated.
            ExpectMatrix(mesh.bones[1].bind, Matrix());
        }
        EXPECT_EQ(mesh.attachments.size(), c.attachments ? 1u : 0u);

        // The skipped per-weight and per-normal bytes of the oldest version
        // must not shift what follows them.
        ASSERT_EQ(mesh.objects.size(), 1u);
        const TMeshObject& o = mesh.objects[0];
        ASSERT_EQ(o.sourceVertices.size(), 4u);
        // The last of the four vertices is the one to check: a byte miscounted in any earlier
        // vertex would shift it.
        ExpectVec(o.sourceVertices[3].position, {0.5f, 1, 0});
        EXPECT_FLOAT_EQ(o.sourceVertices[3].uvSets[0][0].y, 0.1f);
        EXPECT_EQ(o.groups[0].indices.size(), 6u);
    }
}

TEST(EmdReader, AttachmentPointKeepsItsLocalPlacement) {
    TMeshData mesh;
    // WriteEmd is left at its default version, which has to be one that stores attachments; of the
    // four versions tested above only kEmdVersion306 does.
    ASSERT_TRUE(Decode(WriteEmd(FixtureSkinned(3)), mesh));
    ASSERT_EQ(mesh.attachments.size(), 1u);
    EXPECT_STREQ(mesh.attachments[0].name, "hand");
    EXPECT_EQ(mesh.attachments[0].bone, 2);
    // Moving the origin through the matrix gives its translation alone. The result is relative to
    // bone 2 and does not include that bone's own placement.
    ExpectVec(Vec3TransformCoord({0, 0, 0}, mesh.attachments[0].local), {0.25f, 0.5f, 0});
}

TEST(EmdReader, VertexKeepsFirstFourWeightsAndDefaultsTheRest) {
    TMeshData source = FixtureBox({0, 0, 0}, {1, 1, 1});
    // Six bones make 0 to 5 the valid indices, which is what turns 9 below into a missing one.
    source.bones.resize(6);
    auto& v = source.objects[0].sourceVertices;
    // The fifth weight is dropped by position, not by size: 0.15 goes while the smaller 0.1 stays.
    // The four that remain add up to 0.85 and are not scaled back to 1.
    v[0].weights = {{1, 0.1f}, {2, 0.2f}, {3, 0.3f}, {4, 0.25f}, {5, 0.15f}};
    v[1].weights = {};                       // no weights: all on bone 0
    v[2].weights = {{3, 0.6f}, {9, 0.4f}};   // bone 9 does not exist
    TMeshData mesh;
    ASSERT_TRUE(Decode(WriteEmd(source), mesh));
    const TMeshObject& o = mesh.objects[0];
    // baseIndex gives the first output vertex of a source vertex; the corners of that source
    // vertex follow it in a row.
    const TSkinnedVertex& five = o.vertices[o.baseIndex[0]];
    const uint8_t firstFour[4] = {1, 2, 3, 4};
    const float weights[4] = {0.1f, 0.2f, 0.3f, 0.25f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(five.bones[i], firstFour[i]);
        EXPECT_FLOAT_EQ(five.weights[i], weights[i]);
    }
    const TSkinnedVertex& none = o.vertices[o.baseIndex[1]];
    EXPECT_FLOAT_EQ(none.weights[0], 1.0f);
    EXPECT_EQ(none.bones[0], 0);
    EXPECT_FLOAT_EQ(none.weights[1], 0.0f);
    const TSkinnedVertex& bad = o.vertices[o.baseIndex[2]];
    EXPECT_EQ(bad.bones[0], 3);
    // Only the bone index is replaced. The weight of 0.4 stays, so that share of the vertex now
    // follows bone 0.
    EXPECT_EQ(bad.bones[1], 0);
    EXPECT_FLOAT_EQ(bad.weights[1], 0.4f);
    EXPECT_EQ(five.colour, 0xFFFFFFFFu);
}

TEST(EmdReader, CornersWithEqualAttributesShareOneVertex) {
    TMeshData source;
    source.materials.resize(1);
    TMeshObject o;
    // Vertex 0 has two normals and two texture-coordinate sets of two pairs.
    for (int i = 0; i < 3; ++i) o.sourceVertices.push_back(FixtureVertex({float(i), 0, 0}));
    o.sourceVertices[0].normals = {{0, 1, 0}, {1, 0, 0}};
    // The outer list is the texture-coordinate set, the inner one the pairs within it.
    o.sourceVertices[0].uvSets = {{{0.1f, 0.2f}, {0.3f, 0.4f}}, {{0.5f, 0.6f}, {0.7f, 0.8f}}};
    TFaceGroup g = FixtureGroup(0, {0, 1, 2, 0, 2, 1, 0, 1, 2});
    // Triangle 1 repeats vertex 0's first corner; triangle 2 names its second normal.
    g.normalIndices = {0, 0, 0, 0, 0, 0, 1, 0, 0};
    g.uvIndices = {{0, 0, 0, 0, 0, 0, 1, 0, 0}, {1, 0, 0, 1, 0, 0, 1, 0, 0}};
    o.groups.push_back(g);
    o.groups.push_back(FixtureGroup(0, {2, 1, 0}));  // a second group reuses the same corners
    source.objects.push_back(o);

    TMeshData mesh;
    ASSERT_TRUE(Decode(WriteEmd(source), mesh));
    const TMeshObject& r = mesh.objects[0];
    // Vertex 0: (n0, uv0 0, uv1 1), (n1, uv0 1, uv1 1), and from group 2
    // (n0, uv0 0, uv1 -1 since the group has one list); vertices 1 and 2: one each.
    ASSERT_EQ(r.sourceVertices[0].corners.size(), 3u);
    EXPECT_EQ(r.sourceVertices[0].corners[0], (TMeshCorner{0, 0, 1}));
    EXPECT_EQ(r.sourceVertices[0].corners[1], (TMeshCorner{1, 1, 1}));
    EXPECT_EQ(r.sourceVertices[0].corners[2], (TMeshCorner{0, 0, -1}));
    // 3 + 1 + 1. Vertices 1 and 2 keep a single corner each, although the first group gives them
    // an index in its second list and the second group has no such list.
    EXPECT_EQ(r.UniqueCount(), 5);
    // A running sum of the corner counts: 0, then 0 + 3, then 3 + 1. An output index is this base
    // plus the corner's position, so the seventh corner of the first group is 0 + 1 = 1 and the
    // last of the second group is 0 + 2 = 2.
    EXPECT_EQ(r.baseIndex, (std::vector<int32_t>{0, 3, 4}));
    EXPECT_EQ(r.groups[0].indices, (std::vector<uint16_t>{0, 3, 4, 0, 4, 3, 1, 3, 4}));
    EXPECT_EQ(r.groups[1].indices, (std::vector<uint16_t>{4, 3, 2}));
    const TSkinnedVertex& second = r.vertices[1];
    EXPECT_FLOAT_EQ(second.normal[0], 1.0f);
    EXPECT_FLOAT_EQ(second.uv0[0], 0.3f);
    EXPECT_FLOAT_EQ(second.uv1[1], 0.8f);
    EXPECT_FLOAT_EQ(r.vertices[2].uv1[0], 0.0f);  // no second list: (0, 0)
}

TEST(EmdReader, ObjectNeedingMoreThan65536VerticesIsLeftOut) {
    // One source vertex with one texture coordinate per corner makes every
    // corner unique. The first object fills 16-bit indices exactly.
    auto object = [](int corners) {
        TMeshObject o;
        o.sourceVertices.push_back(FixtureVertex({0, 0, 0}));
        // Corners are told apart by their indices, not by the values behind them, so the added
        // pairs need no distinct contents.
        o.sourceVertices[0].uvSets[0].resize(corners);
        // Rounds up to whole triangles: 65536 corners need 21846 triangles, or 65538 indices. The
        // loop below lets the surplus ones repeat the last pair, which adds no further vertex.
        TFaceGroup g = FixtureGroup(0, std::vector<int32_t>(3 * ((corners + 2) / 3), 0));
        for (size_t i = 0; i < g.uvIndices[0].size(); ++i)
            g.uvIndices[0][i] = static_cast<int32_t>(std::min<size_t>(i, corners - 1));
        o.groups.push_back(g);
        return o;
    };
    TMeshData source;
    // The oversized object stands between two that fit, to show that leaving it out neither moves
    // nor harms its neighbours.
    source.objects = {object(kMaxObjectCorners), object(kMaxObjectCorners + 1), object(3)};
    TMeshData mesh;
    // One object over the limit does not fail the file. It keeps its place in the list, with no
    // vertices and no indices.
    ASSERT_TRUE(Decode(WriteEmd(source), mesh));
    EXPECT_EQ(mesh.objects[0].UniqueCount(), kMaxObjectCorners);
    EXPECT_EQ(mesh.objects[0].groups[0].indices.back(), 65535);
    EXPECT_EQ(mesh.objects[1].UniqueCount(), 0);
    EXPECT_TRUE(mesh.objects[1].groups[0].indices.empty());
    EXPECT_EQ(mesh.objects[2].UniqueCount(), 3);
}

TEST(EmdReader, BoxesSpanObjectsWithVertices) {
    TMeshData source = FixtureBox({-1, 0, 2}, {3, 2, 4});
    // An object without vertices must not count towards the mesh box. Taken as a point at the
    // origin, it would pull the lowest z from 2 down to 0.
    TMeshObject empty;
    source.objects.push_back(empty);
    TMeshData second = FixtureBox({5, -1, 2}, {6, 1, 3});
    source.objects.push_back(second.objects[0]);
    TMeshData mesh;
    ASSERT_TRUE(Decode(WriteEmd(source), mesh));
    const TMeshObject& o = mesh.objects[0];
    ExpectVec(o.boxMin, {-1, 0, 2});
    ExpectVec(o.boxMax, {3, 2, 4});
    ExpectVec(o.centre, {1, 1, 3});
    // The distance from the centre to a corner: the half extents are 2, 1 and 1, so the radius is
    // the root of 6, about 2.449.
    EXPECT_NEAR(o.radius, std::sqrt(4.0f + 1 + 1), 1e-5f);
    ExpectVec(mesh.boxMin, {-1, -1, 2});
    ExpectVec(mesh.boxMax, {6, 2, 4});
}

TEST(EmdReader, RefusesForeignAndCorruptFiles) {
    const std::vector<uint8_t> good = WriteEmd(FixtureSkinned(3));
    TMeshData mesh;
    // Works on a copy, so each case starts from the intact file. It overwrites in place and never
    // lengthens the data.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + at);
        return b;
    };
    EXPECT_FALSE(Decode(patched(0, {'e', 'm', 'x'}), mesh));
    // Bytes 4 and 5 hold the version, low byte first.
    EXPECT_FALSE(Decode(patched(4, {0x04, 0x03}), mesh));  // version 0x304
    EXPECT_FALSE(Decode({}, mesh));
    EXPECT_TRUE(mesh.objects.empty());

    // A triangle naming a vertex outside its object.
    TMeshData bad = FixtureBox({0, 0, 0}, {1, 1, 1});
    // A position index past the last vertex is fatal, unlike a bad normal or texture-coordinate
    // index, which is replaced by a neutral value.
    bad.objects[0].groups[0].positionIndices[4] = 8;
    EXPECT_FALSE(Decode(WriteEmd(bad), mesh));

    // Every truncation fails cleanly (the sanitizers watch for overruns).
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + n);
        EXPECT_FALSE(Decode(cut, mesh)) << n;
    }
}

TEST(EmdReader, HugeCountsAreRefusedWithoutAllocating) {
    // Object count, then a vertex count far beyond what the file holds.
    TMeshData source;
    TMeshObject o;
    CopyText(o.name, "o");
    source.objects.push_back(o);
    std::vector<uint8_t> bytes = WriteEmd(source);
    // The object has neither vertices nor groups and nothing follows it, so its two four-byte
    // counts are the last 8 bytes.
    const size_t vertexCountAt = bytes.size() - 8;  // vertex count, group count
    // The largest positive count, which could overflow when multiplied by an element size; a
    // negative one, which would turn huge if taken as unsigned; and a modest one that the four
    // bytes left still cannot hold.
    for (int32_t count : {0x7FFFFFFF, -1, 1000000}) {
        std::memcpy(bytes.data() + vertexCountAt, &count, 4);
        TMeshData mesh;
        EXPECT_FALSE(Decode(bytes, mesh)) << count;
    }
}

TEST(EmdReader, OutOfRangeAttributeIndicesGiveNeutralValues) {
    TMeshData source = FixtureBox({0, 0, 0}, {1, 1, 1});
    source.objects[0].groups[0].normalIndices[0] = 7;
    source.objects[0].groups[0].uvIndices[0][0] = -3;
    TMeshData mesh;
    ASSERT_TRUE(Decode(WriteEmd(source), mesh));
    const TMeshObject& o = mesh.objects[0];
    // Goes through the group's first index to reach the very corner whose attributes were spoilt.
    const TSkinnedVertex& v = o.vertices[o.groups[0].indices[0]];
    EXPECT_FLOAT_EQ(v.normal[1], 0.0f);
    EXPECT_FLOAT_EQ(v.uv0[0], 0.0f);
    // Too high (7) and negative (-3) both end up as -1, the same mark that a group without a
    // second list gets in the third place.
    EXPECT_EQ(o.sourceVertices[0].corners[0], (TMeshCorner{-1, -1, -1}));
}
