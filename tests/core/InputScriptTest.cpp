// Input scripts: what a line means, what a bad line says, and how the
// events reach the platform's input state and the window's messages.
#include <gtest/gtest.h>

#include <memory>

#include "app/TInputScript.h"
#include "common/TestUtil.h"
#include "platform/InputKeys.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformInput.h"
#include "platform/PlatformWindow.h"

namespace {
std::vector<PlatformMessage> TakeMessages(uint32_t only = 0) {
    std::vector<PlatformMessage> out;
    PlatformMessage m;
    while (PeekPlatformMessage(m, true))
        if (!only || m.message == only) out.push_back(m);
    return out;
}
}  // namespace

TEST(InputScript, LinesBecomeEvents) {
    TInputScript script;
    std::string why;
    ASSERT_TRUE(script.Parse("# a comment\n\n0 move 10 20\n0.5 click right  # trailing comment\n"
                             "1 key Left Shift\n1.5 text aB#\n2 close\n",
                             why))
        << why;
    const auto& e = script.Events();
    ASSERT_EQ(e.size(), 16u);
    EXPECT_EQ(e[0].kind, TScriptEvent::Move);
    EXPECT_EQ(e[0].x, 10);
    EXPECT_EQ(e[0].y, 20);
    EXPECT_EQ(e[1].kind, TScriptEvent::ButtonDown);
    EXPECT_EQ(e[1].button, 1);
    EXPECT_FLOAT_EQ(e[1].time, 0.5f);
    EXPECT_EQ(e[2].kind, TScriptEvent::ButtonUp);
    EXPECT_EQ(e[3].key, DIK_LSHIFT);
    EXPECT_EQ(e[4].kind, TScriptEvent::KeyUp);
    // "a": A down, up; "B": Shift down, B down, B up, Shift up; "#": Shift and 3.
    EXPECT_EQ(e[5].key, DIK_A);
    EXPECT_EQ(e[7].key, DIK_LSHIFT);
    EXPECT_EQ(e[8].key, DIK_B);
    EXPECT_EQ(e[12].key, DIK_3);
    EXPECT_EQ(e[15].kind, TScriptEvent::Close);
    EXPECT_FLOAT_EQ(script.EndTime(), 2.0f);
}

TEST(InputScript, BadLinesNameTheirLine) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"soon move 1 2", "line 1: 'soon' is not a time"},
        {"-1 move 1 2", "not a time"},
        {"1 move 1 2\n0.5 move 1 2", "line 2: the time goes back"},
        {"0 move 1", "move needs the pixel X Y"},
        {"0 move 1 2 3", "move needs the pixel X Y"},
        {"0 move 1 99999", "move needs the pixel X Y"},
        {"0 click sideways", "click takes left, right or middle"},
        {"0 key Frobnicator", "no key is named 'Frobnicator'"},
        {"0 key", "no key is named ''"},
        {"0 text", "text needs the characters"},
        {"0 text caf\xc3\xa9", "no key types"},
        {"0 close now", "close takes nothing"},
        {"0 jump", "unknown command 'jump'"},
        {"0 move nan 2", "move needs the pixel X Y"},
        {"inf move 1 2", "is not a time"},
    };
    for (const Case& c : cases) {
        TInputScript script;
        std::string why;
        EXPECT_FALSE(script.Parse(c.text, why, "s.txt")) << c.text;
        EXPECT_NE(why.find(c.message), std::string::npos) << c.text << " -> " << why;
        EXPECT_EQ(why.rfind("s.txt line ", 0), 0u) << why;
        EXPECT_TRUE(script.Events().empty());
    }
    TInputScript script;
    std::string why;
    EXPECT_FALSE(script.Parse("0 text " + std::string(2000, 'a'), why));
    EXPECT_NE(why.find("longer than 1024"), std::string::npos) << why;
}

TEST(InputScript, LoadRefusesMissingAndOversizedFiles) {
    TempDir dir;
    TInputScript script;
    std::string why;
    EXPECT_FALSE(script.Load(dir.File("none.txt"), why));
    EXPECT_NE(why.find("cannot read the script"), std::string::npos);
    WriteWholeFile(dir.File("big.txt"), std::string(TInputScript::kMaxFileBytes + 10, '\n'));
    EXPECT_FALSE(script.Load(dir.File("big.txt"), why));
    EXPECT_NE(why.find("larger than 1 MB"), std::string::npos);
    WriteWholeFile(dir.File("ok.txt"), "0 move 5 5\n");
    EXPECT_TRUE(script.Load(dir.File("ok.txt"), why)) << why;
}

// Events go where the window system's would: the input state the engine
// reads and the window's messages. Each press or release gets a step of
// its own; nothing is fed before its time.
TEST(InputScript, FeedGoesThroughThePlatformInput) {
    PinSoftwareGlDriver();
    ASSERT_TRUE(PlatformInit());
    auto window = PlatformWindow::Create("script", 0, 0, 200, 100, PlatformWindow::kCaption, nullptr);
    ASSERT_TRUE(window);
    FlushPlatformMessages();
    PlatformInput& input = PlatformInput::Get();
    input.Clear();

    TInputScript script;
    std::string why;
    ASSERT_TRUE(script.Parse("0.1 move 10 20\n0.1 move 40 25\n0.1 down\n0.1 up\n0.2 keydown Space\n0.3 close\n", why))
        << why;
    script.Feed(window.get(), 0.05f);
    EXPECT_TRUE(TakeMessages(WM_MOUSEMOVE).empty()) << "nothing before its time";

    script.Feed(window.get(), 0.1f);  // both moves and the press
    std::vector<PlatformMessage> moves = TakeMessages(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(MouseX(moves[1].lParam), 40);
    EXPECT_EQ(MouseY(moves[1].lParam), 25);
    int dx = 0, dy = 0, wheel = 0;
    uint8_t buttons[4] = {};
    input.TakeMouse(dx, dy, wheel, buttons);
    EXPECT_EQ(dx, 30);
    EXPECT_EQ(dy, 5);
    EXPECT_TRUE(buttons[0] & 0x80) << "the press is seen before its release";

    script.Feed(window.get(), 0.1f);  // the release
    EXPECT_EQ(TakeMessages(WM_LBUTTONUP).size(), 1u);
    input.TakeMouse(dx, dy, wheel, buttons);
    EXPECT_FALSE(buttons[0] & 0x80);
    EXPECT_FALSE(input.KeyState()[DIK_SPACE] & 0x80);

    script.Feed(window.get(), 0.25f);
    EXPECT_TRUE(input.KeyState()[DIK_SPACE] & 0x80);
    std::vector<PlatformMessage> keys = TakeMessages(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, VK_SPACE);
    EXPECT_FALSE(script.Done());

    script.Feed(window.get(), 1.0f);
    std::vector<PlatformMessage> closing = TakeMessages(WM_SYSCOMMAND);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].wParam, SC_CLOSE);
    EXPECT_TRUE(script.Done());
    input.Clear();
    window.reset();
    PlatformShutdown();
}
