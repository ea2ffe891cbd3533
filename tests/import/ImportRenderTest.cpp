// An imported model drawn for real: the skinned figure through the model
// node and its "_anim" effect, textured by what the import wrote, moving as
// its clip plays.
#include <gtest/gtest.h>

#include "contentio/ModelImporter.h"
#include "engine/mesh/TAnimGraph.h"
#include "fixtures/GlobalGfxFixture.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/TNode_Model.h"
#include "platform/ImageCodec.h"
#include "platform/TextUtil.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
class ImportRender : public GlobalGfx {
protected:
    TImportedModel model;
    void SetUp() override {
        RegisterBuiltinTypes();
        GlobalGfx::SetUp();
        const std::filesystem::path samples = SharedTestData("gltf");
        if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
        std::string error;
        ASSERT_TRUE(ImportModel((samples / "RiggedFigure.gltf").string(), {}, model, error)) << error;
        ASSERT_TRUE(WriteImportedModel(model, "Data", error)) << error;
        g_Device.SetView(MatrixLookAtLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0}));
        g_Device.SetProjection(MatrixPerspectiveFovLH(45 * kDegToRad, 4.0f / 3.0f, 0.5f, 100));
    }
    void TearDown() override {
        g_Scene.ClearScene();
        GlobalGfx::TearDown();
    }
    TNode_Model* Figure() {
        TNode* n = CreateNode("Model");
        n->SetName("Figure");
        g_Scene.objects.push_back(n);
        auto* m = static_cast<TNode_Model*>(n);
        m->LoadMesh("RiggedFigure.emd", TNode_Model::kMeshFolder);
        CopyText(m->AnimGraphName, "RiggedFigure.eap");
        m->LoadAnimGraph();
        if (TAnimGraph* graph = m->AnimGraph()) {
            graph->random = [] { return 0.0f; };  // the start node begins at its clip's start
            graph->ResetGraph();
        }
        return m;
    }
    std::vector<uint32_t> Frame(TNode_Model* m, float seconds) {
        m->Update(seconds);
        Clear();
        m->Render();
        return Pixels();
    }
};
}  // namespace

TEST_F(ImportRender, TheFigureDrawsTexturedAndMovesWithItsClip) {
    ASSERT_EQ(model.textures.size(), 1u);
    // Its own texture: the file's light grey base colour.
    TNode_Model* grey = Figure();
    ASSERT_NE(grey->AnimGraph(), nullptr);
    ASSERT_EQ(grey->AnimGraph()->sequences.size(), 1u);
    std::vector<uint32_t> px = Frame(grey, 0);
    int covered = 0;
    for (uint32_t p : px)
        if (Covered(p)) {
            ++covered;
            EXPECT_COLOUR_NEAR(p, 204, 204, 204, 3);
        }
    EXPECT_GT(covered, 200);
    for (const std::string& box : boxes) EXPECT_EQ(box.find("RiggedFigure"), std::string::npos) << box;
    if (std::getenv("VELMOR_DUMP")) WritePngFile("/tmp/i24-frame.png", px, kWidth, kHeight);

    // The texture file decides the colour: painted green, the figure is green.
    g_Scene.ClearScene();
    g_Meshes.Clear();
    g_Textures.ReleaseAll();
    const std::string texture = "Data/Textures/" + model.textures[0].file;
    ASSERT_TRUE(WritePngFile(texture, std::vector<uint32_t>(16, 0xFF00FF00), 4, 4));
    TNode_Model* m = Figure();
    TAnimGraph* graph = m->AnimGraph();
    ASSERT_NE(graph, nullptr);
    const std::vector<uint32_t> start = Frame(m, 0);
    int green = 0;
    for (uint32_t p : start)
        if (Covered(p)) {
            ++green;
            EXPECT_COLOUR_NEAR(p, 0, 255, 0, 3);
        }
    EXPECT_EQ(green, covered);

    // The clip lifts the arms and turns the head: pixels change.
    const std::vector<uint32_t> later = Frame(m, 1.2f);
    EXPECT_EQ(graph->currentTime, 1200);
    int changed = 0;
    for (size_t i = 0; i < start.size(); ++i) changed += Covered(start[i]) != Covered(later[i]);
    EXPECT_GT(changed, 40);
    if (std::getenv("VELMOR_DUMP")) WritePngFile("/tmp/i24-later.png", later, kWidth, kHeight);
}
