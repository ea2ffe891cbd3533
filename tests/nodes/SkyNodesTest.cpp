// The sky box, sun, billboards and fade without drawing: descriptors, the
// scene file and what a damaged one leaves behind, and the fades that
// "appear" and "vanish" run over their durations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "common/TestUtil.h"
#include "engine/MathHelpers.h"
#include "fixtures/SceneNodeFixture.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "nodes/sky/TNode_Fade.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/sky/TNode_Sun.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TValueContainer.h"

namespace {
// Works with two scenes: nodes made with Add live in the global g_Scene, while Load reads XML into
// the separate member `loaded`. Playing state is read from g_Scene, so the fade tests set it there
// and then drive Update by hand. Checks on damaged input read the log file in the test's own
// directory.
class SkyNodes : public SceneNodeTest {
protected:
    void SetUp() override {
        SceneNodeTest::SetUp();
        g_Scene.Reset();  // declares the fade's value container
    }
    // Counts occurrences, not lines: a text found twice in one line counts twice. The log is read
    // from its beginning each time, so the result covers everything logged in the test so far,
    // including by earlier calls of Load.
    int LogLinesWith(const std::string& text) {
        const std::string log = ReadWholeFile(dir.File("Log.txt"));
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Sends a command with one parameter (none for an empty text).
    static void Send(TNode* n, const char* command, const char* param) {
        // Zeroed, so the parameters that are not filled in are empty texts.
        TCommandParams p = {};
        CopyText(p[0], param);
        // An empty text is sent as a count of 0, which is how the tests reach the case of a
        // command without its parameter.
        n->Command(command, param[0] ? 1 : 0, p);
    }
    // Plays dt seconds in steps of a frame at 100 frames a second.
    static void Play(TNode* n, float seconds) {
        // Rounded, since a product just under a whole number would otherwise lose a step. 1.01
        // gives 101 steps: callers ask for one frame more than the duration, so that rounding
        // errors summed over the steps cannot leave a fade just short of its end.
        for (int i = 0; i < int(std::lround(seconds * 100)); ++i) n->Update(0.01f);
    }
    // One scene file with these nodes' XML in its object list.
    TScene& Load(const std::string& nodes) {
        // The text goes in unescaped, so callers write valid XML themselves.
        WriteWholeFile(dir.File("in.xml"), "<Scene><SceneObjects>" + nodes + "</SceneObjects></Scene>");
        // Nodes from an earlier Load go here, so pointers into the previous result must not be
        // used afterwards.
        loaded.ClearScene();
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void.
        EXPECT_EQ(loaded.LoadScene(dir.File("in.xml").c_str()), 0);
        return loaded;
    }
    // Kept apart from g_Scene so that a round trip can compare the loaded nodes with the
    // originals, which are still alive.
    TScene loaded;
};
}  // namespace

TEST_F(SkyNodes, DescriptorsAsTheTypeTableHasThem) {
    struct Row {
        const char* type;
        const char* category;
        bool cloneable, position;
        int layer;
        const char* valuePanel;
        // Whether live nodes of this type are listed under FindTypeIndex.
        bool indexed;
    };
    const Row rows[] = {
        {"SkyBox", "Enviroment", true, false, -14, "", true},
        {"Sun", "Enviroment", true, true, 20, "", true},
        {"BillBoards", "Geometry", false, true, 11, "", false},
        {"Fade", "PostProcess", false, false, 22, "IDD_Fade", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.type);
        TNode_Desc* d = FindNodeDesc(r.type);
        ASSERT_NE(d, nullptr);
        EXPECT_STREQ(d->GetButtonCaption(), r.type);
        EXPECT_STREQ(d->GetCategory(), r.category);
        EXPECT_STREQ(d->GetKind(), "GeomObj");
        // The panel's path is built from the type name, so renaming a type also changes the file
        // it looks for.
        EXPECT_EQ(std::string(d->GetPanelFile()), std::string("Data\\Editor\\Node GUI\\") + r.type + "_GUI.txt");
        EXPECT_EQ(d->IsCloneable(), r.cloneable);
        EXPECT_TRUE(d->IsVisibleWhenPlaying());
        EXPECT_EQ(d->HasPosition(), r.position);
        EXPECT_FALSE(d->HasScale());
        EXPECT_FALSE(d->HasRotationMatrix());
        EXPECT_STREQ(d->GetValuePanelName(), r.valuePanel);
        // A value container exists exactly when a panel is named; among these four only Fade has
        // one.
        EXPECT_EQ(d->GetValueContainer() != nullptr, r.valuePanel[0] != '\0');
        TNode* n = CreateNode(r.type);
        EXPECT_EQ(n->renderLayer, r.layer);
        std::vector<TNode*>* list = FindTypeIndex(r.type);
        // The list may be null for a type that is not indexed. For an indexed one the new node
        // must be in it exactly once.
        EXPECT_EQ(list && std::count(list->begin(), list->end(), n) == 1, r.indexed);
        DestroyNode(n);
        if (list) {
            // The node is already destroyed; its pointer serves only as an address to look for and
            // is not followed. A node left in the list would be a dangling entry.
            EXPECT_EQ(std::count(list->begin(), list->end(), n), 0);
        }
    }
}

TEST_F(SkyNodes, DefaultsAsCreated) {
    auto* sky = Add<TNode_SkyBox>("SkyBox", "Sky");
    for (const auto& side : sky->sides[0]) {
        EXPECT_STREQ(side.file, "Not Loaded");
        EXPECT_EQ(side.texture.index, -1);
    }
    EXPECT_EQ(sky->currentSet, 0);
    EXPECT_EQ(sky->setCount, 1);
    // Front, Back, Right, Left, Up, Down draw these vertices.
    const int first[6] = {0, 6, 18, 12, 24, 30};
    // Six vertices a face, 36 in all. Right and Left lie the other way round in the buffer than in
    // the side numbers: side 2 starts at 18 and side 3 at 12.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(TNode_SkyBox::FirstVertex(i), first[i]);

    auto* sun = Add<TNode_Sun>("Sun", "Sun");
    EXPECT_FLOAT_EQ(sun->R + sun->G + sun->B, 0.6f);
    const Vec3 up = sun->Direction();
    // The sun's direction is its own y axis, so without any rotation it points straight up.
    EXPECT_FLOAT_EQ(up.y, 1.0f);
    EXPECT_STREQ(sun->icon.mesh.name, "arrow.EMD");
    EXPECT_STREQ(sun->textures[0].name, "corona.tga");
    EXPECT_STREQ(sun->textures[0].folder, "Data/Textures/Sun/");
    EXPECT_STREQ(sun->textures[3].name, "coronaringa.tga");
    EXPECT_FALSE(sun->occlusion.Available());  // no device here

    auto* bb = Add<TNode_BillBoards>("BillBoards", "Stars");
    EXPECT_TRUE(bb->billboards.empty());
    EXPECT_STREQ(bb->TexName, "particle.jpg");
    EXPECT_STREQ(bb->texture.folder, "Data/Textures/");
    EXPECT_FLOAT_EQ(bb->init_overall_power, 1.0f);
    EXPECT_EQ(bb->selectedBillboard, -1);

    auto* fade = Add<TNode_Fade>("Fade", "Fade");
    EXPECT_FLOAT_EQ(fade->R + fade->G + fade->B, 3.0f);
    EXPECT_FLOAT_EQ(fade->opacity, 0.0f);
    EXPECT_FALSE(fade->appearing);
}

TEST_F(SkyNodes, SunGeometry) {
    TNode_Sun* sun = Add<TNode_Sun>("Sun", "Sun");
    // The corona grows from 0.35 below 22 degrees, to 1.1 straight ahead.
    const float sizes[][2] = {{0, 1.1f}, {11, 0.725f}, {22, 0.35f}, {30, 0.35f}};
    // Between the two ends the size falls in a straight line: 0.35 + 0.75 * (22 - angle) / 22, so
    // 11 degrees gives 0.35 + 0.375 = 0.725.
    for (const auto& s : sizes) EXPECT_NEAR(sun->CoronaSizeAt(s[0]), s[1], 1e-5f) << s[0];
    // An element at 0.5 with the sun at (0.9, 0.3) lies across the centre.
    float x = 0, y = 0;
    // Each coordinate is 0.5 + (0.5 - sun) * position along the line: x = 0.5 - 0.4 * 0.5 = 0.3
    // and y = 0.5 + 0.2 * 0.5 = 0.6. A negative position, as in the next call, puts the element on
    // the sun's own side: x = 0.5 + 0.4 * 0.75 = 0.8.
    TNode_Sun::ElementCentre(0.5f, 0.9f, 0.3f, x, y);
    EXPECT_NEAR(x, 0.3f, 1e-6f);
    EXPECT_NEAR(y, 0.6f, 1e-6f);
    TNode_Sun::ElementCentre(-0.75f, 0.9f, 0.3f, x, y);
    EXPECT_NEAR(x, 0.8f, 1e-6f);
    EXPECT_NEAR(y, 0.35f, 1e-6f);
}

TEST_F(SkyNodes, SceneFileRoundTripOfTheFourTypes) {
    auto* sky = Add<TNode_SkyBox>("SkyBox", "Sky");
    // The last name holds an ampersand and quotes, which must be escaped on saving and restored on
    // loading.
    const char* files[6] = {"f.png", "b.png", "r.png", "l.png", "u.png", "d & \"q\".png"};
    for (int i = 0; i < 6; ++i) sky->LoadSide(i, files[i]);
    auto* sun = Add<TNode_Sun>("Sun", "Low sun");
    sun->SetPosition(1, 2, 3);
    sun->rotation = EulerToMatrix(80, 30, 0, 0);
    sun->R = 0.5f;
    sun->G = 0.25f;
    sun->B = 0.125f;
    auto* bb = Add<TNode_BillBoards>("BillBoards", "Lamps");
    bb->SetPosition(-4, 5, 6);
    CopyText(bb->TexName, "glow.png");
    bb->init_overall_power = 0.75f;
    bb->billboards = {{1, 2, 3, 0.5f, 1}, {-1, 0, 7.25f, 2, 0.25f}, {0, 0, 0, 1, 1}};
    auto* fade = Add<TNode_Fade>("Fade", "Curtain");
    fade->R = 0.1f;
    fade->G = 0.2f;
    fade->B = 0.3f;

    const std::string path = dir.File("scene.xml");
    g_Scene.SaveScene(path.c_str());
    const std::string text = ReadWholeFile(path);
    // Compares the exact layout, indentation and line breaks included, so a change to the writer's
    // formatting fails here even if the file still loads.
    EXPECT_NE(text.find("          <Side val=\"f.png\">\n          </Side>\n"), std::string::npos);
    EXPECT_NE(text.find("          <BillBoard>\n            <x val="), std::string::npos);
    // None of the four types reports a rotation matrix in its descriptor, so this element must not
    // appear. The sun's rotation is still saved, as the comparison further down shows.
    EXPECT_EQ(text.find("Mat_Rotate"), std::string::npos);

    // Loading an empty scene first is just a way to get `loaded` cleared; the saved file is then
    // read into it.
    TScene& l = Load("");
    ASSERT_EQ(l.LoadScene(path.c_str()), 0);
    ASSERT_EQ(l.objects.size(), 4u);
    auto* sky2 = static_cast<TNode_SkyBox*>(l.objects[0]);
    ASSERT_STREQ(sky2->GetDesc()->GetTypeName(), "SkyBox");
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(sky2->sides[0][i].file, files[i]);
        EXPECT_STREQ(sky2->sides[0][i].texture.name, files[i]);  // reading the name loads it
        EXPECT_STREQ(sky2->sides[0][i].texture.folder, "Data/Textures/SkyBox/");
    }
    auto* sun2 = static_cast<TNode_Sun*>(l.objects[1]);
    ASSERT_STREQ(sun2->GetDesc()->GetTypeName(), "Sun");
    EXPECT_FLOAT_EQ(sun2->position.y, 2.0f);
    // Compared with a tolerance, since the values went through decimal text.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(sun2->rotation.m[r][c], sun->rotation.m[r][c], 1e-5f);
    EXPECT_FLOAT_EQ(sun2->R, 0.5f);
    EXPECT_FLOAT_EQ(sun2->G, 0.25f);
    EXPECT_FLOAT_EQ(sun2->B, 0.125f);
    auto* bb2 = static_cast<TNode_BillBoards*>(l.objects[2]);
    ASSERT_STREQ(bb2->GetDesc()->GetTypeName(), "BillBoards");
    EXPECT_FLOAT_EQ(bb2->position.z, 6.0f);
    EXPECT_STREQ(bb2->TexName, "glow.png");
    EXPECT_STREQ(bb2->texture.name, "glow.png");
    EXPECT_FLOAT_EQ(bb2->init_overall_power, 0.75f);
    ASSERT_EQ(bb2->billboards.size(), 3u);
    EXPECT_FLOAT_EQ(bb2->billboards[1].x, -1.0f);
    EXPECT_FLOAT_EQ(bb2->billboards[1].z, 7.25f);
    EXPECT_FLOAT_EQ(bb2->billboards[1].size, 2.0f);
    EXPECT_FLOAT_EQ(bb2->billboards[1].power, 0.25f);
    EXPECT_FLOAT_EQ(bb2->billboards[0].size, 0.5f);
    auto* fade2 = static_cast<TNode_Fade*>(l.objects[3]);
    ASSERT_STREQ(fade2->GetDesc()->GetTypeName(), "Fade");
    EXPECT_FLOAT_EQ(fade2->R, 0.1f);
    EXPECT_FLOAT_EQ(fade2->G, 0.2f);
    EXPECT_FLOAT_EQ(fade2->B, 0.3f);
    // A clean file logs nothing about them.
    EXPECT_EQ(LogLinesWith("defaults kept"), 0);
    // The bare type name must not occur anywhere in the log, so this also catches messages worded
    // differently.
    EXPECT_EQ(LogLinesWith("Fade"), 0);
}

TEST_F(SkyNodes, SkySidesAreTakenInOrderAndLaterOnesKeepTheirNames) {
    // Sides have no number of their own: the nth Side element fills side n. The unknown element in
    // between is skipped without using up a place.
    TScene& l = Load("<Node><Name val=\"Sky\"/><Type val=\"SkyBox\"/><Properties>"
                     "<Side val=\"front.png\"/><Other val=\"x\"/><Side val=\"back.png\"/><Side val=\"right.png\"/>"
                     "</Properties></Node>");
    ASSERT_EQ(l.objects.size(), 1u);
    auto* sky = static_cast<TNode_SkyBox*>(l.objects[0]);
    EXPECT_STREQ(sky->sides[0][0].file, "front.png");
    EXPECT_STREQ(sky->sides[0][1].file, "back.png");
    EXPECT_STREQ(sky->sides[0][2].file, "right.png");
    for (int i = 3; i < 6; ++i) {
        EXPECT_STREQ(sky->sides[0][i].file, "Not Loaded");
        EXPECT_EQ(sky->sides[0][i].texture.index, -1);
    }
    // A side without a value, an overlong name, and more than six sides.
    std::string nodes = "<Node><Name val=\"Sky\"/><Type val=\"SkyBox\"/><Properties><Side/>";
    nodes += "<Side val=\"" + std::string(500, 'n') + "\"/>";
    // Nine sides in all: the one without a value takes place 0, the long name place 1, s0 to s3
    // places 2 to 5, and s4 to s6 are the three left over.
    for (int i = 0; i < 7; ++i) nodes += "<Side val=\"s" + std::to_string(i) + "\"/>";
    nodes += "</Properties></Node>";
    TScene& again = Load(nodes);
    auto* sky2 = static_cast<TNode_SkyBox*>(again.objects[0]);
    EXPECT_STREQ(sky2->sides[0][0].file, "Not Loaded");
    // Cut to leave room for the terminating zero.
    EXPECT_EQ(std::string(sky2->sides[0][1].file), std::string(TNode_SkyBox::kFileNameSize - 1, 'n'));
    EXPECT_STREQ(sky2->sides[0][5].file, "s3");
    EXPECT_EQ(LogLinesWith("SkyBox \"Sky\": 3 \"Side\" elements beyond the six ignored"), 1);
    // The only line about this node is the one above, so neither the missing value nor the cut
    // name is reported under it.
    EXPECT_EQ(LogLinesWith("SkyBox \"Sky\""), 1);
}

TEST_F(SkyNodes, HostileValuesKeepTheirDefaultsWithOneLogLineANode) {
    TScene& l = Load(
        "<Node><Name val=\"Sun\"/><Type val=\"Sun\"/><Properties><x val=\"nan\"/><y val=\"1\"/><z val=\"2\"/>"
        "<m11 val=\"1\"/><m12 val=\"0\"/><m13 val=\"0\"/><m21 val=\"0\"/><m22 val=\"huge\"/><m23 val=\"0\"/>"
        "<m31 val=\"0\"/><m32 val=\"0\"/><m33 val=\"1\"/><R val=\"inf\"/><G val=\"0.5\"/><B val=\"0.5\"/>"
        "</Properties></Node>"
        "<Node><Name val=\"Stars\"/><Type val=\"BillBoards\"/><Properties><x val=\"1e999\"/>"
        "<TexName val=\"star.png\"/><init_overall_power val=\"-2\"/>"
        "<BillBoard><x val=\"1\"/><y val=\"2\"/><z val=\"3\"/><size val=\"4\"/><power val=\"0.5\"/></BillBoard>"
        "<BillBoard><x val=\"nan\"/><z val=\"9\"/><power val=\"1e40\"/></BillBoard>"
        "<BillBoard/>"
        "</Properties></Node>"
        "<Node><Name val=\"Curtain\"/><Type val=\"Fade\"/><Properties>"
        "<R val=\"nan\"/><G val=\"7\"/><B val=\"0.5\"/></Properties></Node>");
    ASSERT_EQ(l.objects.size(), 3u);
    auto* sun = static_cast<TNode_Sun*>(l.objects[0]);
    EXPECT_FLOAT_EQ(sun->position.x, 0.0f);
    // The position is taken whole or not at all: y is a valid 1 in the file, but the bad x makes
    // all three keep their defaults. The colour channels below are judged one by one.
    EXPECT_FLOAT_EQ(sun->position.y, 0.0f);
    EXPECT_FLOAT_EQ(sun->rotation.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(sun->R, 0.2f);
    EXPECT_FLOAT_EQ(sun->G, 0.5f);

    auto* bb = static_cast<TNode_BillBoards*>(l.objects[1]);
    EXPECT_TRUE(std::isfinite(bb->position.x));
    EXPECT_STREQ(bb->TexName, "star.png");
    EXPECT_FLOAT_EQ(bb->init_overall_power, 1.0f);
    ASSERT_EQ(bb->billboards.size(), 3u);
    // A value left out or refused is the one read last.
    EXPECT_FLOAT_EQ(bb->billboards[1].x, 1.0f);
    // Billboard 2 has no y or size, and its x and power are refused, so these come from billboard
    // 1; only its z of 9 is its own. The empty third one then inherits that 9.
    EXPECT_FLOAT_EQ(bb->billboards[1].y, 2.0f);
    EXPECT_FLOAT_EQ(bb->billboards[1].z, 9.0f);
    EXPECT_FLOAT_EQ(bb->billboards[1].size, 4.0f);
    EXPECT_FLOAT_EQ(bb->billboards[1].power, 0.5f);
    EXPECT_FLOAT_EQ(bb->billboards[2].z, 9.0f);

    auto* fade = static_cast<TNode_Fade*>(l.objects[2]);
    EXPECT_FLOAT_EQ(fade->R, 1.0f);
    EXPECT_FLOAT_EQ(fade->G, 1.0f);
    EXPECT_FLOAT_EQ(fade->B, 0.5f);

    EXPECT_EQ(LogLinesWith("Sun \"Sun\": defaults kept for m22 (not a number), R (not a number), position"), 1);
    // The log counts billboards from 1, so "BillBoard 2" is billboards[1]. Values merely left out
    // are not reported.
    EXPECT_EQ(LogLinesWith("BillBoards \"Stars\": defaults kept for init_overall_power (out of range), position "
                           "(not a number), BillBoard 2 x (not a number), BillBoard 2 power (not a number)"),
              1);
    EXPECT_EQ(LogLinesWith("Fade \"Curtain\": colour outside 0..1 changed: R, G"), 1);
    // Each quoted name occurs once in the whole log, so all the faults of a node must be gathered
    // into a single line.
    for (const char* owner : {"\"Sun\"", "\"Stars\"", "\"Curtain\""}) EXPECT_EQ(LogLinesWith(owner), 1) << owner;
}

TEST_F(SkyNodes, TooManyBillboardsAreCutWithOneLogLine) {
    std::string nodes = "<Node><Name val=\"Many\"/><Type val=\"BillBoards\"/><Properties>"
                        "<TexName val=\"a.png\"/><init_overall_power val=\"1\"/>";
    for (size_t i = 0; i < TNode_BillBoards::kMaxBillboards + 5; ++i) nodes += "<BillBoard><x val=\"1\"/></BillBoard>";
    nodes += "</Properties></Node>";
    TScene& l = Load(nodes);
    auto* bb = static_cast<TNode_BillBoards*>(l.objects[0]);
    EXPECT_EQ(bb->billboards.size(), TNode_BillBoards::kMaxBillboards);
    // The limit is spelled out in the expected text, so changing kMaxBillboards means changing it
    // here too.
    EXPECT_EQ(LogLinesWith("5 BillBoard elements beyond 20000"), 1);
}

TEST_F(SkyNodes, FadeRunsOverItsDurationWhilePlaying) {
    auto* fade = Add<TNode_Fade>("Fade", "Fade");
    g_Scene.playing = true;
    fade->Start();
    Send(fade, "appear", "2");
    Play(fade, 1);
    EXPECT_NEAR(fade->opacity, 0.5f, 1e-4f);
    Play(fade, 1.01f);
    EXPECT_FLOAT_EQ(fade->opacity, 1.0f);
    Play(fade, 1);
    EXPECT_FLOAT_EQ(fade->opacity, 1.0f);  // stays at full
    // A duration shorter than 0.01 s takes 0.01 s.
    Send(fade, "vanish", "0.001");
    // Half of the 0.01 s minimum, hence half the opacity. With the 0.001 s asked for, the fade
    // would already be over.
    fade->Update(0.005f);
    EXPECT_NEAR(fade->opacity, 0.5f, 1e-4f);
    fade->Update(0.005f);
    EXPECT_FLOAT_EQ(fade->opacity, 0.0f);
    // Zero or unreadable: gone within one frame at 100 frames a second.
    for (const char* d : {"0", "soon", "-3", "nan"}) {
        SCOPED_TRACE(d);
        Send(fade, "appear", d);
        fade->Update(0.01f);
        EXPECT_FLOAT_EQ(fade->opacity, 1.0f);
        Send(fade, "vanish", "0");
        fade->Update(0.01f);
        EXPECT_FLOAT_EQ(fade->opacity, 0.0f);
    }
    // A vanish in the middle of an appear turns back from where it is.
    Send(fade, "appear", "4");
    Play(fade, 1);
    // The capital letter shows that command names ignore case. Opacity is 0.25 after one of four
    // seconds; a vanish over 1 s takes off 1 per second, so 0.1 s later it is 0.15. The duration
    // is that of the full range, not of what is left.
    Send(fade, "Vanish", "1");
    Play(fade, 0.1f);
    EXPECT_NEAR(fade->opacity, 0.15f, 1e-4f);
    // Without a parameter nothing changes; other commands go to the base.
    Send(fade, "appear", "");
    Play(fade, 0.05f);
    // The vanish sent before is still running, undisturbed by the command without a parameter:
    // 0.15 - 0.05 = 0.1.
    EXPECT_NEAR(fade->opacity, 0.1f, 1e-4f);
    Send(fade, "Hide", "");
    EXPECT_FALSE(fade->IsShown());
    // Start and stop clear it; in the editor it shows at full opacity.
    fade->Start();
    EXPECT_FLOAT_EQ(fade->opacity, 0.0f);
    EXPECT_FALSE(fade->appearing);
    g_Scene.playing = false;
    fade->Update(0.01f);
    EXPECT_FLOAT_EQ(fade->opacity, 1.0f);
    fade->Stop();
    EXPECT_FLOAT_EQ(fade->opacity, 0.0f);
}

TEST_F(SkyNodes, BillboardsFadeOverTheirDurationAndZeroSwitchesAtOnce) {
    auto* bb = Add<TNode_BillBoards>("BillBoards", "Stars");
    bb->init_overall_power = 0.2f;
    g_Scene.playing = true;
    bb->Start();
    EXPECT_FLOAT_EQ(bb->currentPower, 0.2f);
    EXPECT_FLOAT_EQ(bb->targetPower, 0.2f);
    Send(bb, "appear", "2");
    Play(bb, 1);
    // Fading starts from the current power at 1 / duration per second: 0.2 + 0.5 = 0.7. It heads
    // for full power, not back to init_overall_power.
    EXPECT_NEAR(bb->currentPower, 0.7f, 1e-4f);
    Play(bb, 1.01f);
    EXPECT_FLOAT_EQ(bb->currentPower, 1.0f);
    Send(bb, "vanish", "4");
    Play(bb, 2);
    EXPECT_NEAR(bb->currentPower, 0.5f, 1e-4f);
    Play(bb, 2.01f);
    EXPECT_FLOAT_EQ(bb->currentPower, 0.0f);
    // Zero, negative or unreadable durations switch before the next frame.
    for (const char* d : {"0", "-1", "later"}) {
        SCOPED_TRACE(d);
        Send(bb, "appear", d);
        // Checked before any Update: here the command itself makes the switch, whereas Fade needs
        // one more frame.
        EXPECT_FLOAT_EQ(bb->currentPower, 1.0f);
        // A frame of no length must not disturb the value just set.
        bb->Update(0);
        EXPECT_FLOAT_EQ(bb->currentPower, 1.0f);
        Send(bb, "vanish", d);
        EXPECT_FLOAT_EQ(bb->currentPower, 0.0f);
    }
    // Without a parameter nothing changes.
    Send(bb, "appear", "");
    Play(bb, 1);
    EXPECT_FLOAT_EQ(bb->currentPower, 0.0f);
    // Not playing, nothing moves.
    Send(bb, "appear", "1");
    g_Scene.playing = false;
    Play(bb, 1);
    // The command was accepted while playing, but Update leaves the power alone once playing has
    // stopped.
    EXPECT_FLOAT_EQ(bb->currentPower, 0.0f);
    // Stopping shows the node again at its starting brightness.
    bb->Show(false);
    bb->Stop();
    EXPECT_TRUE(bb->IsShown());
    EXPECT_FLOAT_EQ(bb->currentPower, 0.2f);
}

TEST_F(SkyNodes, BillboardColourFollowsPowerAndOverallBrightness) {
    auto* bb = Add<TNode_BillBoards>("BillBoards", "Stars");
    const TNode_BillBoards::Billboard one{0, 0, 0, 1, 1};
    bb->currentPower = 1;
    EXPECT_EQ(bb->ColourOf(one), 0xFFFFFFFFu);
    bb->currentPower = 0.5f;
    // Half of 255 is 127.5, cut to 0x7F. Alpha is scaled along with the three colours.
    EXPECT_EQ(bb->ColourOf(one), 0x7F7F7F7Fu);
    // Brighter than full saturates instead of wrapping round to dim.
    bb->currentPower = 1;
    EXPECT_EQ(bb->ColourOf({0, 0, 0, 1, 1.5f}), 0xFFFFFFFFu);
    // Negative power is held at zero for the same reason.
    EXPECT_EQ(bb->ColourOf({0, 0, 0, 1, -1}), 0u);
    // A billboard sits in the node's frame: turned, then moved.
    bb->SetPosition(10, 0, 0);
    bb->rotation = MatrixRotationY(3.14159265f / 2);
    // The quarter turn takes (1, 2, 0) to (0, 2, -1), and the move then adds 10 to x. Moving
    // before turning would give (0, 2, -11) instead.
    const Vec3 at = bb->WorldPosition({1, 2, 0, 1, 1});
    EXPECT_NEAR(at.x, 10.0f, 1e-5f);
    EXPECT_NEAR(at.y, 2.0f, 1e-5f);
    EXPECT_NEAR(at.z, -1.0f, 1e-5f);
}
