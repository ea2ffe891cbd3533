// The model node and the Attach modifier without drawing: properties,
// fades, graph commands, locators and scale following.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "common/TestUtil.h"
#include "engine/MathHelpers.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TMesh.h"
#include "engine/mesh/TMeshManager.h"
#include "fixtures/ModelFixtures.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "nodes/TNode_Model.h"
#include "platform/MessageBox.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"
#include "testtypes/TestTypes.h"

namespace {
class ModelNodes : public ::testing::Test {
protected:
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    MessageBoxHandler previousBox;

    static void SetUpTestSuite() {
        RegisterBuiltinTypes();
        RegisterTestTypes();
    }
    void SetUp() override {
        // The default editor sphere is not in the scratch folder.
        previousBox = SetMessageBoxHandler([](const char*, const char*, MessageBoxIcon) {});
        std::filesystem::create_directories("Data/Meshes");
        WriteFigureFiles("Data/Meshes/", "\\Data\\Meshes\\");
    }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
        g_Meshes.Clear();
        SetMessageBoxHandler(previousBox);
    }

    static TNode_Model* AddModel(const char* name, const char* file, const char* graph = "") {
        auto* m = static_cast<TNode_Model*>(CreateNode("Model"));
        m->SetName(name);
        m->LoadMesh(file, TNode_Model::kMeshFolder);
        CopyText(m->AnimGraphName, graph);
        m->LoadAnimGraph();
        g_Scene.objects.push_back(m);
        return m;
    }
    static TNode_GFX_Attach* AttachTo(TNode* owner, const char* target, int locator) {
        auto* a = static_cast<TNode_GFX_Attach*>(CreateGFX("Attach"));
        a->Attach(owner);
        CopyText(a->AttachName, target);
        a->LocatorIndex = locator;
        owner->gfx.push_back(a);
        return a;
    }
    static void Say(TNode* node, const char* command, const char* param) {
        TCommandParams params = {};
        CopyText(params[0], param);
        node->Command(command, kCommandParamCount, params);
    }
};

void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST_F(ModelNodes, EveryPropertySurvivesTheSceneFile) {
    TNode_Model* figure = AddModel("Figure", "figure.emd", "figure.eap");
    figure->rotation = EulerToMatrix(10, 20, 30, 0);
    figure->R = 0.25f;
    figure->G = 0.5f;
    figure->B = 0.75f;
    figure->Alpha = 0.8f;
    figure->AlphaRef = 0.3f;
    CopyText(figure->Techique, "Chrome");
    TNode_Model* torch = AddModel("Torch", "box.emd");
    TNode_GFX_Attach* a = AttachTo(torch, "Figure", 0);
    a->Offset = MatrixTranslation(1, 2, 3) * MatrixRotationY(0.5f);
    a->AttachSize = false;

    const std::string path = dir.File("scene.xml");
    g_Scene.SaveScene(path.c_str());
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 2u);
    auto* f2 = static_cast<TNode_Model*>(loaded.objects[0]);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(f2->rotation.m[r][c], figure->rotation.m[r][c], 1e-5f);
    EXPECT_STREQ(f2->mesh.name, "figure.emd");
    EXPECT_STREQ(f2->mesh.folder, "Data/Meshes/");
    EXPECT_NE(f2->Mesh(), nullptr);
    EXPECT_STREQ(f2->AnimGraphName, "figure.eap");
    ASSERT_NE(f2->AnimGraph(), nullptr);
    EXPECT_EQ(f2->AnimGraph()->sequences.size(), 2u);
    EXPECT_STREQ(f2->Techique, "Chrome");
    EXPECT_FLOAT_EQ(f2->R, 0.25f);
    EXPECT_FLOAT_EQ(f2->G, 0.5f);
    EXPECT_FLOAT_EQ(f2->B, 0.75f);
    EXPECT_FLOAT_EQ(f2->Alpha, 0.8f);
    EXPECT_FLOAT_EQ(f2->AlphaRef, 0.3f);
    auto* t2 = loaded.objects[1];
    ASSERT_EQ(t2->gfx.size(), 1u);
    auto* a2 = static_cast<TNode_GFX_Attach*>(t2->gfx[0]);
    EXPECT_STREQ(a2->AttachName, "Figure");
    EXPECT_EQ(a2->LocatorIndex, 0);
    EXPECT_FALSE(a2->AttachSize);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a2->Offset.m[r][c], a->Offset.m[r][c], 1e-5f);
    loaded.ClearScene();
}

TEST_F(ModelNodes, MeshFolderDefaultsAndMissingMeshes) {
    WriteWholeFile(dir.File("s.xml"),
                   "<Scene><SceneObjects>"
                   "<Node><Type val=\"Model\"/><Properties><FileName val=\"box.emd\"/></Properties></Node>"
                   "<Node><Type val=\"Model\"/><Properties><FileName val=\"gone.emd\"/>"
                   "<AnimGraphName val=\"figure.eap\"/></Properties></Node>"
                   "</SceneObjects></Scene>");
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(dir.File("s.xml").c_str()), 0);
    auto* box = static_cast<TNode_Model*>(loaded.objects[0]);
    EXPECT_STREQ(box->mesh.folder, "Data/Meshes/");  // no Path element
    EXPECT_NE(box->Mesh(), nullptr);
    // A missing mesh loads no graph and neither places nor moves.
    auto* gone = static_cast<TNode_Model*>(loaded.objects[1]);
    EXPECT_EQ(gone->Mesh(), nullptr);
    EXPECT_EQ(gone->AnimGraph(), nullptr);
    gone->position = {5, 5, 5};
    gone->Update(0.1f);
    EXPECT_EQ(gone->world.m[3][0], 0.0f);
    loaded.ClearScene();
}

TEST_F(ModelNodes, AppearAndVanishFadeWhilePlayingOnly) {
    TNode_Model* m = AddModel("M", "box.emd");
    m->Start();
    Say(m, "vanish", "2");
    m->Update(1);  // the editor: no fade
    EXPECT_FLOAT_EQ(m->Alpha, 1);

    g_Scene.playing = true;
    m->Update(1);
    EXPECT_NEAR(m->Alpha, 0.5f, 1e-5f);
    m->Update(1);
    m->Update(1);
    EXPECT_FLOAT_EQ(m->Alpha, 0);
    Say(m, "APPEAR", "0");  // at once, on the next update
    m->Update(0);
    EXPECT_FLOAT_EQ(m->Alpha, 1);
    Say(m, "vanish", "");  // no duration: ignored
    m->Update(1);
    EXPECT_FLOAT_EQ(m->Alpha, 1);

    Say(m, "vanish", "0.5");
    m->Update(1);
    m->Show(false);
    m->Stop();  // back to the opacity at Start, and shown
    EXPECT_FLOAT_EQ(m->Alpha, 1);
    EXPECT_TRUE(m->IsShown());
    Say(m, "Hide", "");  // the base commands still work
    EXPECT_FALSE(m->IsShown());
}

TEST_F(ModelNodes, LinkFollowsTheGraphsCommand) {
    TNode_Model* m = AddModel("M", "figure.emd", "figure.eap");
    ASSERT_NE(m->AnimGraph(), nullptr);
    m->Start();
    EXPECT_STREQ(m->AnimGraph()->CurrentNode()->name, "stand");
    Say(m, "Link", "nothing");  // an unknown link keeps the node
    EXPECT_STREQ(m->AnimGraph()->CurrentNode()->name, "stand");
    Say(m, "link", "LEAN");
    EXPECT_STREQ(m->AnimGraph()->CurrentNode()->name, "lean");
}

TEST_F(ModelNodes, AttachToALocatorFollowsTheAnimatedBone) {
    TNode_Model* figure = AddModel("Figure", "figure.emd", "figure.eap");
    figure->scale = {2, 2, 2};  // the figure's own height: scale 1 for the mesh
    figure->position = {10, 0, 0};
    TNode_Model* torch = AddModel("Torch", "box.emd");
    TNode_GFX_Attach* a = AttachTo(torch, "Figure", 0);
    EXPECT_FALSE(torch->movable);
    figure->Start();
    Say(figure, "Link", "lean");

    figure->AnimGraph()->currentTime = 0;
    a->Update(0);
    // The hand sits at (0.25, 2.5, 0) in the file; the mesh is centred on
    // its box (height 2), so 1 unit lower.
    ExpectVec(torch->position, {10.25f, -0.5f, 0});
    const Vec3 before = torch->position;

    figure->AnimGraph()->currentTime = 500;
    a->Update(0);
    // The top bone moved 5 along x and turned 50 degrees about y, carrying
    // the hand's 0.25 offset round with it.
    const float turn = 50 * kDegToRad;
    ExpectVec(torch->position - before, {5 + 0.25f * std::cos(turn) - 0.25f, 0, -0.25f * std::sin(turn)});
    ExpectVec(Vec3TransformNormal({1, 0, 0}, torch->rotation), {std::cos(turn), 0, -std::sin(turn)});

    a->Release();
    EXPECT_TRUE(torch->movable);
}

TEST_F(ModelNodes, AttachKeepsItsOffsetAndGrowsWithTheTarget) {
    TNode_Model* figure = AddModel("Figure", "box.emd");
    figure->position = {1, 0, 0};
    TNode* light = CreateNode("TestObject");
    g_Scene.objects.push_back(light);
    TNode_GFX_Attach* a = AttachTo(light, "Figure", -1);
    a->Offset = MatrixTranslation(2, 0, 0);
    a->Update(0);
    ExpectVec(light->position, {3, 0, 0});
    figure->position = {1, 0, 5};
    a->Update(0);
    ExpectVec(light->position, {3, 0, 5});
    figure->scale = {2, 2, 2};
    a->Update(0);
    ExpectVec(light->scale, {2, 2, 2});
    ExpectVec(light->position, {5, 0, 5});

    // A name that matches no model leaves the owner where it is.
    TNode* stray = CreateNode("TestObject");
    g_Scene.objects.push_back(stray);
    stray->position = {7, 7, 7};
    AttachTo(stray, "Nobody", -1)->Update(0);
    ExpectVec(stray->position, {7, 7, 7});
}

TEST_F(ModelNodes, AttachSizeLeavesTheOffsetAloneWhileNoScaleChanges) {
    // The demo's lantern (0.3) on its walker (1.8): in floats
    // (target / owner) x (owner / target) is not 1 for every pair, and a
    // rescale by it every frame creeps.
    TNode_Model* figure = AddModel("Figure", "box.emd");
    figure->scale = {1.8f, 1.6f, 1.7f};
    TNode lamp;  // a plain node: its own update costs nothing
    lamp.scale = {0.3f, 0.3f, 0.3f};
    TNode_GFX_Attach* a = AttachTo(&lamp, "Figure", -1);
    lamp.gfx.clear();  // the lamp lives on the stack, outside the scene
    a->Offset = MatrixTranslation(1.3f, -0.7f, 2.1f);
    a->Update(0);
    const Matrix offset = a->Offset;
    const Vec3 scale = lamp.scale;
    for (int frame = 0; frame < 1000000; ++frame) a->Update(0);
    for (int axis = 0; axis < 3; ++axis) EXPECT_EQ(a->Offset.m[3][axis], offset.m[3][axis]) << "axis " << axis;
    EXPECT_EQ(lamp.scale.x, scale.x);
    EXPECT_EQ(lamp.scale.y, scale.y);
    EXPECT_EQ(lamp.scale.z, scale.z);

    // A real change of the target's scale still carries offset and owner along.
    figure->scale = {3.6f, 3.2f, 3.4f};
    a->Update(0);
    EXPECT_NEAR(a->Offset.m[3][0], 2.6f, 1e-5f);
    EXPECT_NEAR(a->Offset.m[3][1], -1.4f, 1e-5f);
    EXPECT_NEAR(a->Offset.m[3][2], 4.2f, 1e-5f);
    ExpectVec(lamp.scale, {0.6f, 0.6f, 0.6f}, 1e-5f);
    a->Release();
    delete a;
}
