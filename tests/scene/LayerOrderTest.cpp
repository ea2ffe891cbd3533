// Within a render layer the entries that draw only opaque geometry go
// first, each group in registration order; layers keep their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/TScene.h"
#include "scene/TypeTables.h"
#include "testtypes/TestTypes.h"

namespace {
class LayerOrder : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestTypes(); }
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override { scene.ClearScene(); }

    TestObject* AddObject(const char* name, bool opaque) {
        auto* n = static_cast<TestObject*>(CreateNode("TestObject"));
        n->SetName(name);
        n->opaque = opaque;
        scene.objects.push_back(n);
        return n;
    }
    TScene scene;
};
}  // namespace

TEST_F(LayerOrder, OpaqueEntriesOfALayerDrawBeforeTheOthers) {
    const struct {
        std::vector<bool> opaque;  // objects A, B, C, D in registration order
        std::vector<std::string> drawn;
    } cases[] = {
        {{false, false, false, false}, {"render:A", "render:B", "render:C", "render:D"}},
        {{false, true, false, true}, {"render:B", "render:D", "render:A", "render:C"}},
        {{true, false, true, false}, {"render:A", "render:C", "render:B", "render:D"}},
        {{true, true, true, true}, {"render:A", "render:B", "render:C", "render:D"}},
    };
    for (const auto& c : cases) {
        scene.ClearScene();
        const char* names[] = {"A", "B", "C", "D"};
        for (size_t i = 0; i < c.opaque.size(); ++i) AddObject(names[i], c.opaque[i]);
        TestEvents().clear();
        scene.RenderPass(false);
        EXPECT_EQ(TestEvents(), c.drawn);
    }
}

TEST_F(LayerOrder, AnOpaqueEntryStaysInItsOwnLayer) {
    // The controller's layer (-1) comes before the objects' (5) whatever
    // they draw; the modifiers' layer (10) after.
    TNode* c = CreateNode("TestController");
    c->SetName("C");
    scene.controllers.push_back(c);
    AddObject("A", false);
    TestObject* b = AddObject("B", true);
    TNode_GFX* g = CreateGFX("TestGFX");
    g->Attach(b);
    b->gfx.push_back(g);
    scene.RenderPass(false);
    EXPECT_EQ(TestEvents(), (std::vector<std::string>{"render:C", "render:B", "render:A", "gfxrender:B"}));
}
