#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "nodes/BuiltinTypes.h"
#include "platform/TextUtil.h"
#include "scene/SceneReadBack.h"
#include "scene/TNode_DualTriger.h"
#include "scene/TNode_Triger.h"
#include "scene/TScene.h"
#include "testtypes/TestTypes.h"
#include "scene/TypeTables.h"

namespace {
// Triggers send through g_Scene, so these tests use the program's scene.
class Triggers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RegisterBuiltinTypes();
        RegisterTestTypes();
    }
    void SetUp() override { TestEvents().clear(); }
    void TearDown() override {
        g_Scene.ClearScene();
        g_Scene.playing = false;
    }

    static TNode* Add(const char* type, const char* name) {
        TNode* n = CreateNode(type);
        n->SetName(name);
        g_Scene.objects.push_back(n);
        return n;
    }
    static CommandRecord Record(const char* target, const char* command, const char* p1 = "") {
        CommandRecord r;
        CopyText(r.target, target);
        CopyText(r.command, command);
        CopyText(r.params[0], p1);
        return r;
    }
    // Runs frames of dt and returns the times (frame end) at which events arrived.
    static std::vector<std::pair<float, std::string>> Run(float seconds, float dt) {
        std::vector<std::pair<float, std::string>> log;
        float t = 0;
        for (int i = 0; t < seconds - 1e-4f; ++i) {
            size_t before = TestEvents().size();
            g_Scene.Update(dt);
            t = (i + 1) * dt;
            for (size_t e = before; e < TestEvents().size(); ++e)
                if (TestEvents()[e].rfind("cmd:", 0) == 0) log.emplace_back(t, TestEvents()[e]);
        }
        return log;
    }
};
}  // namespace

TEST_F(Triggers, TrigerSendsOnceAfterItsTimeAndAgainWhenReactivated) {
    Add("TestObject", "Lamp");
    auto* t = static_cast<TNode_Triger*>(Add("Triger", "T"));
    t->timeToSend = 2;
    t->commands.push_back(Record("Lamp", "hide", "x"));
    t->commands.push_back(Record("Nobody", "Show"));  // no such node: skipped
    g_Scene.Play();
    auto log = Run(4, 0.5f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FLOAT_EQ(log[0].first, 2.5f);  // countdown reaches exactly 0 at 2.0: sent the frame after
    EXPECT_EQ(log[0].second, "cmd:Lamp:hide:x");
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(g_Scene.FindNode("Lamp")->IsShown());  // the base handles "hide" in any case

    TCommandParams none = {};
    SendCommand("T", "ACTIVATE", none);
    log = Run(3, 0.5f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_FLOAT_EQ(log[0].first, 2.5f);
    SendCommand("t", "Activate", none);  // node names keep their case
    EXPECT_FALSE(t->IsActive());
}

TEST_F(Triggers, TrigerActivatingItselfRepeats) {
    Add("TestObject", "Lamp");
    auto* t = static_cast<TNode_Triger*>(Add("Triger", "Loop"));
    t->timeToSend = 1;
    t->commands.push_back(Record("Lamp", "Blink"));
    t->commands.push_back(Record("Loop", "Activate"));
    g_Scene.Play();
    auto log = Run(5, 0.25f);
    std::vector<float> times;
    for (auto& e : log) times.push_back(e.first);
    EXPECT_EQ(times, (std::vector<float>{1.25f, 2.5f, 3.75f, 5.0f}));
}

TEST_F(Triggers, TrigerWaitsOnlyWhilePlaying) {
    Add("TestObject", "Lamp");
    auto* t = static_cast<TNode_Triger*>(Add("Triger", "T"));
    t->commands.push_back(Record("Lamp", "Blink"));
    t->Activate(true);
    EXPECT_TRUE(Run(2, 0.5f).empty());
}

TEST_F(Triggers, DualTrigerSequences) {
    // Each send re-arms the countdown with a delay, and a countdown that
    // reaches exactly 0 fires on the next frame: with frames of 0.125 s a
    // delay of 1 s is 9 frames and a delay of 0.5 s is 5.
    struct Case {
        bool sendBoth;
        std::vector<const char*> targets;
        std::vector<std::pair<int, std::string>> expected;  // frame, event
    };
    const Case cases[] = {
        {true, {"T1", "T2", "T3"},
         {{9, "cmd:T1:on:a"}, {9, "cmd:T2:off:b"}, {18, "cmd:T2:on:a"}, {18, "cmd:T3:off:b"},
          {27, "cmd:T3:on:a"}, {27, "cmd:T1:off:b"}, {36, "cmd:T1:on:a"}, {36, "cmd:T2:off:b"}}},
        {false, {"T1", "T2"},
         {{9, "cmd:T1:on:a"}, {14, "cmd:T1:off:b"}, {23, "cmd:T2:on:a"}, {28, "cmd:T2:off:b"},
          {37, "cmd:T1:on:a"}}},
        {true, {"T1"},  // one target: alternates even when both are asked for
         {{9, "cmd:T1:on:a"}, {14, "cmd:T1:off:b"}, {23, "cmd:T1:on:a"}, {28, "cmd:T1:off:b"},
          {37, "cmd:T1:on:a"}}},
    };
    for (const Case& c : cases) {
        for (const char* n : {"T1", "T2", "T3"}) Add("TestObject", n);
        auto* d = static_cast<TNode_DualTriger*>(Add("DualTriger", "D"));
        d->sendBoth = c.sendBoth;
        CopyText(d->cmd1Name, "on");
        CopyText(d->cmd1P[0], "a");
        CopyText(d->cmd2Name, "off");
        CopyText(d->cmd2P[0], "b");
        d->delay1 = 1.0f;
        d->delay2 = 0.5f;
        for (const char* n : c.targets) {
            std::array<char, kTargetNameSize> t{};
            CopyText(t.data(), t.size(), n);
            d->targets.push_back(t);
        }
        g_Scene.Play();
        auto log = Run(38 * 0.125f, 0.125f);
        std::vector<std::pair<int, std::string>> got;
        for (auto& e : log) got.emplace_back(static_cast<int>(e.first / 0.125f + 0.5f), e.second);
        EXPECT_EQ(got, c.expected) << "sendBoth " << c.sendBoth << ", " << c.targets.size() << " targets";
        g_Scene.ClearScene();
        TestEvents().clear();
    }
}

TEST_F(Triggers, DualTrigerCutsLongParametersAtStart) {
    auto* d = static_cast<TNode_DualTriger*>(Add("DualTriger", "D"));
    std::string longText(200, 'p');
    CopyText(d->cmd1P[4], longText.c_str());
    d->Start();
    EXPECT_EQ(std::string(d->params1[4]), std::string(31, 'p'));
}

// A parameter of 30 'x' and a two-byte letter is 32 bytes, one more than its
// field holds: the letter goes whole, and the scene still saves and loads.
TEST_F(Triggers, LongParameterIsCutBeforeACharacterAndTheSceneReadsBack) {
    TempDir dir;
    const std::string param = std::string(30, 'x') + "\xC3\xA9";
    WriteWholeFile(dir.File("in.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene><SceneControllers><Node><Name val=\"T\"/>"
                   "<Type val=\"Triger\"/><Properties><command><Node val=\"A\"/><command val=\"Show\"/>"
                   "<p1 val=\"" + param + "\"/></command></Properties></Node></SceneControllers></Scene>");
    TScene scene;
    scene.Reset();
    ASSERT_EQ(scene.LoadScene(dir.File("in.xml").c_str()), 0);
    ASSERT_EQ(scene.controllers.size(), 1u);
    auto* t = static_cast<TNode_Triger*>(scene.controllers[0]);
    ASSERT_EQ(t->commands.size(), 1u);
    EXPECT_EQ(std::string(t->commands[0].params[0]), std::string(30, 'x'));
    scene.SaveScene(dir.File("out.xml").c_str());
    std::string why;
    EXPECT_TRUE(SceneReadsBack(scene, dir.File("out.xml").c_str(), why)) << why;
}
