#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "fixtures/ModelFixtures.h"
#include "common/TestUtil.h"
#include "contentio/ModelWriters.h"
#include "engine/mesh/EsaReader.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TMesh.h"
#include "engine/mesh/TMeshManager.h"
#include "engine/mesh/Skinning.h"
#include "platform/MessageBox.h"

namespace {
void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TMesh LoadedMesh(const TMeshData& source, const char* path = "Data\\Meshes\\m.emd") {
    const std::vector<uint8_t> bytes = WriteEmd(source);
    TMesh mesh;
    EXPECT_TRUE(mesh.Load(path, &bytes));
    return mesh;
}

// Records the message boxes shown while it lives.
struct MessageBoxSpy {
    std::vector<std::string> texts, captions;
    std::vector<MessageBoxIcon> icons;
    MessageBoxHandler previous;
    MessageBoxSpy() {
        previous = SetMessageBoxHandler([this](const char* t, const char* c, MessageBoxIcon i) {
            texts.push_back(t);
            captions.push_back(c);
            icons.push_back(i);
        });
    }
    ~MessageBoxSpy() { SetMessageBoxHandler(previous); }
};
}  // namespace

TEST(Mesh, FitHeightScalesTheBoxToTheHeight) {
    TMesh tall = LoadedMesh(FixtureBox({0, -1, 0}, {1, 1, 1}));
    tall.FitHeight(10);
    ExpectVec(tall.Scale(), {5, 5, 5});
    // The box's top is 5 units above the position once scaled.
    ExpectVec(Vec3TransformCoord({0.5f, 1, 0.5f}, tall.World()), {0, 5, 0});

    TMesh flat = LoadedMesh(FixtureBox({0, 2, 0}, {4, 2, 4}));
    flat.FitHeight(10);
    EXPECT_FLOAT_EQ(flat.Scale().x, 10 * TMesh::kFlatModelScale);
}

TEST(Mesh, DrawsCentredOnItsBoxWhateverTheFileOrigin) {
    // The file's origin is far from the geometry; the mesh still sits with
    // its box centre on the position, after scale and rotation.
    TMesh mesh = LoadedMesh(FixtureBox({100, 50, -20}, {102, 54, -18}));
    mesh.SetScale(2, 3, 0);  // a zero scale counts as 1
    mesh.SetRotation(30, 45, 60);
    mesh.SetPosition(1, 2, 3);
    ExpectVec(Vec3TransformCoord({101, 52, -19}, mesh.World()), {1, 2, 3});
    mesh.SetRotation(0, 0, 0);
    ExpectVec(Vec3TransformCoord({102, 54, -18}, mesh.World()), {1 + 2, 2 + 6, 3 + 1});
}

TEST(Mesh, RotationOrderPicksTheAxisSequence) {
    TMesh mesh = LoadedMesh(FixtureBox({-1, -1, -1}, {1, 1, 1}));
    mesh.SetRotation(90, 90, 0);
    // Row vectors, left first: X then Y takes +y to +x; Y then X takes it to -z.
    const struct {
        int order;
        Vec3 up;
    } cases[] = {{0, {1, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 0, -1}}, {3, {0, 0, -1}}, {4, {1, 0, 0}}, {5, {0, 0, -1}}};
    for (const auto& c : cases) {
        mesh.SetRotationOrder(c.order);
        SCOPED_TRACE(c.order);
        ExpectVec(Vec3TransformCoord({0, 1, 0}, mesh.World()), c.up);
    }
    Matrix half = MatrixRotationY(0.5f);
    mesh.SetRotationMatrix(half);
    ExpectVec(Vec3TransformCoord({1, 0, 0}, mesh.World()), Vec3TransformCoord({1, 0, 0}, half));
}

TEST(Mesh, ObjectBoxesAreInWorldSpace) {
    TMeshData source = FixtureBox({0, 0, 0}, {2, 2, 2});
    source.objects.push_back(FixtureBox({2, 0, 0}, {4, 1, 1}).objects[0]);
    TMesh mesh = LoadedMesh(source);
    mesh.SetPosition(10, 0, 0);
    const std::vector<TBox> boxes = mesh.GetObjectBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    // The mesh box spans x 0..4, y 0..2, z 0..2: centre (2, 1, 1).
    ExpectVec(boxes[0].min, {8, -1, -1});
    ExpectVec(boxes[0].max, {10, 1, 1});
    ExpectVec(boxes[1].min, {10, -1, -1});
    ExpectVec(boxes[1].max, {12, 0, 0});
}

TEST(Mesh, AttachmentFollowsScaleRotationPositionAndItsBone) {
    TMesh mesh = LoadedMesh(FixtureSkinned(3));  // box x -0.5..0.5, y 0..2: centre (0, 1, 0)
    mesh.SetScale(2, 2, 2);
    mesh.SetPosition(10, 0, 0);
    // Attachment at (0.25, 0.5, 0): scaled and centred -> (0.5, -1, 0).
    ExpectVec(Vec3TransformCoord({0, 0, 0}, mesh.GetAttachmentMatrix(0)), {10.5f, -1, 0});
    mesh.SetRotation(0, 0, 90);  // about z: +x -> -y, +y -> +x
    ExpectVec(Vec3TransformCoord({0, 0, 0}, mesh.GetAttachmentMatrix(0)), {10 - 1, -0.5f, 0});
    mesh.SetRotation(0, 0, 0);
    ExpectVec(Vec3TransformCoord({0, 0, 0}, mesh.GetAttachmentMatrix(5)), {0, 0, 0});

    // With a graph, the bone's palette matrix moves the point: a one-key
    // clip that holds every bone one unit along +x from its bind place.
    TAnimGraph graph;
    TEsaClip clip = FixtureClip(3, 0, 100);
    for (size_t b = 0; b < clip.tracks.size(); ++b)
        for (auto& k : clip.tracks[b].keys.positions) k.position = {1, static_cast<float>(b), 0};
    const std::vector<uint8_t> bytes = WriteEsa(clip);
    ASSERT_TRUE(graph.LoadClip("c.esa", "", &bytes));
    TAnimGraphFile file;
    file.nodes.push_back({FixtureNode("idle", 0, true), 0, 0});
    graph.SetNodes(file);
    mesh.SetAnimGraph(&graph);
    ExpectVec(Vec3TransformCoord({0, 0, 0}, mesh.GetAttachmentMatrix(0)), {10.5f + 2, -1, 0});
}

TEST(Mesh, PaletteTakesTheGraphsBonesAndIdentityForTheRest) {
    TMesh mesh = LoadedMesh(FixtureSkinned(4));
    char effect[16] = "Skin";
    mesh.AppendAnimSuffix(effect);
    EXPECT_STREQ(effect, "Skin");
    mesh.UpdateAnimation();  // no graph: nothing happens
    ASSERT_EQ(mesh.Palette().size(), 4u);

    TAnimGraph graph;
    const std::vector<uint8_t> bytes = WriteEsa(FixtureClip(2, 1000, 100));
    ASSERT_TRUE(graph.LoadClip("c.esa", "", &bytes));
    TAnimGraphFile file;
    file.nodes.push_back({FixtureNode("idle", 0, false), 0, 0});
    graph.SetNodes(file);
    mesh.SetAnimGraph(&graph);
    // Bind matrices reach the graph's two bones: bone 1 sits one unit up.
    ExpectVec(Vec3TransformCoord({0, 0, 0}, graph.bones[1].bind), {0, 1, 0});
    ExpectVec(Vec3TransformCoord({0, 0, 0}, graph.bones[1].inverseBind), {0, -1, 0});
    graph.currentTime = 300;
    mesh.UpdateAnimation();
    // Final = inverse bind x pose: bone 1's vertex at (0, 1, 0) goes to the
    // key-3 position (3, 0, 0) after the pose's 30-degree turn about y (origin).
    ExpectVec(Vec3TransformCoord({0, 1, 0}, mesh.Palette()[1]), {3, 0, 0});
    EXPECT_TRUE(mesh.Palette()[2] == Matrix());
    EXPECT_TRUE(mesh.Palette()[3] == Matrix());

    mesh.AppendAnimSuffix(effect);
    EXPECT_STREQ(effect, "Skin_anim");
    char tight[9] = "Skinned";
    mesh.AppendAnimSuffix(tight);
    EXPECT_STREQ(tight, "Skinned");  // the suffix would not fit whole
}

TEST(MeshCache, ReusesEntriesByNameAndFolder) {
    TempDir dir;
    ScopedCwd cwd(dir.Path());
    std::filesystem::create_directories("Data/Meshes");
    ASSERT_TRUE(WriteBinaryFile("Data/Meshes/box.emd", WriteEmd(FixtureBox({0, 0, 0}, {1, 1, 1}))));
    TMeshManager cache;
    MessageBoxSpy spy;
    TMeshRef first = cache.Load("box.emd", "Data\\Meshes\\");
    ASSERT_NE(cache.Get(first.index), nullptr);
    // The second load must not touch the file again.
    std::filesystem::remove("Data/Meshes/box.emd");
    TMeshRef again = cache.Load("box.emd", "Data\\Meshes\\");
    EXPECT_EQ(again.index, first.index);
    EXPECT_EQ(cache.Get(again.index), cache.Get(first.index));
    EXPECT_STREQ(again.folder, "Data\\Meshes\\");
    EXPECT_TRUE(spy.texts.empty());

    // Another folder is another entry; it fails, warns and still gets an index.
    TMeshRef other = cache.Load("box.emd", "Data\\Other\\");
    EXPECT_EQ(other.index, 1);
    EXPECT_EQ(cache.Get(other.index), nullptr);
    ASSERT_EQ(spy.texts.size(), 1u);
    EXPECT_EQ(spy.texts[0], "EMD file box.emd not loaded. There why some objects will be missed.");
    EXPECT_EQ(spy.captions[0], "Warning!");
    EXPECT_EQ(spy.icons[0], MB_ICON_WARNING);

    // A failed entry is loaded again into the same place once the file exists.
    std::filesystem::create_directories("Data/Other");
    ASSERT_TRUE(WriteBinaryFile("Data/Other/box.emd", WriteEmd(FixtureBox({0, 0, 0}, {1, 1, 1}))));
    EXPECT_EQ(cache.Load("box.emd", "Data\\Other\\").index, 1);
    EXPECT_NE(cache.Get(1), nullptr);
    EXPECT_EQ(cache.Count(), 2);
    // Names written on another system in another letter case still find the file.
    EXPECT_NE(cache.Get(cache.Load("BOX.EMD", "data\\other\\").index), nullptr);
    EXPECT_EQ(cache.Get(3), nullptr);
    EXPECT_EQ(cache.Get(-1), nullptr);
}

TEST(Mesh, SkinnedVerticesFollowTheirBonesAsThePoseChanges) {
    // Three bones one unit apart. The clip keeps bones 0 and 1 in their bind
    // places and holds bone 2 at (k, 2, 0) turned k x 10 degrees about y at
    // key k, so key 0 is the bind pose.
    TMesh mesh = LoadedMesh(FixtureSkinned(3));
    TAnimGraph graph;
    LoadLeanGraph(graph);
    ASSERT_EQ(graph.sequences.size(), 1u);
    mesh.SetAnimGraph(&graph);
    const TMeshObject& o = mesh.Data().objects[0];

    mesh.UpdateAnimation();  // t = 0: every bone at its bind place
    for (const TSkinnedVertex& v : o.vertices)
        ExpectVec(SkinnedPosition(v, mesh.Palette()), {v.position[0], v.position[1], v.position[2]});

    graph.currentTime = 500;
    mesh.UpdateAnimation();
    // Vertex (0.5, 2, 0) is 3/4 on bone 2, which carries it to (5, 2, 0)
    // plus its x offset turned 50 degrees, and 1/4 on bone 1, which leaves it.
    const float a = 50 * kDegToRad;
    const Vec3 turned{0.5f * std::cos(a), 0, -0.5f * std::sin(a)};
    const TSkinnedVertex& top = o.vertices[o.baseIndex[5]];
    ExpectVec(SkinnedPosition(top, mesh.Palette()), (Vec3(5, 2, 0) + turned) * 0.75f + Vec3(0.5f, 2, 0) * 0.25f);
    // Vertex (0.5, 1, 0) hangs on bones 1 and 0, which stayed.
    ExpectVec(SkinnedPosition(o.vertices[o.baseIndex[3]], mesh.Palette()), {0.5f, 1, 0});
    TSkinnedVertex stray = top;
    stray.bones[0] = 200;  // outside the palette: the vertex stays put there
    stray.weights[0] = 1;
    stray.weights[1] = 0;
    ExpectVec(SkinnedPosition(stray, mesh.Palette()), {0.5f, 2, 0});
}

TEST(Mesh, ThePoseIsSampledOnceForEveryQueryOfOneMomentAndFollowsTheAnimation) {
    // Two meshes of different skeleton placement share one graph, as a model
    // and its reflection or its attachments ask for the same moment.
    TMesh mesh = LoadedMesh(FixtureSkinned(3));
    TMesh other = LoadedMesh(FixtureSkinned(3));
    TAnimGraph graph;
    const std::vector<uint8_t> bytes = WriteEsa(FixtureClip(3, 1000, 100));
    ASSERT_TRUE(graph.LoadClip("c.esa", "", &bytes));
    TAnimGraphFile file;
    file.nodes.push_back({FixtureNode("walk", 0, true), 0, 0});
    graph.SetNodes(file);
    graph.currentTime = 300;
    mesh.SetAnimGraph(&graph);

    // The attachment as a fresh graph at the same moment places it.
    auto fresh = [&](int32_t time) {
        TAnimGraph g;
        EXPECT_TRUE(g.LoadClip("c.esa", "", &bytes));
        g.SetNodes(file);
        g.currentTime = time;
        mesh.SetAnimGraph(&g);
        const Matrix m = mesh.GetAttachmentMatrix(0);
        mesh.SetAnimGraph(&graph);
        return m;
    };
    const uint64_t before = graph.PosesComputed();
    const Matrix at300 = mesh.GetAttachmentMatrix(0);
    for (int query = 0; query < 3; ++query) {
        mesh.SetAnimGraph(&graph);  // every draw and query hands the graph over again
        EXPECT_TRUE(mesh.GetAttachmentMatrix(0) == at300);
        mesh.UpdateAnimation();
    }
    EXPECT_EQ(graph.PosesComputed(), before + 1);
    EXPECT_TRUE(at300 == fresh(300));

    struct Step {
        const char* what;
        std::function<void()> change;
        int32_t time;
    };
    const Step steps[] = {
        {"time moves on", [&] { graph.Update(0.25f); }, 550},
        {"time set directly", [&] { graph.currentTime = 700; }, 700},
        {"the graph restarts", [&] { graph.SetNodes(file); graph.currentTime = 100; }, 100},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const uint64_t n = graph.PosesComputed();
        const Matrix m = mesh.GetAttachmentMatrix(0);
        EXPECT_EQ(graph.PosesComputed(), n + 1);
        EXPECT_TRUE(m == fresh(s.time));
        EXPECT_FALSE(m == at300);
    }

    // Other bind matrices are another pose, even at the same moment.
    TMeshData moved = FixtureSkinned(3);
    for (TMeshBone& b : moved.bones) b.position.y += 3;
    other = LoadedMesh(moved);
    ASSERT_FALSE(other.Data().bones[0].bind == mesh.Data().bones[0].bind);
    const uint64_t n = graph.PosesComputed();
    other.SetAnimGraph(&graph);
    other.UpdateAnimation();
    EXPECT_EQ(graph.PosesComputed(), n + 1);
}
