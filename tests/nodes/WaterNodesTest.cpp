// The water node types without a device: descriptors, the scene-file round
// trip of both water nodes, hostile values, the patch's index list and
// placement, the drift, and the Reflection modifier's list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "common/AllocationPeak.h"
#include "common/TestUtil.h"
#include "engine/render/TNormalMapGenerator.h"
#include "fixtures/SceneNodeFixture.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_GFX_Reflection.h"
#include "nodes/water/TNode_Ocean.h"
#include "nodes/water/TWaterReflection.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TValueContainer.h"

namespace {
// Adds a repeatable random sequence and log reading to the shared scene fixture. The base SetUp
// runs first, and the seed is set after it, so nothing done there can shift the sequence a test
// sees.
class WaterNodes : public SceneNodeTest {
protected:
    void SetUp() override {
        SceneNodeTest::SetUp();
        std::srand(99);
    }
    // What the log holds so far; the log starts again empty.
    std::string Log() {
        // The log is closed before it is read, so that buffered lines are in the file. Since
        // reopening empties it, a caller that needs several checks on the same lines must keep the
        // returned string, as a second call yields only what was written in between.
        g_Log.CloseLog();
        std::string text = ReadWholeFile(dir.File("Log.txt"));
        g_Log.OpenLog(dir.File("Log.txt").c_str());
        return text;
    }
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        // The search resumes one character after each hit, so overlapping matches would be counted
        // too.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
};

TEST_F(WaterNodes, DescriptorsDescribeTwoEnvironmentTypesAndTheModifier) {
    for (const char* type : {"Ocean", "FlatOcean"}) {
        SCOPED_TRACE(type);
        TNode_Desc* d = FindNodeDesc(type);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->GetCategory(), "Enviroment");
        EXPECT_STREQ(d->GetButtonCaption(), type);
        EXPECT_STREQ(d->GetKind(), "GeomObj");
        EXPECT_TRUE(d->IsVisibleWhenPlaying());
        EXPECT_FALSE(d->IsCloneable());
        EXPECT_FALSE(d->HasPosition());
        EXPECT_FALSE(d->HasScale());
        EXPECT_FALSE(d->HasRotationMatrix());
        // The panel path is built from the type name, for example Data\Editor\Node
        // GUI\Ocean_GUI.txt, so renaming a type also means renaming its panel file.
        EXPECT_EQ(std::string(d->GetPanelFile()), std::string("Data\\Editor\\Node GUI\\") + type + "_GUI.txt");
    }
    EXPECT_STREQ(FindNodeDesc("Ocean")->GetValuePanelName(), "IDD_Ocean");
    EXPECT_STREQ(FindNodeDesc("FlatOcean")->GetValuePanelName(), "");
    EXPECT_EQ(FindNodeDesc("FlatOcean")->GetValueContainer(), nullptr);

    TValueContainer* values = FindNodeDesc("Ocean")->GetValueContainer();
    ASSERT_NE(values, nullptr);
    // The container belongs to the type's descriptor and not to this test, so its values may have
    // been declared already; they are declared here only if that has not happened.
    if (!values->IsDeclared()) values->DeclareValues();
    std::vector<std::string> names;
    for (const TValueContainer::Entry& e : values->Entries()) {
        names.push_back(e.name);
        EXPECT_EQ(e.kind, TValueContainer::kFloat);
        EXPECT_STREQ(e.group, "Wave properties");
    }
    // These are the names shown and saved, and some differ from the fields behind them: Height is
    // scale_height and Chopy is lambda. The order is part of the check.
    EXPECT_EQ(names, (std::vector<std::string>{"Height", "scale", "Chopy", "deltaX", "deltaZ", "refPow", "penaPow"}));

    TNode_GFX_Desc* r = FindGFXDesc("Reflection");
    ASSERT_NE(r, nullptr);
    std::vector<std::string> compatible;
    for (int i = 0; i < r->GetCompatibleCount(); ++i) compatible.push_back(r->GetCompatibleType(i));
    EXPECT_EQ(compatible, (std::vector<std::string>{"Model", "Terrain", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                                                    "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter", "BillBoards"}));
    EXPECT_STREQ(r->GetPanelFile(), "Data\\Editor\\Node GUI\\GFX_Reflection_GUI.txt");
}

TEST_F(WaterNodes, DefaultsAreThoseOfANewSea) {
    auto* o = Add<TNode_Ocean>("Ocean", "Sea");
    EXPECT_EQ(o->renderLayer, 0);
    EXPECT_EQ(o->scale_height, 0.25f);
    EXPECT_EQ(o->scale, 1.0f);
    EXPECT_EQ(o->lambda, 0.4f);
    EXPECT_EQ(o->deltaX, -3.0f);
    EXPECT_EQ(o->deltaZ, 0.0f);
    EXPECT_EQ(o->refPow, 1.0f);
    EXPECT_EQ(o->penaPow, 0.15f);
    EXPECT_NEAR(o->R1, 0.043137f, 1e-6);
    EXPECT_NEAR(o->B2, 0.623529f, 1e-6);
    EXPECT_EQ(o->windX, 0);
    EXPECT_EQ(o->windZ, 7.0);
    EXPECT_EQ(o->phillipsAmplitude, 0.00035f);
    // The ocean patch is 32 by 32 quads: 33 * 33 = 1089 vertices and 32 * 32 * 2 = 2048 triangles.
    // The flat one further down has 4 by 4 quads, hence 25 vertices and 32 triangles.
    EXPECT_EQ(o->vertexCount, 1089);
    EXPECT_EQ(o->triangleCount, 2048);
    EXPECT_STREQ(o->cubeTexName, "cubemap.dds");
    EXPECT_STREQ(o->cubeTexture.folder, "Data/Textures/");
    EXPECT_STREQ(o->wtsplashTexName, "water.ifl");
    // The default foam list lives in the Water2 folder, unlike the cube map above. The round trip
    // test below shows that the folder depends on the name.
    EXPECT_STREQ(o->foamTexture.folder, "Data/Textures/Water2/");
    auto* f = Add<TNode_FlatOcean>("FlatOcean", "Lake");
    EXPECT_EQ(f->R, 0.07f);
    EXPECT_EQ(f->G, 0.57f);
    EXPECT_EQ(f->B, 0.86f);
    EXPECT_EQ(f->vertexCount, 25);
    EXPECT_EQ(f->triangleCount, 32);
    EXPECT_STREQ(f->waterTexture.name, "Water.ifl");
    EXPECT_STREQ(f->waterTexture.folder, "Data/Textures/Water2/");
}

// Each saved field gets a value that differs from its default, so a field that was not written or
// not read would come back as the default and be noticed. The file text is checked as well as the
// loaded nodes.
TEST_F(WaterNodes, BothWaterNodesTravelThroughTheSceneFile) {
    TScene scene;
    scene.Reset();
    auto* o = static_cast<TNode_Ocean*>(CreateNode("Ocean"));
    o->SetName("Sea");
    o->scale_height = 0.5f;
    o->scale = 2.0f;
    o->lambda = 0.75f;
    o->deltaX = 1.5f;
    o->deltaZ = -2.25f;
    o->refPow = 0.8f;
    o->penaPow = 0.3f;
    o->R1 = 0.1f;
    o->G1 = 0.2f;
    o->B1 = 0.3f;
    o->R2 = 0.4f;
    o->G2 = 0.5f;
    o->B2 = 0.6f;
    CopyText(o->cubeTexName, "harbour.dds");
    CopyText(o->wtsplashTexName, "spray.ifl");
    scene.objects.push_back(o);
    auto* f = static_cast<TNode_FlatOcean*>(CreateNode("FlatOcean"));
    f->SetName("Lake");
    f->R = 0.25f;
    f->G = 0.5f;
    f->B = 0.75f;
    CopyText(f->cubeTexName, "lake.dds");
    scene.objects.push_back(f);
    const std::string path = dir.File("water.xml");
    ASSERT_EQ(scene.SaveScene(path.c_str()), 0);

    // The elements in their order, no position, scale or rotation.
    const std::string text = ReadWholeFile(path);
    // The opening quote in the search text keeps "FlatOcean" from matching.
    const size_t sea = text.find("\"Ocean\"");
    ASSERT_NE(sea, std::string::npos);
    std::vector<size_t> at;
    for (const char* name : {"<R1 ", "<G1 ", "<B1 ", "<R2 ", "<G2 ", "<B2 ", "<cubeTexName ", "<wtsplashTexName "})
        at.push_back(text.find(name, sea));
    // Positions are collected in the expected order, so the list is sorted only when the file has
    // the elements in that order.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    EXPECT_EQ(text.find("<Mat_Rotate"), std::string::npos);
    EXPECT_EQ(text.find("<sx "), std::string::npos);
    EXPECT_NE(text.find("<Chopy val="), std::string::npos);

    TScene loaded;
    loaded.Reset();
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 2u);
    auto* lo = static_cast<TNode_Ocean*>(loaded.objects[0]);
    ASSERT_STREQ(lo->GetDesc()->GetTypeName(), "Ocean");
    EXPECT_STREQ(lo->GetName(), "Sea");
    // Pointers to members let one loop compare all thirteen numbers of the saved and the loaded
    // node. A small tolerance is allowed because the values pass through decimal text.
    const float TNode_Ocean::*fields[] = {&TNode_Ocean::scale_height, &TNode_Ocean::scale, &TNode_Ocean::lambda,
                                         &TNode_Ocean::deltaX,       &TNode_Ocean::deltaZ, &TNode_Ocean::refPow,
                                         &TNode_Ocean::penaPow,      &TNode_Ocean::R1,     &TNode_Ocean::G1,
                                         &TNode_Ocean::B1,           &TNode_Ocean::R2,     &TNode_Ocean::G2,
                                         &TNode_Ocean::B2};
    for (auto field : fields) EXPECT_NEAR(lo->*field, o->*field, 1e-5f);
    EXPECT_STREQ(lo->cubeTexName, "harbour.dds");
    // Loading has to bring the texture reference in line with the name that was read, not just
    // fill the name field.
    EXPECT_STREQ(lo->cubeTexture.name, "harbour.dds");
    EXPECT_STREQ(lo->cubeTexture.folder, "Data/Textures/");
    EXPECT_STREQ(lo->wtsplashTexName, "spray.ifl");
    EXPECT_STREQ(lo->foamTexture.name, "spray.ifl");
    // A foam name other than the default is looked for in the general texture folder, whereas
    // water.ifl, tested below, is found under Water2.
    EXPECT_STREQ(lo->foamTexture.folder, "Data/Textures/");
    auto* lf = static_cast<TNode_FlatOcean*>(loaded.objects[1]);
    ASSERT_STREQ(lf->GetDesc()->GetTypeName(), "FlatOcean");
    EXPECT_NEAR(lf->R, 0.25f, 1e-6);
    EXPECT_NEAR(lf->G, 0.5f, 1e-6);
    EXPECT_NEAR(lf->B, 0.75f, 1e-6);
    EXPECT_STREQ(lf->cubeTexName, "lake.dds");

    // The default foam list keeps its own folder through a save and a load.
    WriteWholeFile(dir.File("default.xml"),
                   "<Scene><SceneObjects><Node><Type val=\"Ocean\"/><Properties>"
                   "<wtsplashTexName val=\"water.ifl\"/></Properties></Node>"
                   "<Node><Type val=\"FlatOcean\"/><Properties/></Node></SceneObjects></Scene>");
    TScene bare;
    bare.Reset();
    ASSERT_EQ(bare.LoadScene(dir.File("default.xml").c_str()), 0);
    ASSERT_EQ(bare.objects.size(), 2u);
    auto* bo = static_cast<TNode_Ocean*>(bare.objects[0]);
    EXPECT_STREQ(bo->foamTexture.folder, "Data/Textures/Water2/");
    // Properties missing from the file keep the values a new node starts with.
    EXPECT_EQ(bo->scale_height, 0.25f);
    EXPECT_STREQ(bo->cubeTexName, "cubemap.dds");
    EXPECT_EQ(static_cast<TNode_FlatOcean*>(bare.objects[1])->R, 0.07f);
    // The nodes were pushed into local scenes and not into g_Scene, so the fixture's own cleanup
    // does not reach them.
    for (TScene* s : {&scene, &loaded, &bare}) s->ClearScene();
}

// Follows bad input through three stages: values read from a file, running with odd time steps,
// and values changed while the scene is live. The numbers that cannot be used must become
// defaults, and a node must report them in one line together instead of one line per value.
TEST_F(WaterNodes, HostileValuesFallBackToDefaultsWithOneLogLine) {
    // Longer than the name buffers, so loading has to cut it.
    const std::string big(900, 'x');
    WriteWholeFile(dir.File("hostile.xml"),
                   "<Scene><SceneObjects>"
                   "<Node><Name val=\"Storm\"/><Type val=\"Ocean\"/><Properties>"
                   "<Height val=\"nan\"/><scale val=\"0\"/><Chopy val=\"inf\"/><deltaX val=\"-inf\"/>"
                   "<refPow val=\"1e30\"/><R1 val=\"nan\"/><cubeTexName val=\"" + big + "\"/>"
                   "<wtsplashTexName val=\"" + big + "\"/></Properties></Node>"
                   "<Node><Name val=\"Pond\"/><Type val=\"FlatOcean\"/><Properties>"
                   "<R val=\"nan\"/><B val=\"-inf\"/><cubeTexName val=\"" + big + "\"/></Properties></Node>"
                   "<Node><Name val=\"Calm\"/><Type val=\"Ocean\"/><Properties><scale val=\"3\"/></Properties></Node>"
                   "</SceneObjects></Scene>");
    TScene scene;
    scene.Reset();
    ASSERT_EQ(scene.LoadScene(dir.File("hostile.xml").c_str()), 0);
    ASSERT_EQ(scene.objects.size(), 3u);
    auto* storm = static_cast<TNode_Ocean*>(scene.objects[0]);
    auto* pond = static_cast<TNode_FlatOcean*>(scene.objects[1]);
    EXPECT_EQ(storm->scale_height, 0.25f);
    EXPECT_EQ(storm->scale, 1.0f);
    EXPECT_EQ(storm->lambda, 0.4f);
    EXPECT_EQ(storm->deltaX, -3.0f);
    // The check is for finite numbers and not for a sensible size, so this one is kept and the
    // infinite ones are replaced.
    EXPECT_EQ(storm->refPow, 1e30f);  // a number, if a large one
    EXPECT_NEAR(storm->R1, 0.043137f, 1e-6);
    // The cut leaves room for the terminating zero, so the text is one shorter than the buffer.
    EXPECT_EQ(std::strlen(storm->cubeTexName), sizeof storm->cubeTexName - 1);
    EXPECT_EQ(std::strlen(storm->wtsplashTexName), sizeof storm->wtsplashTexName - 1);
    EXPECT_EQ(pond->R, 0.07f);
    EXPECT_EQ(pond->B, 0.86f);
    EXPECT_EQ(static_cast<TNode_Ocean*>(scene.objects[2])->scale, 3.0f);

    // Running them keeps every value a number.
    std::swap(g_Scene.objects, scene.objects);
    // The swap above moved the three nodes into g_Scene, so Play and Update reach them. Only the
    // vectors changed hands, so the storm and pond pointers remain valid.
    g_Scene.Play();
    // The steps are an ordinary frame, a huge one, a negative one and one that is not a number.
    // The last two are the likeliest to spoil the offset and the wave clock for good, because both
    // are carried from frame to frame.
    for (float dt : {0.04f, 1e6f, -5.0f, std::nanf("")}) g_Scene.Update(dt);
    EXPECT_TRUE(storm->offsetX >= 0 && storm->offsetX <= 128);
    EXPECT_TRUE(std::isfinite(storm->waveTime));
    EXPECT_TRUE(std::isfinite(storm->waves->Grid(5, 5).height));

    // A wind that is not a number, or none at all, is refused and the old one stays.
    EXPECT_FALSE(storm->SetWind(std::nan(""), 3));
    EXPECT_FALSE(storm->SetWind(0, 0));
    EXPECT_EQ(storm->windZ, 7.0);
    EXPECT_TRUE(storm->SetWind(5, 5));
    // An accepted wind has to reach the wave simulation too, not only the node's own fields.
    EXPECT_EQ(storm->waves->WindX(), 5);

    const std::string log = Log();
    // Storm had five unusable numbers, in Height, scale, Chopy, deltaX and R1, yet one line covers
    // them all. The four updates since then added no further line, as the values had already been
    // corrected.
    EXPECT_EQ(Count(log, "Ocean \"Storm\": out-of-range"), 1u) << log;
    EXPECT_EQ(Count(log, "FlatOcean \"Pond\": out-of-range"), 1u) << log;
    EXPECT_EQ(Count(log, "\"Calm\""), 0u) << log;
    // Two refused winds give two lines; the accepted one gives none.
    EXPECT_EQ(Count(log, "\"Storm\": wind"), 2u) << log;
    EXPECT_NE(log.find("scale 0 -> 1"), std::string::npos) << log;
    EXPECT_NE(log.find("Height nan -> 0.25"), std::string::npos) << log;

    // Values changed later (the editor's rollouts) are caught by Update.
    storm->deltaZ = std::nanf("");
    g_Scene.Update(0.1f);
    EXPECT_EQ(storm->deltaZ, 0.0f);
    // Log was emptied by the earlier call, so the line counted here is a new one, caused by
    // deltaZ.
    EXPECT_EQ(Count(Log(), "Ocean \"Storm\": out-of-range"), 1u);
}

TEST_F(WaterNodes, TheIndexListsAreThePatchTriangles) {
    // The buffer is filled with 0xFFFF, which is no valid vertex here, so an entry that
    // FillIndices left out would show up in the comparison.
    std::vector<uint16_t> ocean(TNode_Ocean::kIndexCount, 0xFFFF);
    TNode_Ocean::FillIndices(ocean.data());
    ASSERT_EQ(ocean.size(), 6144u);
    for (int i = 0; i < 32; ++i)
        for (int j = 0; j < 32; ++j) {
            // Vertices are numbered along rows of 33. For i = 1 and j = 2, e is 35 and the quad is
            // made of the triangles 35, 36, 69 and 35, 69, 68. Both share the diagonal from e to e
            // + 34, and their vertex order decides which side faces the viewer.
            const int e = i * 33 + j;
            const uint16_t* t = &ocean[size_t((i * 32 + j) * 6)];
            const std::vector<int> got(t, t + 6), want{e, e + 1, e + 34, e, e + 34, e + 33};
            ASSERT_EQ(got, want) << i << "," << j;
        }
    // The last quad has e = 31 * 33 + 31 = 1054, and 1054 + 34 = 1088 is the last of the 1089
    // vertices.
    EXPECT_EQ(*std::max_element(ocean.begin(), ocean.end()), 1088);

    std::vector<uint16_t> flat(TNode_FlatOcean::kIndexCount, 0xFFFF);
    TNode_FlatOcean::FillIndices(flat.data());
    ASSERT_EQ(flat.size(), 96u);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The same pattern with rows of 5: for i = 1 and j = 2, e is 7 and the triangles are
            // 7, 8, 13 and 7, 13, 12.
            const int e = 5 * i + j;
            const uint16_t* t = &flat[size_t((i * 4 + j) * 6)];
            const std::vector<int> got(t, t + 6), want{e, e + 1, e + 6, e, e + 6, e + 5};
            ASSERT_EQ(got, want) << i << "," << j;
        }
}

TEST_F(WaterNodes, PatchesAreCentredOnTheCameraCutTowardZero) {
    struct Case {
        float camera, tile, expected;
    } cases[] = {{-10, 128, 0}, {300, 128, 256}, {-300, 128, -256}, {127.9f, 128, 0},
                 {600, 512, 512}, {-1000, 512, -512}, {std::nanf(""), 128, 0}};
    // The quotient is cut, not rounded down: -300 / 128 is about -2.34, which becomes -2 and gives
    // -256, where rounding down would give -384. Around zero this makes the middle tile cover both
    // sides, so -10 and 127.9 both give 0. A camera position that is not a number also gives 0.
    for (const Case& c : cases) EXPECT_EQ(TNode_Ocean::TileOrigin(c.camera, c.tile), c.expected) << c.camera;
}

TEST_F(WaterNodes, TheSeaDriftsAndWavesMoveWithTheSceneUpdates) {
    auto* o = Add<TNode_Ocean>("Ocean", "Sea");
    o->Update(0.5f);
    // The default deltaX of -3 moves the offset by -1.5 in half a second, and it wraps round at
    // 128 to 126.5. The default deltaZ is 0, so the other offset stays put.
    EXPECT_NEAR(o->offsetX, 126.5f, 1e-5);
    EXPECT_EQ(o->offsetZ, 0);
    EXPECT_DOUBLE_EQ(o->waveTime, 0.5);
    const double h = o->waves->Grid(7, 11).height;
    // Not playing: the waves still move whenever the scene updates.
    g_Scene.Update(0.25f);
    // The sea is updated by the scene this time, and its clock goes on from the 0.5 s of the
    // direct call.
    EXPECT_DOUBLE_EQ(o->waveTime, 0.75);
    EXPECT_NE(o->waves->Grid(7, 11).height, h);
}

TEST_F(WaterNodes, AFrameOfTheSeaTakesNoHeapMemory) {
    if (!AllocationPeak::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    auto* o = Add<TNode_Ocean>("Ocean", "Sea");
    auto* f = Add<TNode_FlatOcean>("FlatOcean", "Lake");
    TNormalMapGenerator gen(64, 64, nullptr);
    gen.SetClock(0);
    // One update is made before measuring, so that whatever is set up on first use does not count
    // as a cost of each frame.
    o->Update(0.04f);
    uint32_t now = 0;
    const size_t peak = AllocationPeak::During([&] {
        for (int frame = 0; frame < 10; ++frame) {
            g_Scene.Update(0.04f);
            // The generator's clock runs in steps of 40, matching the 0.04 s given to the scene if
            // read as milliseconds.
            gen.UpdateHeights(now += 40);
        }
    });
    EXPECT_EQ(peak, 0u);
    // The warm-up and ten frames add up to 0.44 s, which proves that the measured loop really
    // moved the sea.
    EXPECT_GT(o->waveTime, 0.4);
    (void)f;
}

TEST_F(WaterNodes, TheReflectionModifierListsItsNodeWhileAttached) {
    auto* a = Add<TNode>("Model", "Boat");
    auto* b = Add<TNode>("Model", "Buoy");
    TNode_GFX* ra = CreateGFX("Reflection");
    TNode_GFX* rb = CreateGFX("Reflection");
    ASSERT_NE(ra, nullptr);
    ra->Attach(a);
    a->gfx.push_back(ra);
    rb->Attach(b);
    b->gfx.push_back(rb);
    std::vector<TNode*>* list = FindTypeIndex(TWaterReflection::kIndexName);
    ASSERT_NE(list, nullptr);
    // The list holds the owning nodes and not the modifiers, in the order in which they were
    // attached.
    EXPECT_EQ(*list, (std::vector<TNode*>{a, b}));
    rb->Release();
    EXPECT_EQ(*list, (std::vector<TNode*>{a}));
    // The modifier is deleted by hand below, so its pointer must first leave the node's list, or
    // ClearScene would meet a dead object.
    b->gfx.clear();
    delete rb;
    // Clearing the scene releases the rest.
    g_Scene.ClearScene();
    EXPECT_TRUE(list->empty());
}
}  // namespace
