// Models imported through assimp: the public glTF samples come out with the
// file's counts, and our pose code, run on the written mesh and clips, puts
// every vertex where the file's own skin and animation (evaluated by a
// reader of our own) put it. Also the options, textures from beside a
// model, hostile texture paths and refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <cstring>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "contentio/ModelImporter.h"
#include "engine/mesh/AnimGraphFile.h"
#include "engine/mesh/EmdReader.h"
#include "engine/mesh/Skinning.h"
#include "engine/mesh/TAnimGraph.h"
#include "import/GltfReference.h"
#include "platform/ImageCodec.h"

namespace fs = std::filesystem;

namespace {
// One import seen twice: model is what ImportModel returned in memory, mesh is what DecodeEmd read
// from the file written out of it. Checks on mesh therefore cover the writer and the reader as
// well as the importer. ImportInto fills both.
struct Imported {
    TImportedModel model;
    TMeshData mesh;  // read back from the written file
};

// Imports into root/Data and reads the mesh back.
void ImportInto(const std::string& source, const fs::path& root, Imported& out, const TImportOptions& options = {}) {
    // A failed ASSERT returns from this helper alone, not from the test that called it. Callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE; without that they would go on with a half-filled
    // Imported.
    std::string error;
    ASSERT_TRUE(ImportModel(source, options, out.model, error)) << error;
    ASSERT_TRUE(WriteImportedModel(out.model, (root / "Data").string(), error)) << error;
    const std::string emd = ReadWholeFile((root / "Data" / "Meshes" / (out.model.name + ".emd")).string());
    ASSERT_TRUE(DecodeEmd(reinterpret_cast<const uint8_t*>(emd.data()), emd.size(), "import", "", out.mesh));
}

// Gives one position per source vertex, in source order, so the result can be compared index by
// index with what gltf::Evaluate returns. baseIndex leads from a source vertex to its entry in
// o.vertices, which is the one that gets skinned; at() throws on an index out of range. An empty
// palette yields the stored positions unposed.
std::vector<Vec3> Posed(const TMeshObject& o, const std::vector<Matrix>& palette) {
    std::vector<Vec3> out;
    for (size_t i = 0; i < o.sourceVertices.size(); ++i)
        out.push_back(palette.empty() ? o.sourceVertices[i].position
                                      : SkinnedPosition(o.vertices.at(size_t(o.baseIndex.at(i))), palette));
    return out;
}

// The glTF's right-handed space in ours: z mirrored.
Vec3 Ours(const gltf::Vec3d& p) { return {float(p[0]), float(p[1]), float(-p[2])}; }

// Each sample runs through every TEST_P of this fixture with a temporary folder of its own. A skip
// in SetUp keeps the test body from running, but GoogleTest still calls TearDown, so CloseLog then
// runs with no OpenLog before it.
class GltfSamples : public ::testing::TestWithParam<const char*> {
protected:
    TempDir dir;
    fs::path samples = SharedTestData("gltf");
    void SetUp() override {
        if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
        g_Log.OpenLog(dir.File("Log.txt").c_str());
    }
    void TearDown() override { g_Log.CloseLog(); }
};
}  // namespace

// Sets the mesh read back from disk against the reference reader's view of the same file: first
// the counts, then properties that need no reference, namely weight sums and winding.
TEST_P(GltfSamples, CountsWeightsAndWindingMatchTheFile) {
    const std::string file = (samples / GetParam()).string();
    gltf::Model ref;
    std::string error;
    ASSERT_TRUE(gltf::Load(file, ref, error)) << error;
    Imported im;
    ASSERT_NO_FATAL_FAILURE(ImportInto(file, dir.Path(), im));
    const TMeshData& mesh = im.mesh;

    // Objects are paired with primitives by index, so the importer must keep the file's order as
    // well as the count. This is an ASSERT because the loop below indexes mesh.objects with the
    // reference's range.
    ASSERT_EQ(mesh.objects.size(), ref.primitives.size());
    for (size_t i = 0; i < ref.primitives.size(); ++i) {
        const TMeshObject& o = mesh.objects[i];
        const gltf::Primitive& p = ref.primitives[i];
        EXPECT_EQ(o.sourceVertices.size(), p.positions.size()) << i;
        ASSERT_EQ(o.groups.size(), 1u);
        EXPECT_EQ(size_t(o.groups[0].triangleCount), p.indices.size() / 3) << i;
        // Influences a vertex keeps: as many as the file gives it a weight.
        for (size_t v = 0; v < p.weights.size(); ++v) {
            // Unused weight slots are stored as zeros and are no influence: weights of 0.75, 0.25,
            // 0, 0 count as 2, and the source vertex must then hold exactly two.
            int nonZero = 0;
            for (double w : p.weights[v]) nonZero += w > 0;
            EXPECT_EQ(o.sourceVertices[v].weights.size(), size_t(nonZero)) << v;
        }
    }
    // A joint counts once for every skin that lists it. The sum is used only if the file has
    // skins; otherwise the expected bone count below comes from the primitives.
    size_t joints = 0;
    for (const gltf::Skin& s : ref.skins) joints += s.joints.size();
    // Without a skin, each animated mesh's node becomes a bone.
    const size_t bones = ref.skins.empty() ? ref.primitives.size() : joints;
    EXPECT_EQ(mesh.bones.size(), bones);
    EXPECT_EQ(im.model.clips.size(), ref.animations.size());

    for (const TMeshObject& o : mesh.objects) {
        int agree = 0, triangles = 0;
        for (const TSkinnedVertex& v : o.vertices) {
            float sum = 0;
            for (float w : v.weights) sum += w;
            EXPECT_NEAR(sum, 1.0f, 1e-5f);
        }
        // Front faces turn clockwise seen from outside in our left-handed
        // space: (b - a) x (c - a) points along the vertex normals.
        const std::vector<uint16_t>& idx = o.groups[0].indices;
        // Three indices make a triangle, and t + 2 < size keeps the last reads inside the list
        // even if its length is no multiple of three.
        for (size_t t = 0; t + 2 < idx.size(); t += 3) {
            const TSkinnedVertex &a = o.vertices[idx[t]], &b = o.vertices[idx[t + 1]], &c = o.vertices[idx[t + 2]];
            const Vec3 pa{a.position[0], a.position[1], a.position[2]};
            const Vec3 face = Vec3Cross(Vec3{b.position[0], b.position[1], b.position[2]} - pa,
                                        Vec3{c.position[0], c.position[1], c.position[2]} - pa);
            // The three normals are added without normalising, since only the sign of the dot
            // product with the face vector matters. A triangle without area gives a zero cross
            // product, so it counts as not agreeing.
            const Vec3 n{a.normal[0] + b.normal[0] + c.normal[0], a.normal[1] + b.normal[1] + c.normal[1],
                         a.normal[2] + b.normal[2] + c.normal[2]};
            agree += Vec3Dot(face, n) > 0;
            ++triangles;
        }
        // The share is integer arithmetic and the comparison is strict: with 12 triangles, 12 * 95
        // / 100 is 11, so all 12 must agree. An object without triangles fails too, as 0 is not
        // greater than 0.
        EXPECT_GT(agree, triangles * 95 / 100) << o.name;
    }
}

// Runs the chain from written files to posed vertices: the graph loads its clips, takes the bind
// matrices from the mesh, computes a pose at chosen times, and the skinned vertices are measured
// against gltf::Evaluate at the same times.
TEST_P(GltfSamples, PosesFromTheWrittenFilesMatchTheFilesOwnSkinAndAnimation) {
    const std::string file = (samples / GetParam()).string();
    gltf::Model ref;
    std::string error;
    ASSERT_TRUE(gltf::Load(file, ref, error)) << error;
    Imported im;
    ASSERT_NO_FATAL_FAILURE(ImportInto(file, dir.Path(), im));
    // Without this check a file with no animation would pass, because the loop over the clips
    // would have nothing to compare.
    ASSERT_FALSE(ref.animations.empty());

    // The graph as a model loads it: clips from \Data\Anims\ below the
    // working folder, bind matrices from the mesh.
    ScopedCwd cwd(dir.Path());
    TAnimGraph graph;
    ASSERT_TRUE(graph.LoadGraph(("Data/Meshes/" + im.model.name + ".eap").c_str()));
    ASSERT_EQ(graph.sequences.size(), ref.animations.size());
    ASSERT_EQ(graph.bones.size(), im.mesh.bones.size());
    // Bind matrices are copied by index, so bone b of the graph must be bone b of the mesh. The
    // size check above keeps the index in range. The copy has to come before ComputePose, whose
    // results are used for skinning below.
    for (size_t b = 0; b < graph.bones.size(); ++b) {
        graph.bones[b].bind = im.mesh.bones[b].bind;
        graph.bones[b].inverseBind = im.mesh.bones[b].inverseBind;
    }
    // The diagonal of the bounding box. The tolerances below are fractions of it, so they mean the
    // same for a small model and a large one. A size of zero would make every limit zero, and no
    // error could be below it.
    float size = Vec3Length(im.mesh.boxMax - im.mesh.boxMin);
    ASSERT_GT(size, 0);

    for (size_t a = 0; a < ref.animations.size(); ++a) {
        // The node is looked up by name rather than taken as index a, and the check on its clip
        // then shows that the name leads to the clip in the same position as the file's animation.
        const int node = graph.FindNodeIndex(graph.nodes.at(a).name);
        ASSERT_EQ(graph.nodes[node].clip, int(a));
        // Clip times are whole milliseconds while the reference counts in seconds, hence the
        // factor 1000 and the tolerance of one millisecond for rounding.
        const int32_t length = graph.sequences[a].length;
        EXPECT_NEAR(length, ref.animations[a].duration * 1000, 1.0) << a;
        // At the clip's own keys the pose is the file's; between them our
        // keys, a frame apart, blend where the file's curve may bend.
        float moved = 0, atKeys = 0, between = 0;
        // Holds the pose at time 0, one list of positions per primitive. The moment at 0 must stay
        // first in the table below, because the later ones index into this list to measure
        // movement.
        std::vector<std::vector<Vec3>> first;
        // Used to round the middle of the clip down to a whole frame. With a length of 2000 and a
        // frame of 33, 2000 / 2 / 33 is 30, and 30 * 33 gives 990, which is a key; 1000 would fall
        // between two. The division needs a frame duration other than zero.
        const int32_t frame = graph.sequences[a].frameDuration;
        struct Moment {
            int32_t t;
            bool key;
        } moments[] = {{0, true},   {length / 4, false}, {length / 2 / frame * frame, true}, {length / 2 + 7, false},
                       {length * 3 / 4 + 11, false}, {length, true}};
        for (const Moment& m : moments) {
            graph.currentNode = node;
            graph.currentTime = m.t;
            // The time is set directly instead of being played up to, so any blend still running
            // is ended here; otherwise the pose could be a mixture and not this clip alone.
            graph.blendRemaining = 0;
            graph.ComputePose();
            std::vector<Matrix> palette;
            for (const TAnimBone& b : graph.bones) palette.push_back(b.final);
            for (size_t i = 0; i < ref.primitives.size(); ++i) {
                const std::vector<gltf::Vec3d> want = gltf::Evaluate(ref, ref.primitives[i], int(a), m.t / 1000.0);
                const std::vector<Vec3> got = Posed(im.mesh.objects[i], palette);
                ASSERT_EQ(want.size(), got.size());
                // Picks the tally this moment counts towards. Both keep the largest distance over
                // all vertices, primitives and moments of the clip, so a single misplaced vertex
                // is enough to fail the limits below.
                float& worst = m.key ? atKeys : between;
                for (size_t v = 0; v < got.size(); ++v) worst = std::max(worst, Vec3Length(got[v] - Ours(want[v])));
                if (m.t == 0) first.push_back(got);
                for (size_t v = 0; v < got.size(); ++v) moved = std::max(moved, Vec3Length(got[v] - first[i][v]));
            }
        }
        // Guards the two comparisons that follow: if neither side moved, they would agree without
        // showing that the animation was applied. Some vertex has to travel more than a twentieth
        // of the model's size from its place at time 0.
        EXPECT_GT(moved, size * 0.05f) << "clip " << a;
        EXPECT_LT(atKeys, size * 1e-4f) << "clip " << a << " of a model " << size << " across";
        // Allows fifty times the error permitted at the keys, since a straight blend between two
        // keys may cut the corner of a curve.
        EXPECT_LT(between, size * 5e-3f) << "clip " << a << " of a model " << size << " across";
    }
}

// The graph written beside the mesh has one looping node per clip, in clip order, and starts at
// the first. The clip lengths are compared with the model in memory, which shows that they
// survived the writing and the loading.
TEST_P(GltfSamples, TheStarterGraphPlaysEveryClipOnItsCommand) {
    const std::string file = (samples / GetParam()).string();
    Imported im;
    ASSERT_NO_FATAL_FAILURE(ImportInto(file, dir.Path(), im));
    ScopedCwd cwd(dir.Path());
    TAnimGraph graph;
    ASSERT_TRUE(graph.LoadGraph(("Data/Meshes/" + im.model.name + ".eap").c_str()));
    ASSERT_EQ(graph.nodes.size(), im.model.clips.size());
    EXPECT_EQ(graph.startNode, 0);
    for (size_t i = 0; i < graph.nodes.size(); ++i) {
        EXPECT_TRUE(graph.nodes[i].looped);
        EXPECT_EQ(graph.nodes[i].clip, int(i));
        EXPECT_EQ(graph.sequences[i].length, im.model.clips[i].clip.length);
    }
    // From any node, the command named after a clip switches to its node.
    for (size_t from = 0; from < graph.nodes.size(); ++from)
        for (size_t to = 0; to < graph.nodes.size(); ++to) {
            // Every ordered pair of different nodes is tried, with currentNode set by hand so that
            // no pair depends on the one before. Three clips would give six pairs; a file with a
            // single clip gives none.
            if (from == to) continue;
            graph.currentNode = int(from);
            // The switch has to show in currentNode as soon as SendCommand returns, with no update
            // in between.
            EXPECT_TRUE(graph.SendCommand(graph.nodes[to].name));
            EXPECT_EQ(graph.currentNode, int(to));
        }
}

// The last argument names each instance by the file's stem, such as RiggedSimple. GoogleTest
// accepts only letters, digits and underscores in such names, so the dot of the extension has to
// go.
INSTANTIATE_TEST_SUITE_P(Samples, GltfSamples,
                         ::testing::Values("RiggedSimple.gltf", "BoxAnimated.gltf", "RiggedFigure.gltf"),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

namespace {
// These tests write their own small models into the temporary folder or use ones kept in the
// source tree. They need no shared samples, apart from the last part of the refusals test.
class ModelImportOptions : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { g_Log.OpenLog(dir.File("Log.txt").c_str()); }
    void TearDown() override { g_Log.CloseLog(); }

    // A quad in the z = 0 plane facing +z, two units wide, with texture
    // coordinates, in an OBJ file with its material file.
    std::string WriteObj(const std::string& texture) {
        // The texture name goes into the material file as given. The picture itself is not created
        // here, so a test that expects it to be found must write it beside the model.
        WriteWholeFile(dir.File("quad.mtl"), "newmtl paint\nKd 1 1 1\nmap_Kd " + texture + "\n");
        // As written, the corners have y = 0, x from -1 to 1 and z from 0 to 2, and the normal is
        // +y. The expected boxes and texture coordinates in the tests below are derived from these
        // numbers. The face lists its corners as 1, 4, 3, 2 so that its winding agrees with that
        // normal.
        WriteWholeFile(dir.File("quad.obj"),
                       "mtllib quad.mtl\n"
                       "v -1 0 0\nv 1 0 0\nv 1 0 2\nv -1 0 2\n"
                       "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                       "vn 0 1 0\n"
                       "usemtl paint\n"
                       "f 1/1/1 4/4/1 3/3/1 2/2/1\n");
        return dir.File("quad.obj");
    }
};
}  // namespace

TEST_F(ModelImportOptions, ObjTexturesAreCopiedUnderTheNameTheMaterialUses) {
    ASSERT_TRUE(WritePngFile(dir.File("paint.png"), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}, 2, 2));
    Imported im;
    ASSERT_NO_FATAL_FAILURE(ImportInto(WriteObj("paint.png"), dir.Path() / "out", im));
    ASSERT_EQ(im.mesh.materials.size(), 1u);
    EXPECT_STREQ(im.mesh.materials[0].textures[0].name, "paint.png");
    // Compares whole files, so the picture must be copied byte for byte; one that was decoded and
    // encoded again could look the same and still fail.
    EXPECT_EQ(ReadWholeFile(dir.File("out/Data/Textures/paint.png")), ReadWholeFile(dir.File("paint.png")));
    EXPECT_TRUE(im.mesh.bones.empty());
    // Texture rows run top first: the file's v = 0 (the picture's bottom) is our v = 1.
    const TMeshObject& o = im.mesh.objects.at(0);
    // The file's corner (1, 0, 2) with vt 1 1 arrives at (1, 0, -2) with uv (1, 0). Since z is
    // either 0 or -2 after mirroring, the test against -1 tells the two edges apart.
    for (const TSourceVertex& v : o.sourceVertices) {
        const Vec2 uv = v.uvSets.at(0).at(0);
        EXPECT_FLOAT_EQ(uv.x, v.position.x > 0 ? 1.0f : 0.0f);
        // The file's z grows with v; mirrored, ours shrinks as v grows.
        EXPECT_FLOAT_EQ(uv.y, v.position.z < -1 ? 0.0f : 1.0f);
    }
    // The OBJ holds one face of four corners, which the importer splits in two.
    EXPECT_EQ(im.model.triangles, 2u);
}

TEST_F(ModelImportOptions, ScaleAndUpAxisConvertTheModel) {
    ASSERT_TRUE(WritePngFile(dir.File("paint.png"), {0xFFFF0000}, 1, 1));
    const std::string obj = WriteObj("paint.png");
    // Each row gives the options and the box they must produce. Mirroring z turns the range 0 to 2
    // into -2 to 0, so the far edge becomes the minimum; a scale of 2 makes it -4. With 'z' as up
    // axis the same range becomes the height, 0 to 2, and the flat side ends up at z = 0.
    struct Case {
        float scale;
        char up;
        Vec3 min, max;
    } cases[] = {
        {1, 0, {-1, 0, -2}, {1, 0, 0}},  // y up as it stands, z mirrored
        {2, 0, {-2, 0, -4}, {2, 0, 0}},
        {1, 'z', {-1, 0, 0}, {1, 2, 0}},  // the file's z becomes our y
    };
    for (const Case& c : cases) {
        TImportOptions options;
        options.scale = c.scale;
        options.up = c.up;
        TImportedModel m;
        std::string error;
        ASSERT_TRUE(ImportModel(obj, options, m, error)) << error;
        EXPECT_NEAR(m.mesh.boxMin.x, c.min.x, 1e-5f);
        EXPECT_NEAR(m.mesh.boxMin.y, c.min.y, 1e-5f);
        EXPECT_NEAR(m.mesh.boxMin.z, c.min.z, 1e-5f);
        EXPECT_NEAR(m.mesh.boxMax.x, c.max.x, 1e-5f);
        EXPECT_NEAR(m.mesh.boxMax.y, c.max.y, 1e-5f);
        EXPECT_NEAR(m.mesh.boxMax.z, c.max.z, 1e-5f);
    }
}

TEST_F(ModelImportOptions, TexturePathsReachNothingOutsideTheModelsFolder) {
    // A secret beside the model's folder, and a model folder of its own.
    fs::create_directories(dir.Path() / "model");
    ASSERT_TRUE(WritePngFile(dir.File("secret.png"), {0xFF123456}, 1, 1));
    // The references marked false lead out of the model folder, one of them by way of a subfolder.
    // Of the Windows path only the last part can match here, so it has to be found as paint.png
    // inside the model's folder.
    struct Case {
        const char* reference;
        bool found;
    } cases[] = {{"../secret.png", false}, {"/etc/passwd", false}, {"sub/../../secret.png", false},
                 {"C:\\Users\\someone\\paint.png", true}, {"textures/paint.png", true}};
    ASSERT_TRUE(WritePngFile(dir.File("model/paint.png"), {0xFF00FF00}, 1, 1));
    fs::create_directories(dir.Path() / "model" / "textures");
    ASSERT_TRUE(WritePngFile(dir.File("model/textures/paint.png"), {0xFF0000FF}, 1, 1));
    for (const Case& c : cases) {
        // Material and model are written over in each round, so only the reference differs between
        // the cases.
        WriteWholeFile(dir.File("model/quad.mtl"), std::string("newmtl paint\nmap_Kd ") + c.reference + "\n");
        WriteWholeFile(dir.File("model/quad.obj"),
                       "mtllib quad.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl paint\nf 1/1 2/1 3/1\n");
        TImportedModel m;
        std::string error;
        ASSERT_TRUE(ImportModel(dir.File("model/quad.obj"), {}, m, error)) << error;
        ASSERT_EQ(m.textures.size(), 1u) << c.reference;
        const TImportedTexture& t = m.textures[0];
        // filename() drops any folders, so the two are equal only for a bare name: "a/b.png" would
        // give "b.png" and fail. The name is later joined to the output's texture folder and must
        // not lead elsewhere.
        EXPECT_EQ(fs::path(t.file).filename().string(), t.file) << c.reference;
        if (c.found) {
            EXPECT_EQ(t.file, "paint.png") << c.reference;
            EXPECT_FALSE(t.bytes.empty());
        } else {
            // The material's own colour stands in, and the loss is said.
            EXPECT_NE(t.origin.find("colour"), std::string::npos) << c.reference;
            EXPECT_FALSE(m.warnings.empty());
        }
        std::string written;
        // Reads back whatever each texture gives as its origin. The text "root:" opens the
        // superuser's entry in a passwd file, so finding it would mean that an origin points at
        // that file.
        for (const TImportedTexture& x : m.textures) written += ReadWholeFile(x.origin);
        EXPECT_EQ(written.find("root:"), std::string::npos);
    }
}

TEST_F(ModelImportOptions, RefusalsSayWhyInOneLine) {
    WriteWholeFile(dir.File("notes.txt"), "not a model at all\n");
    WriteWholeFile(dir.File("empty.obj"), "# nothing\n");
    const fs::path samples = SharedTestData("gltf");
    // The third member is a piece of text the reason must contain. An empty one is found in any
    // string, so for empty.obj only the checks for a single, non-empty line count. The last row
    // has an unreadable file and a bad output name at once, and the name is what must be reported.
    struct Case {
        std::string file;
        TImportOptions options;
        const char* says;
    } cases[] = {
        {dir.File("missing.gltf"), {}, "cannot be read"},
        {dir.File("notes.txt"), {}, "not a readable model"},
        {dir.File("empty.obj"), {}, ""},
        {dir.File("notes.txt"), {"../escape"}, "name"},
    };
    for (const Case& c : cases) {
        TImportedModel m;
        std::string error;
        EXPECT_FALSE(ImportModel(c.file, c.options, m, error)) << c.file;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(error.empty());
    }
    // The skip stands after the table, so those refusals are checked even without the samples. A
    // failure already recorded above still fails the test.
    if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
    // The figure's 19 bones do not fit a palette of 10: refused, not drawn wrong.
    TImportOptions few;
    few.maxBones = 10;
    TImportedModel m;
    std::string error;
    EXPECT_FALSE(ImportModel((samples / "RiggedFigure.gltf").string(), few, m, error));
    EXPECT_NE(error.find("19 bones"), std::string::npos) << error;
}

namespace {
// Packs three bytes into 24 bits and writes them as four digits of six bits, highest first: "Man"
// is 0x4D616E, which splits into 19, 22, 5, 46 and gives "TWFu".
std::string Base64(const std::string& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t matter where char is signed: a byte of 0xFF would otherwise widen
        // to 0xFFFFFFFF and overwrite the bits of its neighbours.
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out += digits[(v >> (6 * k)) & 63];
    }
    // One or two bytes are left over. The missing ones count as zero bits and '=' fills the group
    // up to four characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Appends the floats' bytes as they lie in memory. glTF buffers are little-endian, so the result
// suits a host that stores floats that way.
std::string Floats(std::initializer_list<float> values) {
    std::string out;
    for (float f : values) out.append(reinterpret_cast<const char*>(&f), sizeof f);
    return out;
}
}  // namespace

// A triangle whose picture travels inside the file, tinted, with a morph
// target: the picture comes out as a PNG under the name its material uses,
// and what could not come along is said.
TEST_F(ModelImportOptions, EmbeddedPicturesAreWrittenAsPngAndDroppedFeaturesAreSaid) {
    const std::vector<uint32_t> picture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF};
    ASSERT_TRUE(WritePngFile(dir.File("picture.png"), picture, 2, 2));
    // Three blocks follow one another: nine floats of positions (36 bytes at 0), six of texture
    // coordinates (24 at 36) and nine of morph offsets (36 at 60). The bufferViews and the
    // byteLength of 96 in the JSON repeat these numbers and must change together with them.
    const std::string buffer = Floats({0, 0, 0, 1, 0, 0, 0, 1, 0}) + Floats({0, 0, 1, 0, 0, 1}) +
                               Floats({0, 0, 0.5f, 0, 0, 0.5f, 0, 0, 0.5f});
    // The primitive has no indices, so its three vertices make the one triangle. Its targets entry
    // and the base colour factor of 0.5 for green are what the two expected warnings are about.
    const std::string gltf = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"mesh": 0, "name": "Leaf"}],
      "meshes": [{"name": "Leaf", "primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1},
        "targets": [{"POSITION": 2}], "material": 0}]}],
      "materials": [{"name": "bark", "pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 1, 1],
        "baseColorTexture": {"index": 0}}}],
      "textures": [{"source": 0}],
      "images": [{"uri": "data:image/png;base64,)" +
                             Base64(ReadWholeFile(dir.File("picture.png"))) + R"("}],
      "buffers": [{"byteLength": 96, "uri": "data:application/octet-stream;base64,)" + Base64(buffer) + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 24},
                      {"buffer": 0, "byteOffset": 60, "byteLength": 36}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0], "max": [1, 1, 0]},
        {"bufferView": 1, "componentType": 5126, "count": 3, "type": "VEC2"},
        {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0, 0, 0.5], "max": [0, 0, 0.5]}]})";
    WriteWholeFile(dir.File("leaf.gltf"), gltf);
    Imported im;
    ASSERT_NO_FATAL_FAILURE(ImportInto(dir.File("leaf.gltf"), dir.Path() / "out", im));
    ASSERT_EQ(im.model.textures.size(), 1u);
    const std::string name = im.mesh.materials.at(0).textures[0].name;
    EXPECT_EQ(name, im.model.textures[0].file);
    EXPECT_EQ(fs::path(name).extension(), ".png");
    const std::string written = ReadWholeFile(dir.File("out/Data/Textures/" + name));
    TImageData image;
    ASSERT_TRUE(DecodeImage(written.data(), written.size(), image));
    ASSERT_EQ(image.info.width, 2u);
    ASSERT_EQ(image.info.height, 2u);
    // Four bytes per pixel in the order blue, green, red, alpha, with rows following one another
    // directly. 0x80FFFFFF is thus stored as FF FF FF 80. The pixels must equal the picture as it
    // was before the tint: with the factor applied, the pure green one would come out darker.
    const std::vector<uint8_t>& bgra = image.surfaces.at(0).at(0);
    for (size_t i = 0; i < picture.size(); ++i) {
        const uint32_t p = uint32_t(bgra[i * 4 + 3]) << 24 | uint32_t(bgra[i * 4 + 2]) << 16 |
                           uint32_t(bgra[i * 4 + 1]) << 8 | bgra[i * 4];
        EXPECT_EQ(p, picture[i]) << i;
    }
    auto said = [&](const char* what) {
        for (const std::string& w : im.model.warnings)
            if (w.find(what) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(said("morph targets dropped"));
    EXPECT_TRUE(said("colour factor on its texture dropped"));
    const std::string summary = ImportSummary(im.model);
    EXPECT_NE(summary.find("warning: mesh Leaf: morph targets dropped"), std::string::npos) << summary;
    // The text stops inside the parenthesis because the summary's line may go on after the
    // triangle count.
    EXPECT_NE(summary.find("meshes: 1 (3 vertices, 1 triangles"), std::string::npos) << summary;
}

// A two-bone strip whose tip bends a quarter turn about z in its one clip,
// with a locator half a unit along the tip bone: the locator rides its bone.
TEST_F(ModelImportOptions, LocatorsFollowTheirBone) {
    Imported im;
    ASSERT_NO_FATAL_FAILURE(
        ImportInto(VELMOR_SOURCE_DIR "/fuzz/corpus/import/skinned.gltf", dir.Path(), im));
    ASSERT_EQ(im.mesh.attachments.size(), 1u);
    const TMeshAttachment& marker = im.mesh.attachments[0];
    EXPECT_STREQ(marker.name, "marker");
    // An ASSERT, because the checks and the pose below use bone 1 directly.
    ASSERT_EQ(marker.bone, 1);
    EXPECT_STREQ(im.mesh.bones[1].name, "tip");
    EXPECT_EQ(im.mesh.bones[1].parent, 0);
    ScopedCwd cwd(dir.Path());
    TAnimGraph graph;
    ASSERT_TRUE(graph.LoadGraph("Data/Meshes/skinned.eap"));
    for (size_t b = 0; b < graph.bones.size(); ++b) {
        graph.bones[b].bind = im.mesh.bones[b].bind;
        graph.bones[b].inverseBind = im.mesh.bones[b].inverseBind;
    }
    // Both places fit a tip bone that turns about (0, 1, 0): the offset (0.5, 0, 0) gives (0.5, 1,
    // 0) at the start, and a quarter turn about z makes it (0, 0.5, 0), hence (0, 1.5, 0) at 1000
    // ms.
    struct Case {
        int32_t t;
        Vec3 at;
    } cases[] = {{0, {0.5f, 1, 0}}, {1000, {0, 1.5f, 0}}};
    for (const Case& c : cases) {
        graph.currentNode = 0;
        graph.currentTime = c.t;
        graph.ComputePose();
        // Vectors are rows here, so local applies first and the translation sits in row 3. The
        // final matrix is the same one that skins vertices from their bind pose, so local has to
        // place the marker in model space at the bind pose.
        const Matrix m = marker.local * graph.bones[1].final;
        EXPECT_NEAR(m.m[3][0], c.at.x, 1e-4f) << c.t;
        EXPECT_NEAR(m.m[3][1], c.at.y, 1e-4f) << c.t;
        EXPECT_NEAR(m.m[3][2], c.at.z, 1e-4f) << c.t;
    }
}

namespace {
// Shifts six bits in per digit and takes a byte out whenever eight are waiting. For "TW" the
// digits 19 and 22 make 1238 in twelve bits; shifted right by four that is 77, the letter M. Bits
// already used stay in acc, but the conversion to char drops them, and a rest of fewer than eight
// bits is ignored.
std::string Unbase64(const std::string& text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char ch : text) {
        const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const char* at = std::strchr(digits, ch);
        // Padding and line breaks are not in the alphabet and are passed over. The test of ch is
        // needed because strchr finds the terminating zero when asked for one, which would count
        // as digit 64.
        if (!at || !ch) continue;
        acc = acc << 6 | uint32_t(at - digits);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char(acc >> bits);
        }
    }
    return out;
}
}  // namespace

// A model's buffers are read from its folder and below, like its textures:
// a buffer named outside it, or a device, is not read and the model is refused.
TEST_F(ModelImportOptions, ModelsReadNoFilesOutsideTheirFolder) {
    const std::string source = ReadWholeFile(VELMOR_SOURCE_DIR "/fuzz/corpus/import/skinned.gltf");
    const std::string marker = "data:application/octet-stream;base64,";
    // The span from the start of the data URI up to, but not including, its closing quote. It is
    // cut out to decode the buffer and replaced by a file name in each case below.
    const size_t from = source.find(marker), to = source.find('"', from);
    ASSERT_NE(from, std::string::npos);
    const std::string bytes = Unbase64(source.substr(from + marker.size(), to - from - marker.size()));
    fs::create_directories(dir.Path() / "model" / "bin");
    WriteWholeFile(dir.File("secret.bin"), bytes);
    // The same bytes lie inside and outside the folder, so a refused case differs from an accepted
    // one only in where the buffer is, not in what it holds.
    WriteWholeFile(dir.File("model/bin/buffer.bin"), bytes);
    struct Case {
        const char* uri;
        bool imports;
    };
    // A vector and not an array, because the link case is added only if the system lets the link
    // be made.
    std::vector<Case> cases = {
        {"bin/buffer.bin", true}, {"../secret.bin", false}, {"bin/../../secret.bin", false}, {"/dev/zero", false}};
    // A link out of the folder counts as out of it.
    if (symlink(dir.File("secret.bin").c_str(), dir.File("model/bin/link.bin").c_str()) == 0)
        cases.push_back({"bin/link.bin", false});
    for (const Case& c : cases) {
        std::string text = source;
        // Works on a new copy of source each time, as from and to are positions in the unchanged
        // text.
        text.replace(from, to - from, c.uri);
        WriteWholeFile(dir.File("model/leaf.gltf"), text);
        TImportedModel m;
        std::string error;
        EXPECT_EQ(ImportModel(dir.File("model/leaf.gltf"), {}, m, error), c.imports) << c.uri << ": " << error;
        if (!c.imports) {
            EXPECT_EQ(error.find('\n'), std::string::npos);
        }
    }
}

// A Collada skin giving one vertex five bones: it keeps the four strongest,
// renormalised, and the summary says so.
TEST_F(ModelImportOptions, AVertexKeepsItsFourStrongestWeightsRenormalised) {
    Imported im;
    ASSERT_NO_FATAL_FAILURE(ImportInto(VELMOR_SOURCE_DIR "/fuzz/corpus/import/five_weights.dae", dir.Path(), im));
    ASSERT_EQ(im.mesh.bones.size(), 5u);
    // The first source vertex is the one with five bones in the file; the names and weights below
    // are listed from the strongest down, the order in which the importer must store them.
    const TSourceVertex& v = im.mesh.objects.at(0).sourceVertices.at(0);
    ASSERT_EQ(v.weights.size(), 4u);
    const char* names[] = {"b4", "b3", "b2", "b1"};
    const float weights[] = {0.4f, 0.3f, 0.15f, 0.1f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(im.mesh.bones.at(size_t(v.weights[i].bone)).name, names[i]);
        // The four kept weights add up to 0.95, so each is divided by that to make the sum 1
        // again: 0.4 becomes about 0.421.
        EXPECT_NEAR(v.weights[i].weight, weights[i] / 0.95f, 1e-5f);
    }
    EXPECT_NE(ImportSummary(im.model).find("1 vertices had more than four bone weights"), std::string::npos);
}
