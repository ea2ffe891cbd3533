// Input scripts: what a line means, what a bad line says, and how the
// events reach the platform's input state and the window's messages.
#include <gtest/gtest.h>

#include <memory>

#include "app/TInputScript.h"
#include "engine/TInputDevices.h"
#include "common/TestUtil.h"
#include "platform/InputKeys.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformInput.h"
#include "platform/PlatformWindow.h"
#include "platform/ScriptedFileAnswers.h"

namespace {
// Empties the whole queue even when only one kind is wanted: messages of other kinds are removed
// and dropped. Ask once per step for the kind that matters, because a second call finds nothing.
// Zero keeps all kinds.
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
    // The comment line and the blank line yield no events. A '#' after a blank ends its line,
    // while the one in "aB#" is text to type.
    ASSERT_TRUE(script.Parse("# a comment\n\n0 move 10 20\n0.5 click right  # trailing comment\n"
                             "1 key Left Shift\n1.5 text aB#\n2 close\n",
                             why))
        << why;
    const auto& e = script.Events();
    // One move, two for the click, two for the key, two for "a", four each for "B" and "#", which
    // need Shift, and one close: 1+2+2+2+4+4+1 = 16. The indexes below follow from this.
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
    // The end time is that of the last line, 2 close.
    EXPECT_FLOAT_EQ(script.EndTime(), 2.0f);
}

// The characters the key events of a script type, Shift taken into account.
static std::string Typed(const std::vector<TScriptEvent>& events) {
    // Plays the key events back: Shift events only switch the state, another key's press looks up
    // its character, and releases add nothing. Shift down, B down, B up, Shift up gives "B". A key
    // listed twice in the table would add two characters.
    std::string out;
    bool shift = false;
    for (const TScriptEvent& e : events) {
        if (e.key == DIK_LSHIFT) shift = e.kind == TScriptEvent::KeyDown;
        else if (e.kind == TScriptEvent::KeyDown)
            for (const TKeyCharEntry& k : TInputDevices::kCharTable)
                if (k.key == e.key) out += shift ? k.shifted : k.normal;
    }
    return out;
}

TEST(InputScript, WidgetDragWheelSelectAndFileLines) {
    TInputScript script;
    std::string why;
    ASSERT_TRUE(script.Parse("0 click IDB_OK\n1 click IDB right\n2 dclick LIST\n3 drag 10 20 60 -30 right\n"
                             "4 wheel -2\n5 select IDC Two  words   # a comment\n6 file /tmp/a b#1.txt\n"
                             "7 file cancel\n8 move IDB\n9 click right\n",
                             why))
        << why;
    const auto& e = script.Events();
    // Three events for each of the two widget clicks, five for the double click, eight for the
    // drag, one each for wheel, select, the two file lines and the move, and two for the last
    // click: 6+5+8+5+2 = 26.
    ASSERT_EQ(e.size(), 26u);
    EXPECT_EQ(e[0].kind, TScriptEvent::MoveToWidget);
    EXPECT_EQ(e[0].id, "IDB_OK");
    EXPECT_EQ(e[1].kind, TScriptEvent::ButtonDown);
    // With no button named, a click uses the left one, number 0.
    EXPECT_EQ(e[1].button, 0);
    EXPECT_EQ(e[2].kind, TScriptEvent::ButtonUp);
    EXPECT_EQ(e[3].id, "IDB");
    EXPECT_EQ(e[4].button, 1);
    EXPECT_EQ(e[5].button, 1);
    // A double click: two clicks, each pressed and released in one frame.
    EXPECT_EQ(e[6].id, "LIST");
    // Events 7 to 10 are press, release, press, release, so the odd indexes are the presses.
    for (int i = 7; i < 11; ++i) {
        EXPECT_EQ(e[size_t(i)].kind, i % 2 ? TScriptEvent::ButtonDown : TScriptEvent::ButtonUp);
        EXPECT_TRUE(e[size_t(i)].sameFrame);
    }
    // The drag: to the start, press, five steps each in a frame of its own, release.
    EXPECT_EQ(e[11].kind, TScriptEvent::Move);
    EXPECT_EQ(e[11].x, 10);
    // The move to the start may share its frame with the press; only the steps after the press end
    // theirs.
    EXPECT_FALSE(e[11].endsFrame);
    EXPECT_EQ(e[12].kind, TScriptEvent::ButtonDown);
    EXPECT_EQ(e[12].button, 1);
    for (int k = 1; k <= TInputScript::kDragSteps; ++k) {
        const TScriptEvent& step = e[size_t(12 + k)];
        EXPECT_EQ(step.kind, TScriptEvent::Move);
        EXPECT_TRUE(step.endsFrame);
        // The drag goes from (10,20) to (60,-30), so a step is 10 pixels on each axis: k=1 gives
        // (20,10) and k=5 the end point. Negative coordinates are allowed here.
        EXPECT_EQ(step.x, 10 + 50 * k / 5);
        EXPECT_EQ(step.y, 20 - 50 * k / 5);
    }
    EXPECT_EQ(e[18].kind, TScriptEvent::ButtonUp);
    EXPECT_EQ(e[18].button, 1);
    EXPECT_EQ(e[19].kind, TScriptEvent::Wheel);
    EXPECT_EQ(e[19].wheel, -2);
    EXPECT_EQ(e[20].kind, TScriptEvent::SelectRow);
    EXPECT_EQ(e[20].id, "IDC");
    // The two blanks inside the row's text are kept, while those before the comment are cut off
    // with it.
    EXPECT_EQ(e[20].text, "Two  words");
    // Lines count from 1, and the event keeps its number so that a failure during the run can
    // still name the line.
    EXPECT_EQ(e[20].line, 6);
    EXPECT_EQ(e[21].kind, TScriptEvent::FileAnswer);
    // A path may hold blanks, and a '#' inside a word does not start a comment.
    EXPECT_EQ(e[21].text, "/tmp/a b#1.txt");
    // Cancelling is stored as an empty path.
    EXPECT_EQ(e[22].text, "") << "cancel";
    EXPECT_EQ(e[23].kind, TScriptEvent::MoveToWidget);
    // "right" is read as the button and not as a widget's ID, so no move to a widget comes before
    // the press.
    EXPECT_EQ(e[24].kind, TScriptEvent::ButtonDown) << "click right: at the pointer";
    EXPECT_EQ(e[24].button, 1);
}

// A comment after text is not typed; a '#' inside a word is, and "\#"
// types one where it would start a comment.
TEST(InputScript, TextStopsAtItsComment) {
    // The cases compare the characters that come out of the key events, so they cover the choice
    // of key and the use of Shift along with the comment rule.
    struct Case {
        const char* line;
        const char* typed;
    } cases[] = {
        {"0.5 text Hello, World!  # typed key by key", "Hello, World!"},
        {"0 text aB#", "aB#"},
        {"0 text \\#1 and a#b \\# # the rest", "#1 and a#b #"},
        {"0 text ~`{}|?<>:\"", "~`{}|?<>:\""},
        {"0 text a\t#b", "a"},  // a tab is a blank too
    };
    for (const Case& c : cases) {
        TInputScript script;
        std::string why;
        ASSERT_TRUE(script.Parse(c.line, why)) << c.line << ": " << why;
        EXPECT_EQ(Typed(script.Events()), c.typed) << c.line;
    }
}

TEST(InputScript, BadLinesNameTheirLine) {
    // Besides wrong words and counts, the cases hold the limits. A time must be finite, not
    // negative and not earlier than the line before; a wheel count must be whole and not zero, and
    // 101 is too many; a slide's fraction stays within 0 and 1.
    struct Case {
        // Bytes are written as hex escapes. The euro sign's literal is split before the "5", which
        // would otherwise be read as part of the escape. The refused UTF-8 covers a sequence cut
        // short, an overlong form (C0 AF), a surrogate (ED A0 80), a value above U+10FFFF (F4 90
        // 80 80) and a lone continuation byte (80).
        const char* text;
        // Only a part of the full message; it is searched for, not compared whole.
        const char* message;
    } cases[] = {
        {"soon move 1 2", "line 1: 'soon' is not a time"},
        {"-1 move 1 2", "not a time"},
        {"1 move 1 2\n0.5 move 1 2", "line 2: the time goes back"},
        {"0 move 1", "move needs the pixel X Y"},
        {"0 move 1 2 3", "move needs the pixel X Y"},
        {"0 move 1 99999", "move needs the pixel X Y"},
        {"0 click IDB sideways", "click takes left, right or middle, not 'sideways'"},
        {"0 down sideways", "down takes left, right or middle"},
        {"0 click IDB right now", "click takes a widget's ID and a button, no more"},
        {"0 dclick A B C", "dclick takes a widget's ID and a button, no more"},
        {"0 move A B", "move needs the pixel X Y or a widget's ID"},
        {"0 move 7", "move needs the pixel X Y or a widget's ID"},
        {"0 move#x 1 2", "unknown command 'move#x'"},
        {"0 drag 1 2 3", "drag needs the pixels X Y X2 Y2"},
        {"0 drag 1 2 3 4 5 6", "drag needs the pixels X Y X2 Y2"},
        {"0 drag 1 2 3 40000", "drag needs the pixels X Y X2 Y2"},
        {"0 drag 1 2 3 4 sideways", "drag takes left, right or middle"},
        {"0 wheel", "wheel needs a whole number"},
        {"0 wheel 0", "wheel needs a whole number"},
        {"0 wheel 1.5", "wheel needs a whole number"},
        {"0 wheel 101", "wheel needs a whole number"},
        {"0 wheel 1 2", "wheel needs a whole number"},
        {"0 slide", "slide needs a widget's ID and a fraction"},
        {"0 slide SL", "slide needs a widget's ID and a fraction"},
        {"0 slide SL 1.5", "slide needs a widget's ID and a fraction"},
        {"0 slide SL -0.1", "slide needs a widget's ID and a fraction"},
        {"0 slide 0.5 0.5", "slide needs a widget's ID and a fraction"},
        {"0 select", "select needs a widget's ID and the row's text"},
        {"0 select LB   # no row", "select needs a widget's ID and the row's text"},
        {"0 file", "file needs a path or cancel"},
        {"0 file # a comment only", "file needs a path or cancel"},
        {"0 text @", "no key types '@'"},
        {"0 text a\tb", "no key types U+0009"},
        {"0 text caf\xc3\xa9", "no key types '\xc3\xa9' (U+00E9)"},
        {"0 text \xe2\x82\xac" "5", "no key types '\xe2\x82\xac' (U+20AC)"},
        {"0 text ab\xc3", "the text is not UTF-8 (byte 0xC3)"},
        {"0 text \xc0\xaf", "the text is not UTF-8 (byte 0xC0)"},
        {"0 text \xed\xa0\x80", "the text is not UTF-8 (byte 0xED)"},
        {"0 text \xf4\x90\x80\x80", "the text is not UTF-8 (byte 0xF4)"},
        {"0 text \x80", "the text is not UTF-8 (byte 0x80)"},
        {"0 text # only a comment", "text needs the characters"},
        {"0 key Frobnicator", "no key is named 'Frobnicator'"},
        {"0 key", "no key is named ''"},
        {"0 text", "text needs the characters"},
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
        // Searching backwards from position 0 can only match at the start, so this checks that the
        // message begins with the script's name and the line.
        EXPECT_EQ(why.rfind("s.txt line ", 0), 0u) << why;
        EXPECT_TRUE(script.Events().empty());
    }
    TInputScript script;
    std::string why;
    // 2000 letters, each of which has a key, so only the length can be the reason for the refusal.
    EXPECT_FALSE(script.Parse("0 text " + std::string(2000, 'a'), why));
    EXPECT_NE(why.find("longer than 1024"), std::string::npos) << why;
}

TEST(InputScript, LoadRefusesMissingAndOversizedFiles) {
    TempDir dir;
    TInputScript script;
    std::string why;
    EXPECT_FALSE(script.Load(dir.File("none.txt"), why));
    EXPECT_NE(why.find("cannot read the script"), std::string::npos);
    // The file holds nothing but newlines, which would parse as blank lines, so its size alone
    // makes it fail.
    WriteWholeFile(dir.File("big.txt"), std::string(TInputScript::kMaxFileBytes + 10, '\n'));
    EXPECT_FALSE(script.Load(dir.File("big.txt"), why));
    EXPECT_NE(why.find("larger than 1 MB"), std::string::npos);
    WriteWholeFile(dir.File("ok.txt"), "0 move 5 5\n");
    // The same object loads a good file after two refusals, so a failed load does not spoil it.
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
    // Drops what making the window queued; together with the cleared input state this lets the
    // checks below see only what the script feeds.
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
    // This also discards the press's window message, so the press is checked through the input
    // state below.
    std::vector<PlatformMessage> moves = TakeMessages(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(MouseX(moves[1].lParam), 40);
    EXPECT_EQ(MouseY(moves[1].lParam), 25);
    int dx = 0, dy = 0, wheel = 0;
    uint8_t buttons[4] = {};
    input.TakeMouse(dx, dy, wheel, buttons);
    // Only the second move counts as motion: from (10,20) to (40,25) is 30 and 5. The first move
    // after Clear has no earlier position to be measured from.
    EXPECT_EQ(dx, 30);
    EXPECT_EQ(dy, 5);
    // The high bit, 0x80, marks a button or key as held. The release has the same time as the
    // press but waits for the next step; fed together, they would leave the button up and the
    // click unseen.
    EXPECT_TRUE(buttons[0] & 0x80) << "the press is seen before its release";

    // The same 0.1 again: the release is due, but Space at 0.2 is not, as the key state below
    // confirms.
    script.Feed(window.get(), 0.1f);  // the release
    EXPECT_EQ(TakeMessages(WM_LBUTTONUP).size(), 1u);
    input.TakeMouse(dx, dy, wheel, buttons);
    EXPECT_FALSE(buttons[0] & 0x80);
    EXPECT_FALSE(input.KeyState()[DIK_SPACE] & 0x80);

    // 0.25 lies after Space at 0.2 and before the close at 0.3, so the key goes down and the
    // script is not yet done.
    script.Feed(window.get(), 0.25f);
    EXPECT_TRUE(input.KeyState()[DIK_SPACE] & 0x80);
    std::vector<PlatformMessage> keys = TakeMessages(WM_KEYDOWN);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].wParam, VK_SPACE);
    EXPECT_FALSE(script.Done());

    script.Feed(window.get(), 1.0f);
    std::vector<PlatformMessage> closing = TakeMessages(WM_SYSCOMMAND);
    ASSERT_EQ(closing.size(), 1u);
    // The script closes the window with the system command, the same message a close box sends,
    // rather than by destroying the window.
    EXPECT_EQ(closing[0].wParam, SC_CLOSE);
    EXPECT_TRUE(script.Done());
    input.Clear();
    // The window goes before the platform that it was made on is shut down.
    window.reset();
    PlatformShutdown();
}

namespace {
// Targets that answer from a table: a widget at a point, a list that opens
// on its first click (or never).
class FakeTargets : public TScriptTargets {
public:
    // When false, RowPoint goes on answering RowOpen however often it is asked.
    bool opens = true;
    int openClicks = 0;
    // Knows the single ID "BTN", at (30,40). For another ID it fills in why and leaves x and y as
    // they were.
    bool WidgetPoint(const std::string& id, int& x, int& y, std::string& why) override {
        if (id != "BTN") {
            why = "no widget has the ID '" + id + "'";
            return false;
        }
        x = 30, y = 40;
        return true;
    }
    // Treats the widget as 200 pixels wide from x = 100, so a fraction of 0.25 gives 150. The
    // height comes from WidgetPoint, which also refuses unknown IDs.
    bool WidgetPointAcross(const std::string& id, float fx, int& x, int& y, std::string& why) override {
        if (!WidgetPoint(id, x, y, why)) return false;
        x = 100 + int(fx * 200);
        return true;
    }
    // Checks the row's text first and accepts any list ID. The first call answers RowOpen with the
    // point (10,10), later ones RowClick at (10,50). The counter goes up when the script asks, not
    // when a click arrives, so it counts the RowOpen answers.
    RowStep RowPoint(const std::string& id, const std::string& text, int& x, int& y, std::string& why) override {
        if (text != "Two") {
            why = "the list '" + id + "' has no row '" + text + "'";
            return RowFailed;
        }
        if (openClicks == 0 || !opens) {
            ++openClicks;
            x = 10, y = 10;
            return RowOpen;
        }
        x = 10, y = 50;
        return RowClick;
    }
};
}  // namespace

// Widget lines reach the window through the targets; a select opens its
// widget, then clicks the row, a press or a release a step; the file
// answers queue up; a line the targets cannot carry out stops the script.
TEST(InputScript, FeedAsksTheTargetsWhenTheLineComes) {
    PinSoftwareGlDriver();
    ASSERT_TRUE(PlatformInit());
    auto window = PlatformWindow::Create("script", 0, 0, 200, 100, PlatformWindow::kCaption, nullptr);
    ASSERT_TRUE(window);
    FlushPlatformMessages();
    PlatformInput& input = PlatformInput::Get();
    input.Clear();
    ScriptedFileAnswers::Clear();
    FakeTargets targets;
    TInputScript script;
    // The script is handed the address of a local, which is declared before it and so outlives it.
    script.SetTargets(&targets);
    std::string why;
    // All lines have time 0, so what spreads them over several steps is the rule of one press or
    // release a step. Parsing accepts NOPE, because an ID is looked up only when its line is fed.
    ASSERT_TRUE(script.Parse("0 file /tmp/x.xml\n0 click BTN\n0 select LIST Two\n0 wheel 3\n0 click NOPE\n"
                             "0 close\n",
                             why, "s.txt"))
        << why;
    std::vector<std::pair<uint32_t, int>> seen;  // message, x
    // The bound of 12 steps turns a script that never finishes into a failed check instead of a
    // hang.
    for (int step = 0; step < 12 && !script.Done(); ++step) {
        script.Feed(window.get(), 1);
        for (const PlatformMessage& m : TakeMessages())
            if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP || m.message == WM_MOUSEWHEEL)
                seen.push_back({m.message, m.message == WM_MOUSEWHEEL ? 0 : MouseY(m.lParam)});
    }
    // The heights tell the clicks apart: 40 is the button, 10 opens the list and 50 is its row.
    // The wheel message has no height recorded and stands as 0.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, int>>{{WM_LBUTTONDOWN, 40},
                                                            {WM_LBUTTONUP, 40},
                                                            {WM_LBUTTONDOWN, 10},
                                                            {WM_LBUTTONUP, 10},
                                                            {WM_LBUTTONDOWN, 50},
                                                            {WM_LBUTTONUP, 50},
                                                            {WM_MOUSEWHEEL, 0}}));
    EXPECT_TRUE(script.Failed());
    EXPECT_EQ(script.Failure(), "s.txt line 5: no widget has the ID 'NOPE'");
    EXPECT_TRUE(TakeMessages(WM_SYSCOMMAND).empty()) << "nothing after the failed line";
    std::string path;
    // Starts as true, so the false checked below must have been written by Take.
    bool cancelled = true;
    ASSERT_TRUE(ScriptedFileAnswers::Take(path, cancelled));
    EXPECT_EQ(path, "/tmp/x.xml");
    EXPECT_FALSE(cancelled);

    // A widget that never opens, and a script without targets.
    targets.opens = false;
    targets.openClicks = 0;
    // Parsing again replaces the events and clears the earlier failure, so one script object can
    // be used for several runs.
    ASSERT_TRUE(script.Parse("0 select LIST Two\n", why, "s.txt")) << why;
    for (int step = 0; step < 12 && !script.Done(); ++step) script.Feed(window.get(), 1);
    EXPECT_EQ(script.Failure(), "s.txt line 1: the widget 'LIST' does not open");
    // The fake counts one request more than the clicks allowed: the script gives up when it is
    // told once again to open the widget.
    EXPECT_EQ(targets.openClicks, TInputScript::kMaxOpenClicks + 1);

    // A slide clicks at its fraction across the widget.
    TakeMessages();
    ASSERT_TRUE(script.Parse("0 slide BTN 0.25\n", why, "s.txt")) << why;
    for (int step = 0; step < 4 && !script.Done(); ++step) script.Feed(window.get(), 1);
    EXPECT_FALSE(script.Failed()) << script.Failure();
    const auto presses = TakeMessages(WM_LBUTTONDOWN);
    ASSERT_EQ(presses.size(), 1u);
    // 100 + 0.25 * 200 = 150, from the fake's left edge and width.
    EXPECT_EQ(MouseX(presses[0].lParam), 150);
    EXPECT_EQ(MouseY(presses[0].lParam), 40);
    // Given no targets. The widget line still parses and fails only when it is fed.
    TInputScript bare;
    ASSERT_TRUE(bare.Parse("0 move BTN\n", why, "s.txt")) << why;
    bare.Feed(window.get(), 1);
    EXPECT_EQ(bare.Failure(), "s.txt line 1: no GUI to find the widget 'BTN' in");
    // The input state, the message queue and the file answers are shared by the whole process, so
    // they are emptied for the tests that follow.
    input.Clear();
    TakeMessages();
    ScriptedFileAnswers::Clear();
    window.reset();
    PlatformShutdown();
}
