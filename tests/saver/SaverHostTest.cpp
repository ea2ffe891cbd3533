// The host's window procedure: which messages end a run in which mode.
#include <gtest/gtest.h>

#include <vector>

#include "platform/PlatformWindow.h"
#include "saver/CSSWrapper_BRIX.h"

namespace {
struct Message {
    uint32_t msg;
    uintptr_t wParam;
};

// Sends the messages to a fresh host in the mode; true when it ended the run.
bool Ends(SaverMode mode, const std::vector<Message>& messages, bool exitOnMouseMove = true,
          unsigned long foreignWindow = 0) {
    CSSWrapper_BRIX host;
    host.mode = mode;
    host.command.mode = mode;
    host.command.foreignWindow = foreignWindow;
    host.settings.exitOnMouseMove = exitOnMouseMove;
    for (const Message& m : messages) host.WindowProc(nullptr, m.msg, m.wParam, 0);
    return host.quit;
}

std::vector<Message> MouseMoves(int count) { return std::vector<Message>(count, {WM_MOUSEMOVE, 0}); }
}  // namespace

TEST(SaverHost, MouseMovesCountUpToTheSixtySixth) {
    EXPECT_FALSE(Ends(FullScreen, MouseMoves(65)));
    EXPECT_TRUE(Ends(FullScreen, MouseMoves(66)));
    EXPECT_FALSE(Ends(FullScreen, MouseMoves(500), false));
    EXPECT_FALSE(Ends(Preview, MouseMoves(500)));
}

TEST(SaverHost, ClosingInputsByMode) {
    struct Case {
        SaverMode mode;
        Message message;
        bool ends;
    } cases[] = {
        {FullScreen, {WM_KEYDOWN, 'A'}, true},
        {FullScreen, {WM_LBUTTONDOWN, 0}, true},
        {FullScreen, {WM_RBUTTONDOWN, 0}, true},
        {FullScreen, {WM_MBUTTONDOWN, 0}, true},
        {FullScreen, {WM_ACTIVATEAPP, 0}, true},
        {FullScreen, {WM_ACTIVATEAPP, 1}, false},
        {FullScreen, {WM_SYSCOMMAND, SC_SCREENSAVE}, true},
        {FullScreen, {WM_POWERBROADCAST, PBT_APMSUSPEND}, true},
        {FullScreen, {WM_TIMER, kFpsTimerId}, false},
        // The test window ends on the space bar and its close box only.
        {TestWindow, {WM_LBUTTONDOWN, 0}, false},
        {TestWindow, {WM_KEYDOWN, 'A'}, false},
        {TestWindow, {WM_ACTIVATEAPP, 0}, false},
        {TestWindow, {WM_SYSCOMMAND, SC_SCREENSAVE}, false},
        {TestWindow, {WM_KEYDOWN, VK_SPACE}, true},
        {TestWindow, {WM_CLOSE, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ends(c.mode, {c.message}), c.ends) << "mode " << c.mode << " message " << c.message.msg;
}

// Inside another program's window (XScreenSaver's, a preview pane) that
// program ends the run: input reaching our window there does not.
TEST(SaverHost, InputInsideAnotherProgramsWindowDoesNotEndTheRun) {
    const std::vector<Message> inputs = {{WM_KEYDOWN, 'A'}, {WM_KEYDOWN, VK_SPACE}, {WM_LBUTTONDOWN, 0},
                                         {WM_ACTIVATEAPP, 0}};
    for (const Message& m : inputs) {
        EXPECT_FALSE(Ends(FullScreen, {m}, true, 0x400001)) << m.msg;
        EXPECT_FALSE(Ends(Preview, {m})) << m.msg;
    }
    EXPECT_FALSE(Ends(FullScreen, MouseMoves(500), true, 0x400001));
    EXPECT_TRUE(Ends(FullScreen, {{WM_CLOSE, 0}}, true, 0x400001));
}

TEST(SaverHost, TimerTurnsTheFrameCountIntoFramesPerSecond) {
    CSSWrapper_BRIX host;
    host.mode = FullScreen;
    host.frameCounter = 57;
    host.WindowProc(nullptr, WM_TIMER, 3, 0);  // another timer
    EXPECT_EQ(host.framesPerSecond, 0);
    host.WindowProc(nullptr, WM_TIMER, kFpsTimerId, 0);
    EXPECT_EQ(host.framesPerSecond, 57);
    EXPECT_EQ(host.frameCounter, 0);
}
