/*
 * Exercises nodes and the type tables on their own, with no scene around them: step arithmetic,
 * built-in commands, text limits, creation by type name, cloning, and the two ordered containers
 * for render layers and nodes by type. The suite setup registers the test types first, because the
 * tests that create or look up by type name depend on it. The other tests work on plain nodes, a
 * table or a list local to the test, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/RenderLayerList.h"
#include "testtypes/TestTypes.h"
#include "scene/TypeTables.h"

namespace {
class NodeFramework : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestTypes(); }
};

// Compares with a tolerance, since the sine and cosine of 90 degrees do not come out as exact 0
// and 1 in floats. A failing cell is named by row and column.
void ExpectMatrixNear(const Matrix& m, const float (&rows)[4][4]) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(m.m[r][c], rows[r][c], 1e-5f) << "cell " << r << "," << c;
}
}  // namespace

TEST_F(NodeFramework, TransformSteps) {
    TNode n;
    n.Move(1, 1, 1);
    EXPECT_EQ(n.position.x, 1.0f);
    EXPECT_EQ(n.position.y, -1.0f);  // the vertical step is subtracted
    EXPECT_EQ(n.position.z, 1.0f);

    n.Rotate(90, 0, 0);
    ExpectMatrixNear(n.rotation, {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}});
    // Reset so that the matrix expected next is that of the y turn alone, whatever the x turn left
    // behind.
    n.rotation = Matrix();
    n.Rotate(0, 90, 0);
    ExpectMatrixNear(n.rotation, {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}});

    // Cleared so that the 2 checked below can come only from SetPosition, not from the steps
    // above.
    n.dirty = 0;
    n.SetPosition(4, 5, 6);
    EXPECT_EQ(n.dirty, 2);
    // One update more than the count needs: it goes 2, 1, 0 and must then stay at 0 instead of
    // running below it.
    n.Update(0.1f);
    n.Update(0.1f);
    n.Update(0.1f);
    EXPECT_EQ(n.dirty, 0);
}

TEST_F(NodeFramework, ScaleIsUniformAndClamped) {
    struct Case {
        float start, x, y, z, expected;
    } cases[] = {
        {0.001f, 0, 0, 0, 0.001f},  // no step: no clamp, sy and sz follow sx
        {1.0f, 0, -5, 3, 0.01f},    // first non-zero is y: clamped at 0.01, z ignored
        {1.0f, 0.5f, 9, 9, 1.5f},
        {2.0f, 0, 0, -0.5f, 1.5f},
    };
    // The first non-zero step, taken in the order x, y, z, is added to the scale. In the second
    // case that is y: 1 - 5 = -4, raised to 0.01. In the third it is x: 1 + 0.5 = 1.5, and the two
    // 9s do nothing.
    for (const Case& c : cases) {
        TNode n;
        // The y and z scales start at values no case expects, so a Scale that forgot to copy x
        // into them would show.
        n.scale = {c.start, 7, 8};
        n.Scale(c.x, c.y, c.z);
        EXPECT_FLOAT_EQ(n.scale.x, c.expected);
        EXPECT_FLOAT_EQ(n.scale.y, c.expected);
        EXPECT_FLOAT_EQ(n.scale.z, c.expected);
    }
}

TEST_F(NodeFramework, BuiltInCommandsIgnoreLetterCase) {
    TNode n;
    TCommandParams p = {};
    n.Command("HIDE", 5, p);
    EXPECT_FALSE(n.IsShown());
    n.Command("show", 5, p);
    EXPECT_TRUE(n.IsShown());
    n.Command("Activate", 5, p);
    EXPECT_TRUE(n.IsActive());
    n.Command("deactivate", 0, p);
    EXPECT_FALSE(n.IsActive());
    n.Command("Explode", 5, p);  // unknown: ignored
    EXPECT_TRUE(n.IsShown());
}

TEST_F(NodeFramework, NamesAreCutToTheirField) {
    TNode n;
    std::string longName(400, 'n');
    n.SetName(longName.c_str());
    n.SetTreePath(longName.c_str());
    EXPECT_EQ(std::string(n.GetName()), std::string(255, 'n'));
    EXPECT_EQ(std::string(n.GetTreePath()), std::string(255, 'n'));
}

TEST_F(NodeFramework, TypeLookupIsExactAndCaseSensitive) {
    ASSERT_NE(FindNodeDesc("TestObject"), nullptr);
    EXPECT_EQ(FindNodeDesc("testobject"), nullptr);
    EXPECT_EQ(CreateNode("Loader"), nullptr);
    EXPECT_EQ(CreateGFX("NoSuchModifier"), nullptr);
    EXPECT_TRUE(IsGFXCompatible("TestObject", "TestGFX"));
    EXPECT_FALSE(IsGFXCompatible("TestController", "TestGFX"));
    EXPECT_FALSE(IsGFXCompatible("TestObject", "NoSuchModifier"));
    // Valid indices run from 0 to count - 1. The neighbours on both sides of that range must give
    // null, not an entry.
    EXPECT_EQ(GetGFXDesc(GetGFXDescCount()), nullptr);
    EXPECT_EQ(GetGFXDesc(-1), nullptr);
    EXPECT_STREQ(FindNodeDesc("TestObject")->GetPanelFile(), "Data\\Editor\\Node GUI\\TestObject_GUI.txt");
}

TEST_F(NodeFramework, TypeTableKeepsOrderAndLimit) {
    // GetTypeName hands out a pointer into the object's own string, so a descriptor must stay
    // alive and unchanged while its name is in use.
    struct Named : TNode_Desc {
        std::string n;
        explicit Named(std::string s) : n(std::move(s)) {}
        const char* GetTypeName() override { return n.c_str(); }
        TNode* NewNode() override { return new TNode; }
    };
    // The table is compared by address below. Owning pointers keep each descriptor in place while
    // the vector grows, and being declared before the table they also outlive it.
    std::vector<std::unique_ptr<Named>> descs;
    TNodeTypeTable table;
    for (int i = 0; i < kMaxTypes + 1; ++i) descs.push_back(std::make_unique<Named>("T" + std::to_string(i)));
    for (int i = 0; i < kMaxTypes; ++i) EXPECT_TRUE(table.Register(descs[i].get()));
    EXPECT_FALSE(table.Register(descs[kMaxTypes].get()));  // full
    EXPECT_FALSE(table.Register(descs[0].get()));          // already in
    EXPECT_EQ(table.Count(), kMaxTypes);
    for (int i = 0; i < kMaxTypes; ++i) EXPECT_EQ(table.Get(i), descs[i].get());
    EXPECT_EQ(table.Find("T42"), descs[42].get());
}

TEST_F(NodeFramework, CreateRunsInitAndCloneCopiesFields) {
    auto* a = static_cast<TestObject*>(CreateNode("TestObject"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->renderLayer, 5);  // Init ran
    a->SetName("A");
    a->SetPosition(1, 2, 3);
    a->Rotate(0, 0, 30);
    a->count = 9;
    CopyText(a->extra, "x");
    a->gfx.push_back(CreateGFX("TestGFX"));
    a->gfx[0]->Attach(a);
    // Cleared so that the 2 found on the clone is set by cloning and is not a copy of this field.
    a->dirty = 0;

    auto* b = static_cast<TestObject*>(CloneNode(a));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetName(), "A");
    EXPECT_EQ(b->position.y, 2.0f);
    EXPECT_TRUE(b->rotation == a->rotation);
    EXPECT_EQ(b->count, 9);
    EXPECT_STREQ(b->extra, "x");
    EXPECT_TRUE(b->gfx.empty());  // modifiers are not copied
    EXPECT_EQ(b->dirty, 2);
    // Neither node was put into a scene, so no ClearScene will release them.
    DestroyNode(a);
    DestroyNode(b);
}

TEST_F(NodeFramework, RenderLayersStayOrderedAndUnique) {
    RenderLayerList list;
    // Only the addresses matter: they tell the registered objects apart, and the values are not
    // used.
    int a, b, c;
    list.Register(&a, RenderNodeCallback, nullptr, 3);
    list.Register(&a, RenderNodeCallback, nullptr, 3);  // same layer: once
    list.Register(&a, RenderNodeCallback, nullptr, -2); // another layer: again
    list.Register(&b, RenderNodeCallback, nullptr, 3);
    list.Register(&c, nullptr, RenderGFXCallback, 0);
    // Four registrations count, since the repeated one is dropped. They fall into layers -2, 0 and
    // 3, sorted by number although 3 was registered first.
    ASSERT_EQ(list.Layers().size(), 3u);
    EXPECT_EQ(list.Layers()[0].number, -2);
    EXPECT_EQ(list.Layers()[1].number, 0);
    EXPECT_EQ(list.Layers()[2].number, 3);
    ASSERT_EQ(list.Layers()[2].entries.size(), 2u);
    EXPECT_EQ(list.Layers()[2].entries[0].object, &a);

    list.Unregister(&a, RenderNodeCallback, nullptr);  // first match: layer -2
    EXPECT_TRUE(list.Layers()[0].entries.empty());
    EXPECT_EQ(list.Layers().size(), 3u);  // empty layers stay
    list.Unregister(&c, RenderNodeCallback, nullptr);  // callbacks differ: kept
    EXPECT_EQ(list.Layers()[1].entries.size(), 1u);
}

TEST_F(NodeFramework, TypeIndexOrdersByLayerAndListsOnce) {
    NodeTypeIndex index;
    TNode a, b, c, d;
    a.renderLayer = 5;
    b.renderLayer = 1;
    c.renderLayer = 5;
    d.renderLayer = 3;
    for (TNode* n : {&a, &b, &c, &d}) index.Add(n, "Model");
    index.Add(&a, "Model");
    std::vector<TNode*>* list = index.Find("Model");
    ASSERT_NE(list, nullptr);
    // Layers 1, 3, 5, 5 give b, d, a, c: within layer 5 the node added first stays first, and the
    // second Add of a leaves no second entry.
    EXPECT_EQ(*list, (std::vector<TNode*>{&b, &d, &a, &c}));
    index.Remove(&b, "Model");
    index.Remove(&d, "Model");
    index.Remove(&a, "Model");
    index.Remove(&c, "Model");
    ASSERT_NE(index.Find("Model"), nullptr);  // the list stays, empty
    EXPECT_TRUE(index.Find("Model")->empty());
    EXPECT_EQ(index.Find("model"), nullptr);
}
