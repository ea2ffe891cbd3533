// The light nodes and the lighting modifiers without drawing: descriptors,
// defaults, directions, what lit drawing gathers from the type index, the
// scene file and what a damaged one leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "log/TLogFile.h"
#include "common/TestUtil.h"
#include "fixtures/SceneNodeFixture.h"
#include "engine/MathHelpers.h"
#include "engine/mesh/TMeshManager.h"
#include "nodes/BuiltinTypes.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"
#include "nodes/TNode_Model.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/lights/TSceneLights.h"
#include "platform/MessageBox.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TScene.h"
#include "scene/TypeTables.h"

namespace {
// The tests below add nodes to the global scene by type name and read back plain fields,
// descriptors and the type index; no device is created. What the base fixture lacks is added here:
// hanging a modifier on a node, and counting what a load wrote to the log. The file tests save or
// hand-write a scene, load it into a second TScene and compare the two or the log.
class LightNodes : public SceneNodeTest {
protected:
    // The type string picks the object and T just names the pointer: the cast is unchecked, so the
    // two must agree. The modifier is attached first and then put in the owner's gfx list, which
    // holds plain pointers; a test that takes one off again has to delete it and empty the list
    // itself.
    template <class T>
    static T* Modify(TNode* owner, const char* type) {
        TNode_GFX* g = CreateGFX(type);
        g->Attach(owner);
        owner->gfx.push_back(g);
        return static_cast<T*>(g);
    }
    // Lines of the log that mention text.
    int LogLinesWith(const std::string& text) {
        // The file is read afresh on each call and the whole log is searched, so everything logged
        // so far counts, not just the last load.
        const std::string log = ReadWholeFile(dir.File("Log.txt"));
        int n = 0;
        // Counts matches, which equals lines as long as the text stands once in a line. The search
        // goes on one character after each hit, so it cannot find the same place twice.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
};

// The tolerance is absolute and applies to each component by itself. The checks are not fatal, so
// one call reports all the components that are off.
void ExpectVec(const Vec3& a, const Vec3& b, float tol = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST_F(LightNodes, DescriptorsAsTheTypeTableHasThem) {
    struct Row {
        const char* type;
        const char* caption;
        bool cloneable;
        const char* panel;
    };
    const Row rows[] = {
        {"AmbientLight", "Ambient", false, "Data\\Editor\\Node GUI\\AmbientLight_GUI.txt"},
        {"DirectionLight", "Direction", true, "Data\\Editor\\Node GUI\\DirectionLight_GUI.txt"},
        {"PointLight", "Point", true, "Data\\Editor\\Node GUI\\PointLight_GUI.txt"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        TNode_Desc* d = FindNodeDesc(r.type);
        // Fatal, because the next lines call through the pointer. An unknown type name ends the
        // whole test here, not just this row.
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->GetButtonCaption(), r.caption);
        EXPECT_STREQ(d->GetCategory(), "Lighting");
        EXPECT_STREQ(d->GetKind(), "GeomObj");
        EXPECT_STREQ(d->GetPanelFile(), r.panel);
        EXPECT_EQ(d->IsCloneable(), r.cloneable);
        EXPECT_FALSE(d->IsVisibleWhenPlaying());
        EXPECT_TRUE(d->HasPosition());
        EXPECT_FALSE(d->HasScale());
        EXPECT_FALSE(d->HasRotationMatrix());
        EXPECT_EQ(d->GetValueContainer(), nullptr);
        // Created, a light is in layer 0 and in the type index under its name.
        TNode* n = CreateNode(r.type);
        // The node is made with CreateNode and not with Add, so it stays out of the scene's object
        // list and has to be destroyed at the end of the row.
        EXPECT_EQ(n->renderLayer, 0);
        std::vector<TNode*>* list = FindTypeIndex(r.type);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(std::count(list->begin(), list->end(), n), 1);
        DestroyNode(n);
        // The list fetched before is still used after DestroyNode, so the entry must have gone
        // from that very list. n is dead by now and is compared as a pointer value, never
        // followed.
        EXPECT_EQ(std::count(list->begin(), list->end(), n), 0);
    }

    // The spelling is the key: the same string creates the modifier and comes back as its type
    // name after a load, so it must match letter for letter.
    TNode_GFX_Desc* lit = FindGFXDesc("DynamicLghting");
    ASSERT_NE(lit, nullptr);
    EXPECT_STREQ(lit->GetPanelFile(), "Data\\Editor\\Node GUI\\GFX_PerPixelLight_GUI.txt");
    ASSERT_EQ(lit->GetCompatibleCount(), 1);
    EXPECT_STREQ(lit->GetCompatibleType(0), "Model");
    TNode_GFX_Desc* flare = FindGFXDesc("PtL Flare");
    ASSERT_NE(flare, nullptr);
    EXPECT_STREQ(flare->GetPanelFile(), "Data\\Editor\\Node GUI\\GFX_PL_Flare_GUI.txt");
    ASSERT_EQ(flare->GetCompatibleCount(), 1);
    EXPECT_STREQ(flare->GetCompatibleType(0), "PointLight");
    // Compatibility goes by the pair of names. Both types are known here, yet a direction light
    // may not carry the flare, nor a point light the per-pixel lighting.
    EXPECT_FALSE(IsGFXCompatible("DirectionLight", "PtL Flare"));
    EXPECT_FALSE(IsGFXCompatible("PointLight", "DynamicLghting"));
    // A point light may be carried by a model.
    EXPECT_TRUE(IsGFXCompatible("PointLight", "Attach"));
}

TEST_F(LightNodes, DefaultsAndIcons) {
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight", "A");
    EXPECT_FLOAT_EQ(ambient->R, 0.2f);
    EXPECT_FLOAT_EQ(ambient->G, 0.2f);
    EXPECT_FLOAT_EQ(ambient->B, 0.2f);
    EXPECT_STREQ(ambient->icon.mesh.name, "fonar.EMD");
    EXPECT_STREQ(ambient->icon.mesh.folder, "Data/Editor/Meshes/");
    auto* sun = Add<TNode_DirectionLight>("DirectionLight", "D");
    // White by default: 1 + 1 + 1 = 3.
    EXPECT_FLOAT_EQ(sun->R + sun->G + sun->B, 3.0f);
    EXPECT_STREQ(sun->icon.mesh.name, "arrow.EMD");
    ExpectVec(sun->position, {0, 0, 0});
    auto* lamp = Add<TNode_PointLight>("PointLight", "P");
    EXPECT_FLOAT_EQ(lamp->Radius, 10.0f);
    EXPECT_FLOAT_EQ(lamp->R + lamp->G + lamp->B, 3.0f);
    EXPECT_STREQ(lamp->icon.mesh.name, "Lamp.EMD");
    ExpectVec(lamp->scale, {1, 1, 1});

    auto* flare = Modify<TNode_GFX_PL_Flare>(lamp, "PtL Flare");
    EXPECT_STREQ(flare->TexName, "particle.jpg");
    EXPECT_FLOAT_EQ(flare->Size, 3.0f);
    EXPECT_STREQ(flare->testMesh.name, "Sphere.emd");
    EXPECT_STREQ(flare->testMesh.folder, "Data/Editor/Meshes/");
    EXPECT_STREQ(flare->texture.folder, "Data/Textures/");
    EXPECT_FALSE(flare->QueriesAvailable());  // no device here

    // Clones keep their own fields; the flare's copy keeps its texture and size once attached.
    lamp->Radius = 4;
    lamp->G = 0.5f;
    // The lamp's fields are changed before this call, so 4 and 0.5 in the copy can only come from
    // the original; a freshly made light would show 10 and 1.
    auto* copy = static_cast<TNode_PointLight*>(CloneNode(lamp));
    EXPECT_FLOAT_EQ(copy->Radius, 4.0f);
    EXPECT_FLOAT_EQ(copy->G, 0.5f);
    CopyText(flare->TexName, "spark.png");
    flare->Size = 1.5f;
    // The copy belongs to no node yet. It is attached and listed by hand below, and attaching must
    // not put particle.jpg and size 3 back over the copied values.
    TNode_GFX* flareCopy = flare->GetDesc()->Clone(flare);
    flareCopy->Attach(copy);
    copy->gfx.push_back(flareCopy);
    EXPECT_STREQ(static_cast<TNode_GFX_PL_Flare*>(flareCopy)->TexName, "spark.png");
    EXPECT_FLOAT_EQ(static_cast<TNode_GFX_PL_Flare*>(flareCopy)->Size, 1.5f);
    // The clone was not made through Add, so it joins the scene's object list by hand and the
    // scene holds it from here on.
    g_Scene.objects.push_back(copy);
}

TEST_F(LightNodes, DirectionFollowsTheRotation) {
    auto* sun = Add<TNode_DirectionLight>("DirectionLight", "Sun");
    struct Case {
        Vec3 rotate;  // degrees about x, y, z, as the editor turns a node
        Vec3 direction;
    };
    // The beam starts as (0, -1, 0) and is turned as a row vector, so the result is the negated
    // second row of the matrix. For 90 about z that row is (-1, 0, 0), which gives (1, 0, 0).
    const Case cases[] = {
        {{0, 0, 0}, {0, -1, 0}},    // identity shines straight down
        {{0, 0, 90}, {1, 0, 0}},    // turned about z, it travels along +x
        {{0, 0, -90}, {-1, 0, 0}},
        {{-90, 0, 0}, {0, 0, 1}},
        {{180, 0, 0}, {0, 1, 0}},
        {{0, 90, 0}, {0, -1, 0}},   // turning about its own beam changes nothing
    };
    for (const Case& c : cases) {
        // Back to identity before each case, so that no turn carries over from the one before.
        sun->rotation = Matrix();
        sun->Rotate(c.rotate.x, c.rotate.y, c.rotate.z);
        SCOPED_TRACE(testing::Message() << c.rotate.x << " " << c.rotate.y << " " << c.rotate.z);
        ExpectVec(sun->Direction(), c.direction);
    }
    // Only the rotation counts, not the translation row or the position.
    sun->rotation = MatrixTranslation(5, 6, 7);
    sun->position = {1, 2, 3};
    ExpectVec(sun->Direction(), {0, -1, 0});
}

TEST_F(LightNodes, LitDrawingGathersTheFirstAmbientAndFourDirectionLights) {
    // Four different values, so a swapped channel would show.
    const Vec4 own{0.5f, 0.25f, 1, 0.75f};
    TSceneLights none = TSceneLights::Gather(own);
    EXPECT_FALSE(none.hasAmbient);
    EXPECT_EQ(none.directionCount, 0);
    // Without an ambient light the model's own colour and alpha stand in.
    EXPECT_FLOAT_EQ(none.ambient.x, 0.5f);
    EXPECT_FLOAT_EQ(none.ambient.y, 0.25f);
    EXPECT_FLOAT_EQ(none.ambient.z, 1.0f);
    EXPECT_FLOAT_EQ(none.ambient.w, 0.75f);

    auto* first = Add<TNode_AmbientLight>("AmbientLight", "First");
    first->R = 0.1f;
    first->G = 0.2f;
    first->B = 0.3f;
    Add<TNode_AmbientLight>("AmbientLight", "Second")->R = 0.9f;
    // One light more than is kept. Red runs 0.1, 0.2 and so on while the angle runs 0, 0.3, 0.6
    // radians, so a wrong order, or a colour paired with another light's direction, would show.
    for (int i = 0; i < 5; ++i) {
        auto* d = Add<TNode_DirectionLight>("DirectionLight", ("Sun " + std::to_string(i)).c_str());
        d->R = 0.1f * float(i + 1);
        d->rotation = MatrixRotationZ(float(i) * 0.3f);
    }
    TSceneLights lights = TSceneLights::Gather(own);
    EXPECT_TRUE(lights.hasAmbient);
    EXPECT_FLOAT_EQ(lights.ambient.x, 0.1f);
    EXPECT_FLOAT_EQ(lights.ambient.y, 0.2f);
    EXPECT_FLOAT_EQ(lights.ambient.z, 0.3f);
    // With an ambient light in the scene alpha is 1; the model's own 0.75 is not mixed in.
    EXPECT_FLOAT_EQ(lights.ambient.w, 1.0f);
    ASSERT_EQ(lights.directionCount, 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(lights.dirColour[i].x, 0.1f * float(i + 1));
        EXPECT_FLOAT_EQ(lights.dirColour[i].w, 0.0f);
        // The expected beam is worked out here without calling Direction(). A turn about z leaves
        // z at 0, so x and y describe it fully.
        const Vec3 d = Vec3TransformNormal({0, -1, 0}, MatrixRotationZ(float(i) * 0.3f));
        EXPECT_NEAR(lights.direction[i].x, d.x, 1e-6f);
        EXPECT_NEAR(lights.direction[i].y, d.y, 1e-6f);
        EXPECT_FLOAT_EQ(lights.direction[i].w, 0.0f);
    }

    // The first ambient light gone, the next one in the index takes over.
    DestroyNode(first);
    g_Scene.objects.erase(g_Scene.objects.begin());
    // Gathering again is enough to see the change, as the result is a fresh value read from the
    // index and not an update of the earlier one.
    EXPECT_FLOAT_EQ(TSceneLights::Gather(own).ambient.x, 0.9f);
}

TEST_F(LightNodes, EveryLightPropertyAndBothModifiersSurviveTheSceneFile) {
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight", "Sky");
    ambient->SetPosition(1, 2, 3);
    ambient->R = 0.11f;
    ambient->G = 0.22f;
    ambient->B = 0.33f;
    auto* sun = Add<TNode_DirectionLight>("DirectionLight", "Sun");
    sun->SetPosition(-4, 5, -6);
    // Turned about all three axes, so that a lost or transposed cell changes the result.
    sun->rotation = EulerToMatrix(10, 20, 30, 0);
    sun->R = 0.9f;
    sun->G = 0.8f;
    sun->B = 0.7f;
    auto* lamp = Add<TNode_PointLight>("PointLight", "Lamp");
    lamp->SetPosition(7, 8, 9);
    lamp->Radius = 12.5f;
    lamp->R = 0.4f;
    lamp->G = 0.5f;
    lamp->B = 0.6f;
    auto* flare = Modify<TNode_GFX_PL_Flare>(lamp, "PtL Flare");
    CopyText(flare->TexName, "spark.png");
    flare->Size = 4.25f;
    auto* model = Add<TNode_Model>("Model", "Statue");
    Modify<TNode_GFX_PerPixelLighting>(model, "DynamicLghting");
    // Attaching the lighting sets this flag on the model; the end of the test checks that Release
    // clears it.
    EXPECT_TRUE(model->hiddenInEditor);

    const std::string path = dir.File("scene.xml");
    g_Scene.SaveScene(path.c_str());
    const std::string text = ReadWholeFile(path);
    // The direction light writes its nine matrix cells itself, no "Mat_Rotate".
    EXPECT_EQ(text.find("Mat_Rotate"), std::string::npos);
    // Nodes are saved in scene order and the model comes last, so a first "<sx " after its name
    // means no light before it wrote a scale.
    EXPECT_GT(text.find("<sx "), text.find("Statue"));  // the model's scale, none for the lights

    // A scene of its own: the originals stay alive in g_Scene, and the matrix below is compared
    // with the original sun.
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(path.c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 4u);
    // The cast is unchecked, so the type name is asserted before any field of the derived class is
    // read. The same goes for the other lights below.
    auto* a2 = static_cast<TNode_AmbientLight*>(loaded.objects[0]);
    ASSERT_STREQ(a2->GetDesc()->GetTypeName(), "AmbientLight");
    ExpectVec(a2->position, {1, 2, 3});
    EXPECT_FLOAT_EQ(a2->R, 0.11f);
    EXPECT_FLOAT_EQ(a2->G, 0.22f);
    EXPECT_FLOAT_EQ(a2->B, 0.33f);
    auto* s2 = static_cast<TNode_DirectionLight*>(loaded.objects[1]);
    ASSERT_STREQ(s2->GetDesc()->GetTypeName(), "DirectionLight");
    ExpectVec(s2->position, {-4, 5, -6});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(s2->rotation.m[r][c], sun->rotation.m[r][c], 1e-5f);
    EXPECT_FLOAT_EQ(s2->R, 0.9f);
    EXPECT_FLOAT_EQ(s2->G, 0.8f);
    EXPECT_FLOAT_EQ(s2->B, 0.7f);
    auto* l2 = static_cast<TNode_PointLight*>(loaded.objects[2]);
    ASSERT_STREQ(l2->GetDesc()->GetTypeName(), "PointLight");
    ExpectVec(l2->position, {7, 8, 9});
    EXPECT_FLOAT_EQ(l2->Radius, 12.5f);
    EXPECT_FLOAT_EQ(l2->R, 0.4f);
    EXPECT_FLOAT_EQ(l2->G, 0.5f);
    EXPECT_FLOAT_EQ(l2->B, 0.6f);
    ASSERT_EQ(l2->gfx.size(), 1u);
    auto* f2 = static_cast<TNode_GFX_PL_Flare*>(l2->gfx[0]);
    ASSERT_STREQ(f2->GetDesc()->GetTypeName(), "PtL Flare");
    EXPECT_STREQ(f2->TexName, "spark.png");
    EXPECT_STREQ(f2->texture.name, "spark.png");  // reading the name loads it
    EXPECT_FLOAT_EQ(f2->Size, 4.25f);
    auto* m2 = loaded.objects[3];
    ASSERT_EQ(m2->gfx.size(), 1u);
    EXPECT_STREQ(m2->gfx[0]->GetDesc()->GetTypeName(), "DynamicLghting");
    EXPECT_TRUE(m2->hiddenInEditor);
    // A clean file logs nothing about its lights.
    EXPECT_EQ(LogLinesWith("defaults kept"), 0);
    loaded.ClearScene();
    // Released, the modifier gives the model its own drawing back.
    TNode_GFX* lit = model->gfx[0];
    // Release comes before delete, since it still has to reach the model. The list is cleared
    // last; it held this one modifier, and a dead pointer must not stay behind.
    lit->Release();
    EXPECT_FALSE(model->hiddenInEditor);
    delete lit;
    model->gfx.clear();
}

TEST_F(LightNodes, BadOrMissingValuesKeepTheDefaultsWithOneLogLine) {
    // Three damaged nodes and a whole one. Each bad value sits beside good ones, to show that
    // refusing one neither drops its node nor stops the values after it.
    WriteWholeFile(dir.File("bad.xml"),
                   "<Scene><SceneObjects>"
                   "<Node><Name val=\"Dim\"/><Type val=\"AmbientLight\"/><Properties>"
                   "<R val=\"0.5\"/><G val=\"dark\"/></Properties></Node>"
                   "<Node><Name val=\"Tilted\"/><Type val=\"DirectionLight\"/><Properties>"
                   "<m11 val=\"0\"/><m12 val=\"1\"/><m13 val=\"0\"/><m21 val=\"-1\"/><m22 val=\"0x\"/>"
                   "<m23 val=\"0\"/><m31 val=\"0\"/><m32 val=\"0\"/><m33 val=\"1\"/>"
                   "<R val=\"inf\"/><G val=\"\"/><B val=\"0.25\"/></Properties></Node>"
                   "<Node><Name val=\"Lamp\"/><Type val=\"PointLight\"/><Properties>"
                   "<Radius val=\"-3\"/><R val=\"1e99\"/><G val=\"0.5 \"/><B val=\"nan\"/></Properties>"
                   "<GFX><Type val=\"PtL Flare\"/><Properties><Size val=\"big\"/></Properties></GFX>"
                   "</Node>"
                   "<Node><Name val=\"Fine\"/><Type val=\"PointLight\"/><Properties>"
                   "<Radius val=\"2\"/><R val=\"1\"/><G val=\"1\"/><B val=\"1\"/></Properties></Node>"
                   "</SceneObjects></Scene>");
    TScene loaded;
    ASSERT_EQ(loaded.LoadScene(dir.File("bad.xml").c_str()), 0);
    ASSERT_EQ(loaded.objects.size(), 4u);
    auto* dim = static_cast<TNode_AmbientLight*>(loaded.objects[0]);
    EXPECT_FLOAT_EQ(dim->R, 0.5f);
    EXPECT_FLOAT_EQ(dim->G, 0.2f);  // "dark" refused
    EXPECT_FLOAT_EQ(dim->B, 0.2f);  // missing
    auto* tilted = static_cast<TNode_DirectionLight*>(loaded.objects[1]);
    // The file counts cells from 1 with the row first: m12 is m[0][1] and m21 is m[1][0].
    EXPECT_FLOAT_EQ(tilted->rotation.m[0][1], 1.0f);
    EXPECT_FLOAT_EQ(tilted->rotation.m[1][0], -1.0f);
    EXPECT_FLOAT_EQ(tilted->rotation.m[1][1], 1.0f);  // "0x" refused, identity's cell kept
    // Both "inf" and the empty text leave the default 1, while the blue value after them is still
    // read.
    EXPECT_FLOAT_EQ(tilted->R, 1.0f);
    EXPECT_FLOAT_EQ(tilted->G, 1.0f);
    EXPECT_FLOAT_EQ(tilted->B, 0.25f);
    auto* lamp = static_cast<TNode_PointLight*>(loaded.objects[2]);
    EXPECT_FLOAT_EQ(lamp->Radius, 10.0f);  // a negative radius is refused
    EXPECT_FLOAT_EQ(lamp->R, 1.0f);        // beyond float range
    EXPECT_FLOAT_EQ(lamp->G, 0.5f);        // blanks around a number are fine
    EXPECT_FLOAT_EQ(lamp->B, 1.0f);
    // The flare is kept although neither of its properties could be used; it simply has its
    // defaults.
    ASSERT_EQ(lamp->gfx.size(), 1u);
    auto* flare = static_cast<TNode_GFX_PL_Flare*>(lamp->gfx[0]);
    EXPECT_STREQ(flare->TexName, "particle.jpg");
    EXPECT_FLOAT_EQ(flare->Size, 3.0f);

    // One line for each owner that lost something, naming what it lost.
    EXPECT_EQ(LogLinesWith("defaults kept"), 4);
    EXPECT_EQ(LogLinesWith("AmbientLight \"Dim\": defaults kept for G (not a number), B (missing)"), 1);
    EXPECT_EQ(LogLinesWith("DirectionLight \"Tilted\": defaults kept for m22 (not a number), R (not a number), "
                           "G (not a number)"),
              1);
    // Two different reasons: -3 reads as a number and fails the range, while 1e99 does not fit a
    // float and is reported as not a number. G is absent, since "0.5 " was accepted.
    EXPECT_EQ(LogLinesWith("PointLight \"Lamp\": defaults kept for Radius (out of range), R (not a number), "
                           "B (not a number)"),
              1);
    EXPECT_EQ(LogLinesWith("PtL Flare on \"Lamp\": defaults kept for TexName (missing), Size (not a number)"), 1);
    // The whole node has nothing to report, so its name must not turn up in the log at all.
    EXPECT_EQ(LogLinesWith("\"Fine\""), 0);
    loaded.ClearScene();
}
