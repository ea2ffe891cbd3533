/*
 * Writes scenes as XML into a temporary folder, loads them again and checks what is kept, cut,
 * skipped, reported or refused. Most tests either fill one scene and save it, or write XML by hand
 * and load it into the other. The camera is a global that saving reads and loading sets, so it is
 * reset before each test along with both scenes. The later tests cover the checks that read a
 * saved file back, and the save that replaces a file only after such a check passes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "common/HostileXml.h"
#include "common/TestUtil.h"
#include "engine/TCamera.h"
#include "platform/TextUtil.h"
#include "scene/SceneReadBack.h"
#include "scene/TScene.h"
#include "testtypes/TestTypes.h"
#include "scene/TypeTables.h"

namespace {
class SceneFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterTestTypes(); }
    // The camera outlives the test, so values left by an earlier one would otherwise leak into
    // this one.
    void SetUp() override {
        g_Camera = {};
        saved.Reset();
        loaded.Reset();
    }
    // The scenes hold raw node pointers, and ClearScene releases them. This also runs when an
    // ASSERT has ended the test early.
    void TearDown() override {
        saved.ClearScene();
        loaded.ClearScene();
    }

    // Loads a scene text written into the temporary folder.
    int LoadText(const std::string& xml, TSceneLoadReport* report = nullptr) {
        // The same file is overwritten on each call, and the loaded scene is not cleared here: a
        // test that wants to start from an empty scene calls ClearScene itself.
        WriteWholeFile(dir.File("scene.xml"), xml);
        return loaded.LoadScene(dir.File("scene.xml").c_str(), report);
    }

    // Puts the nodes into the object list only. Tests for controllers write their own root
    // element.
    static std::string Wrap(const std::string& objects) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene><SceneObjects>" + objects +
               "</SceneObjects></Scene>";
    }

    TempDir dir;
    TScene saved, loaded;
};
}  // namespace

TEST_F(SceneFile, RoundTripKeepsEverything) {
    auto* a = static_cast<TestObject*>(CreateNode("TestObject"));
    // Quotes, angle brackets and the ampersand all have a meaning in XML, so this name comes back
    // whole only if saving escapes them and loading undoes it.
    a->SetName("Rock \"big\" <1> & co");
    a->SetTreePath("Props/Rocks");
    a->activeOnStartUp = false;
    a->SetPosition(1.5f, -2.25f, 3.125f);
    // Set directly, since Scale would raise a stepped value this small to 0.01. The file must
    // carry it without applying that limit.
    a->scale = {0.001f, 0.001f, 0.001f};
    a->Rotate(30, 45, 60);
    a->flag = true;
    a->count = -17;
    a->speed = 0.333333f;
    CopyText(a->label, "hello");
    CopyText(a->extra, "own property");
    TNode_GFX* g = CreateGFX("TestGFX");
    // Giving the modifier its owner and listing it on the node are two separate steps. Saving
    // finds modifiers through the node's list.
    g->Attach(a);
    static_cast<TestGFX*>(g)->strength = 0.75f;
    a->gfx.push_back(g);
    // From here the scene holds the node, and TearDown releases it through ClearScene, so the test
    // must not destroy it as well.
    saved.objects.push_back(a);

    TNode* c = CreateNode("TestController");
    c->SetName("Director");
    c->showOnStartUp = false;
    saved.controllers.push_back(c);

    TSceneFolder f;
    CopyText(f.path, "Props/Rocks");
    f.state = 1;
    saved.folders.push_back(f);
    saved.folderIndex = 7;
    g_Camera = {10.5f, -2, 3, -23.5f, 12.25f};

    ASSERT_EQ(saved.SaveScene(dir.File("scene.xml").c_str()), 0);
    // Zeroed so that the camera values checked below can come only from the file.
    g_Camera = {};
    ASSERT_EQ(loaded.LoadScene(dir.File("scene.xml").c_str()), 0);

    EXPECT_FLOAT_EQ(g_Camera.xc, 10.5f);
    EXPECT_FLOAT_EQ(g_Camera.alpha, -23.5f);
    EXPECT_FLOAT_EQ(g_Camera.betta, 12.25f);
    EXPECT_EQ(loaded.folderIndex, 7);
    ASSERT_EQ(loaded.folders.size(), 1u);
    EXPECT_STREQ(loaded.folders[0].path, "Props/Rocks");
    EXPECT_EQ(loaded.folders[0].state, 1);

    ASSERT_EQ(loaded.objects.size(), 1u);
    auto* b = static_cast<TestObject*>(loaded.objects[0]);
    EXPECT_STREQ(b->GetName(), "Rock \"big\" <1> & co");
    EXPECT_STREQ(b->GetTreePath(), "Props/Rocks");
    EXPECT_FALSE(b->activeOnStartUp);
    // The object had only its other start-up flag turned off, and the controller below has the
    // reverse, so a reader that mixed up the two flags would fail here.
    EXPECT_TRUE(b->showOnStartUp);
    // 1.5, -2.25 and 3.125 are exact both in binary and in a few decimals, so they survive the
    // trip through text unchanged. The rotation and speed below are not, hence their tolerance.
    EXPECT_FLOAT_EQ(b->position.x, 1.5f);
    EXPECT_FLOAT_EQ(b->position.y, -2.25f);
    EXPECT_FLOAT_EQ(b->position.z, 3.125f);
    EXPECT_FLOAT_EQ(b->scale.x, 0.001f);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) EXPECT_NEAR(b->rotation.m[r][col], a->rotation.m[r][col], 1e-6f);
    EXPECT_TRUE(b->flag);
    EXPECT_EQ(b->count, -17);
    EXPECT_NEAR(b->speed, 0.333333f, 1e-6f);
    EXPECT_STREQ(b->label, "hello");
    EXPECT_STREQ(b->extra, "own property");
    ASSERT_EQ(b->gfx.size(), 1u);
    EXPECT_EQ(b->gfx[0]->owner, b);
    EXPECT_FLOAT_EQ(static_cast<TestGFX*>(b->gfx[0])->strength, 0.75f);

    ASSERT_EQ(loaded.controllers.size(), 1u);
    EXPECT_STREQ(loaded.controllers[0]->GetName(), "Director");
    EXPECT_FALSE(loaded.controllers[0]->showOnStartUp);
    // Same descriptor pointer, so the node was really created as the type named in the file and
    // not as a plain node.
    EXPECT_EQ(loaded.controllers[0]->GetDesc(), FindNodeDesc("TestController"));

    // Saving what was loaded gives the same text again.
    std::string first = ReadWholeFile(dir.File("scene.xml"));
    // Comparing the whole text also covers fields not checked one by one above. The values were
    // already rounded by the first save, so a second one must not change them any further.
    loaded.SaveScene(dir.File("again.xml").c_str());
    EXPECT_EQ(ReadWholeFile(dir.File("again.xml")), first);
}

TEST_F(SceneFile, WrittenLayoutAndRememberedPath) {
    TNode* c = CreateNode("TestController");
    saved.controllers.push_back(c);
    saved.SaveScene(dir.File("scene.xml").c_str());
    std::string text = ReadWholeFile(dir.File("scene.xml"));
    // A find from position 0 that returns 0 is a test for the start of the text. It pins the
    // declaration, the indentation of two blanks per level and the closing tag on its own line.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n  <Scene>\n    <NumofNodes val=\"1\">\n"
                         "    </NumofNodes>\n", 0), 0u);
    EXPECT_NE(text.find("      <Node>\n        <Name val=\"\">\n        </Name>\n"), std::string::npos);
    EXPECT_NE(text.find("        <Type val=\"TestController\">\n        </Type>\n"), std::string::npos);
    EXPECT_NE(text.find("          <ShowOnStartUp val=\"1\">\n          </ShowOnStartUp>\n"), std::string::npos);
    // A type without position or scale writes neither.
    EXPECT_EQ(text.find("<x "), std::string::npos);
    // The blank after the tag name keeps the search from matching a longer name that merely starts
    // the same.
    EXPECT_EQ(text.find("<sx "), std::string::npos);
    EXPECT_STREQ(saved.sceneFile, "scene.xml");

    // The remembered folder is relative to the working folder, so the test moves there: the full
    // path of Data/x.xml then becomes "/Data/".
    ScopedCwd cwd(dir.Path());
    saved.SaveScene((dir.Path() / "Data" / "x.xml").string().c_str());  // folder need not exist
    EXPECT_STREQ(saved.sceneFolder, "/Data/");
    EXPECT_STREQ(saved.sceneFile, "x.xml");
    // A name without a folder must also clear the "/Data/" remembered from the save before. The
    // file itself lands in the temporary folder, which is the working folder here.
    saved.SaveScene("plain.xml");
    EXPECT_STREQ(saved.sceneFolder, "");
    EXPECT_STREQ(saved.sceneFile, "plain.xml");
}

TEST_F(SceneFile, UnknownAndIncompatibleTypesAreSkipped) {
    TSceneLoadReport report;
    ASSERT_EQ(LoadText(Wrap(
                  "<Node><Name val=\"L\"/><Type val=\"Loader\"/><GFX><Type val=\"TestGFX\"/></GFX></Node>"
                  "<Node><Name val=\"A\"/><Type val=\"TestObject\"/>"
                  "  <GFX><Type val=\"Nope\"/></GFX><GFX><Properties/></GFX>"
                  "  <GFX><Type val=\"TestGFX\"/><Properties><Strength val=\"2\"/></Properties></GFX></Node>"
                  "<Node><Name val=\"B\"/><Type val=\"testobject\"/></Node>") +
                  "<!-- controllers may carry a modifier only when compatible -->",
              &report),
              0);
    // L is dropped together with its modifier because its type is unknown, and B because type
    // names keep their case. Only A is left.
    ASSERT_EQ(loaded.objects.size(), 1u);
    EXPECT_STREQ(loaded.objects[0]->GetName(), "A");
    // A lists three modifiers. The first has an unknown type, the second names no type at all, and
    // only the third is created.
    ASSERT_EQ(loaded.objects[0]->gfx.size(), 1u);
    EXPECT_FLOAT_EQ(static_cast<TestGFX*>(loaded.objects[0]->gfx[0])->strength, 2.0f);
    EXPECT_EQ(report.skippedNodeTypes, (std::vector<std::string>{"Loader", "testobject"}));
    // Only the modifier with an unknown name is reported. The one without a type is dropped
    // silently, and the modifier of the skipped node L is not mentioned either.
    EXPECT_EQ(report.skippedGFXTypes, (std::vector<std::string>{"Nope"}));

    std::string ctrl =
        "<Scene><SceneControllers><Node><Type val=\"TestController\"/><GFX><Type val=\"TestGFX\"/></GFX>"
        "</Node></SceneControllers></Scene>";
    loaded.ClearScene();
    ASSERT_EQ(LoadText(ctrl), 0);
    ASSERT_EQ(loaded.controllers.size(), 1u);
    // Both types are known, but TestGFX is not compatible with TestController. The modifier is
    // left out and the node still loads.
    EXPECT_TRUE(loaded.controllers[0]->gfx.empty());
}

TEST_F(SceneFile, WhatAReaderCannotKeepIsReportedAndARefusedObjectLeftOut) {
    TSceneLoadReport report;
    ASSERT_EQ(LoadText(Wrap("<Node><Name val=\"A\"/><Type val=\"TestObject\"/>"
                            "  <GFX><Type val=\"TestGFX\"/><Properties><Refuse val=\"too big\"/></Properties></GFX>"
                            "  <GFX><Type val=\"TestGFX\"/><Properties><Lose val=\"3 values\"/></Properties></GFX></Node>"
                            "<Node><Name val=\"B\"/><Type val=\"TestObject\"/>"
                            "  <GFX><Type val=\"TestGFX\"/><Properties><Strength val=\"2\"/></Properties></GFX></Node>"),
                       &report),
              0);
    // The refused modifier is gone, its neighbour and the next node stay,
    // and the refusal does not spill over onto them.
    ASSERT_EQ(loaded.objects.size(), 2u);
    // The two cases differ: a refused property removes its whole modifier, while a lost one is
    // only reported and its modifier stays. Of A's two modifiers the second is therefore left.
    ASSERT_EQ(loaded.objects[0]->gfx.size(), 1u);
    ASSERT_EQ(loaded.objects[1]->gfx.size(), 1u);
    // The entries follow the order in the file, and the wording tells a modifier that was left out
    // from one that was kept but lost a value.
    EXPECT_EQ(report.lost, (std::vector<std::string>{"TestGFX on \"A\" left out: too big", "TestGFX \"A\": 3 values"}));
    // Loaded without a report, the modifier is left out all the same.
    loaded.ClearScene();
    ASSERT_EQ(LoadText(Wrap("<Node><Name val=\"A\"/><Type val=\"TestObject\"/>"
                            "<GFX><Type val=\"TestGFX\"/><Properties><Refuse val=\"x\"/></Properties></GFX></Node>")),
              0);
    EXPECT_TRUE(loaded.objects[0]->gfx.empty());
}

TEST_F(SceneFile, PropertyEdgeCases) {
    std::string longName(300, 'q');
    ASSERT_EQ(LoadText(Wrap("<Node><Name val=\"" + longName + "\"/><TreePath val=\"a&amp;b&lt;c&quot;\"/>"
                            "<Type val=\"TestObject\"/><Properties>"
                            "<Mat_Rotate><m22 val=\"5\"/></Mat_Rotate>"
                            "<x/><y val=\"abc\"/><Count val=\"99999999999\"/>"
                            "<Label val=\"a label far longer than its thirty-one character field\"/>"
                            "</Properties></Node>")),
              0);
    ASSERT_EQ(loaded.objects.size(), 1u);
    auto* n = static_cast<TestObject*>(loaded.objects[0]);
    EXPECT_EQ(std::string(n->GetName()), std::string(255, 'q'));
    // The entities are decoded on reading, so &amp; &lt; and &quot; arrive as the single
    // characters they stand for.
    EXPECT_STREQ(n->GetTreePath(), "a&b<c\"");
    // A fresh matrix is the identity. The file gives only m22, whose digits count from 1, so it
    // lands in m[1][1] and the other cells keep their values.
    Matrix expected;
    expected.m[1][1] = 5;
    EXPECT_TRUE(n->rotation == expected);
    EXPECT_EQ(n->position.x, 0.0f);  // no "val": left as it was
    EXPECT_EQ(n->position.y, 0.0f);  // not a number: atof gives 0
    // 99999999999 does not fit into 32 bits. It is held at the largest value, 2147483647, instead
    // of wrapping round.
    EXPECT_EQ(n->count, INT32_MAX);
    EXPECT_EQ(std::strlen(n->label), 31u);
    EXPECT_EQ(n->dirty, 1);  // set to 2, then the load's update ran once
}

// A text longer than its field is cut before a character that no longer
// fits, never inside it: a lead byte left at the end would swallow the
// closing quote when the file is written and read again.
TEST_F(SceneFile, TextsCutToTheirFieldsKeepWholeCharactersAndReadBack) {
    // The field keeps 255 bytes. A cut exactly there would leave the first byte of the last
    // letter, so the whole letter goes and 254 bytes remain.
    const std::string name = std::string(254, 'a') + "\xC3\xA9";                          // 256 bytes
    // The field keeps 31 bytes: 28 + 2 = 30 fit with the first letter, and the three bytes of the
    // second would make 33. It is dropped whole, although one byte is still free.
    const std::string label = std::string(28, 'l') + "\xC3\xA9" + "\xE2\x82\xAC";           // 33 bytes
    ASSERT_EQ(LoadText(Wrap("<Node><Name val=\"" + name + "\"/><Type val=\"TestObject\"/><Properties>"
                            "<Label val=\"" + label + "\"/></Properties></Node>")),
              0);
    ASSERT_EQ(loaded.objects.size(), 1u);
    auto* n = static_cast<TestObject*>(loaded.objects[0]);
    EXPECT_EQ(std::string(n->GetName()), std::string(254, 'a'));
    EXPECT_EQ(std::string(n->label), std::string(28, 'l') + "\xC3\xA9");

    loaded.SaveScene(dir.File("again.xml").c_str());
    std::string why;
    EXPECT_TRUE(SceneReadsBack(loaded, dir.File("again.xml").c_str(), why)) << why;
    // The fixture's other scene serves as a second reader here, so this checks the file itself and
    // not the scene that wrote it.
    ASSERT_EQ(saved.LoadScene(dir.File("again.xml").c_str()), 0);
    ASSERT_EQ(saved.objects.size(), 1u);
    EXPECT_EQ(std::string(saved.objects[0]->GetName()), std::string(254, 'a'));
    EXPECT_EQ(std::string(static_cast<TestObject*>(saved.objects[0])->label), std::string(28, 'l') + "\xC3\xA9");
}

TEST_F(SceneFile, ASaveThatDoesNotReadBackIsCaught) {
    auto* a = static_cast<TestObject*>(CreateNode("TestObject"));
    a->SetName("fine");
    saved.objects.push_back(a);
    saved.SaveScene(dir.File("ok.xml").c_str());
    std::string why;
    EXPECT_TRUE(SceneReadsBack(saved, dir.File("ok.xml").c_str(), why)) << why;

    // A name ending in a lone UTF-8 lead byte (not from a cut) carries the
    // reader over the closing quote: the file no longer loads.
    a->SetName("broken\xC3");
    saved.SaveScene(dir.File("bad.xml").c_str());
    EXPECT_FALSE(SceneReadsBack(saved, dir.File("bad.xml").c_str(), why));
    EXPECT_EQ(why, "the file does not parse: not well-formed XML");

    // A file that lost a node.
    a->SetName("fine");
    saved.SaveScene(dir.File("ok.xml").c_str());
    // Added after the save, so the scene now has two nodes and the file still has one.
    saved.objects.push_back(CreateNode("TestObject"));
    EXPECT_FALSE(SceneReadsBack(saved, dir.File("ok.xml").c_str(), why));
    EXPECT_EQ(why, "objects hold 1 nodes instead of 2");
    // A file that cannot be opened counts as not reading back, the same as one with wrong content.
    EXPECT_FALSE(SceneReadsBack(saved, dir.File("never-written.xml").c_str(), why));
}

TEST_F(SceneFile, AReloadComparesEveryValueNotOnlyTheNodes) {
    auto* a = static_cast<TestObject*>(CreateNode("TestObject"));
    a->SetName("fine");
    a->SetPosition(1.5f, 0, 0);
    saved.objects.push_back(a);
    const std::string path = dir.File("values.xml");
    saved.SaveScene(path.c_str());
    std::string why;
    // Takes only the path and no scene: what the file says is compared with what its own reload
    // would write. SceneReadsBack above needs the scene to compare with.
    EXPECT_TRUE(SceneReloadsSame(path.c_str(), why)) << why;
    const std::string text = ReadWholeFile(path);

    // The node list is the same, a value is not what the reader keeps: the
    // node check passes, the reload names the line.
    struct Case {
        const char* what;
        std::string from, to, why;
    };
    // In the first case 1.5000004 is written again with six decimals and becomes 1.500000, so the
    // line differs. In the second the unknown modifier is skipped on loading, and the next save
    // would lose it without a word.
    const Case cases[] = {
        {"a value the reader rounds", "<x val=\"1.500000\">", "<x val=\"1.5000004\">",
         "\"<x val=\"1.5000004\">\" reads back as \"<x val=\"1.500000\">\""},
        {"an unknown modifier", "</Properties>\n      </Node>",
         "</Properties>\n<GFX><Type val=\"FutureMod\"/></GFX>\n      </Node>",
         "a modifier of type \"FutureMod\" does not load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case edits a fresh copy of the good text, so the changes do not add up.
        std::string edited = text;
        const size_t at = edited.find(c.from);
        // Guards the replace below: if the written layout changes and the pattern is no longer
        // found, the test stops here instead of editing at an invalid position.
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, c.from.size(), c.to);
        WriteWholeFile(path, edited);
        EXPECT_FALSE(SceneReloadsSame(path.c_str(), why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    EXPECT_FALSE(SceneReloadsSame(dir.File("never-written.xml").c_str(), why));
}

TEST_F(SceneFile, PositionIgnoredForTypesWithoutIt) {
    ASSERT_EQ(LoadText("<Scene><SceneControllers><Node><Type val=\"TestController\"/><Properties>"
                       "<x val=\"4\"/><sx val=\"9\"/></Properties></Node></SceneControllers></Scene>"),
              0);
    ASSERT_EQ(loaded.controllers.size(), 1u);
    // The type has neither position nor scale, so the 4 and the 9 in the file are passed over and
    // the defaults 0 and 1 remain.
    EXPECT_EQ(loaded.controllers[0]->position.x, 0.0f);
    EXPECT_EQ(loaded.controllers[0]->scale.x, 1.0f);
}

TEST_F(SceneFile, BrokenFilesFailAndLeaveTheSceneAlone) {
    // Gives the scene one object and, below, a camera value set after the load. Any failed load
    // that touched either would show at the end.
    ASSERT_EQ(LoadText(Wrap("<Node><Type val=\"TestObject\"/></Node>")), 0);
    g_Camera.xc = 42;
    const std::string bad[] = {
        "",
        "not xml at all",
        "<Scene><SceneObjects>",               // truncated
        "<NotAScene/>",
        std::string(100000, '<'),
        std::string(5000, 'x').insert(0, "<Scene>") + std::string(300, ' '),
    };
    // The list ranges from empty and truncated text to well-formed XML with the wrong root. The
    // scene is not cleared between the attempts, so damage from any of them would still be there
    // at the end.
    for (const std::string& text : bad) {
        std::string nested;
        EXPECT_EQ(LoadText(text), E_FAIL) << text.substr(0, 40);
    }
    std::string deep;
    // 5000 open elements, none of them closed: the reader has to turn this down with an ordinary
    // error instead of running out of stack.
    for (int i = 0; i < 5000; ++i) deep += "<a>";
    EXPECT_EQ(LoadText("<Scene>" + deep), E_FAIL);
    for (const HostileXml& h : DeeplyNestedXml("Scene")) EXPECT_EQ(LoadText(h.text), E_FAIL) << h.what;
    EXPECT_EQ(loaded.LoadScene(dir.File("missing.xml").c_str()), E_FAIL);
    // Loading must not clear the old scene or set the camera before the file is known to be good.
    EXPECT_EQ(loaded.objects.size(), 1u);
    EXPECT_EQ(g_Camera.xc, 42.0f);
}

TEST_F(SceneFile, UncreatableFileIsStillReportedAsSaved) {
    // The 0 says nothing about whether a file was written. Code that needs to know has to use
    // SaveSceneSafely, which fails for a missing folder, as tested below.
    EXPECT_EQ(saved.SaveScene("/nonexistent-folder/scene.xml"), 0);
}

TEST_F(SceneFile, TheSafeSaveReplacesTheFileOnlyWithASceneThatReadsBack) {
    auto* a = static_cast<TestObject*>(CreateNode("TestObject"));
    a->SetName("first");
    saved.objects.push_back(a);
    const std::string path = dir.File("scene.xml");
    std::string why;
    ASSERT_EQ(saved.SaveSceneSafely(path.c_str(), why), 0) << why;
    EXPECT_STREQ(saved.sceneFile, "scene.xml");
    // The side file must be gone after a success and, as checked further down, after a failure
    // too.
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
    const std::string good = ReadWholeFile(path);

    // A scene whose file would not load: the old file stays, and so does
    // the remembered scene.
    a->SetName("broken\xC3");
    EXPECT_NE(saved.SaveSceneSafely(path.c_str(), why), 0);
    EXPECT_EQ(why, "the file does not parse: not well-formed XML");
    // Compared byte for byte with the copy taken before, so even a partly overwritten file would
    // be noticed.
    EXPECT_EQ(ReadWholeFile(path), good);
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
    EXPECT_STREQ(saved.sceneFile, "scene.xml");

    // A folder that does not exist, and no name at all.
    a->SetName("second");
    EXPECT_NE(saved.SaveSceneSafely(dir.File("no/such/folder/scene.xml").c_str(), why), 0);
    EXPECT_FALSE(why.empty());
    EXPECT_NE(saved.SaveSceneSafely("", why), 0);
    // The failures before this must leave the scene usable: with a good name and path the same
    // scene saves again.
    EXPECT_EQ(saved.SaveSceneSafely(path.c_str(), why), 0) << why;
    EXPECT_NE(ReadWholeFile(path).find("second"), std::string::npos);
}
