/*
 * Drives a real window through the message loop and checks which Win32-style messages reach its
 * procedure. The fixture creates the window with a callback that records each message and then
 * passes it to the default handling. Tests feed the loop with SDL events, a timer or a quit
 * request, drain the queue and look through the record. Platform state is shared by the process,
 * so setup and teardown both flush the queue. Two tests at the end need no window: one packs mouse
 * coordinates, the other queries the displays.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <vector>

#include "common/TestUtil.h"
#include "platform/PlatformDisplays.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformInput.h"
#include "platform/PlatformWindow.h"

namespace {
struct Seen {
    uint32_t msg;
    uintptr_t wParam;
    intptr_t lParam;
};

class LoopFixture : public ::testing::Test {
protected:
    // Declared before the window because the window's callback writes into it; members are
    // destroyed in reverse order, so the record outlives the window.
    std::vector<Seen> seen;
    std::unique_ptr<PlatformWindow> window;

    void SetUp() override {
        PinSoftwareGlDriver();
        // A failed assertion here skips the test body, but TearDown still runs, so it must cope
        // with an empty window pointer.
        ASSERT_TRUE(PlatformInit());
        FlushPlatformMessages();
        window = PlatformWindow::Create("Velmor", PlatformWindow::kDefaultPosition, PlatformWindow::kDefaultPosition,
                                        320, 200, PlatformWindow::kCaption | PlatformWindow::kVisible,
                                        [this](PlatformWindow* w, uint32_t m, uintptr_t wp, intptr_t lp) -> intptr_t {
                                            // Recorded before the default handling, which may send
                                            // further messages from inside the call; the record
                                            // thus keeps the order of arrival.
                                            seen.push_back({m, wp, lp});
                                            return DefaultWindowProc(w, m, wp, lp);
                                        });
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // The window goes first, while the platform is still up; the flush then drops whatever its
        // destruction left in the queue.
        window.reset();
        FlushPlatformMessages();
        PlatformShutdown();
    }
    // Dispatches everything waiting.
    void Drain() {
        PlatformMessage m;
        while (PeekPlatformMessage(m, true)) DispatchPlatformMessage(m);
    }
    bool Saw(uint32_t msg) const {
        for (const Seen& s : seen)
            if (s.msg == msg) return true;
        return false;
    }
    // The pointer leads into the vector, so it is valid only until the next message is recorded or
    // the record is cleared.
    const Seen* Last(uint32_t msg) const {
        for (auto it = seen.rbegin(); it != seen.rend(); ++it)
            if (it->msg == msg) return &*it;
        return nullptr;
    }
};
}  // namespace

TEST_F(LoopFixture, CreationActivationAndPaint) {
    EXPECT_TRUE(Saw(WM_CREATE));  // during Create
    // Activation is queued rather than sent during creation, so it shows up only after the queue
    // is drained.
    EXPECT_FALSE(Saw(WM_ACTIVATE));
    Drain();
    ASSERT_TRUE(Last(WM_ACTIVATE));
    EXPECT_EQ(Last(WM_ACTIVATE)->wParam, WA_ACTIVE);
    EXPECT_TRUE(Saw(WM_PAINT));
    int w = 0, h = 0;
    window->GetClientSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(LoopFixture, TimerTicksArriveOnTheLoopWithTheirId) {
    ASSERT_TRUE(SetPlatformTimer(window.get(), 7, 20));
    uint32_t start = TimeGetTime();
    PlatformMessage m;
    int ticks = 0;
    // The unsigned difference stays right even if the clock wraps. The three-second limit is
    // looked at between messages and keeps a missing timer from looping forever.
    while (ticks < 2 && TimeGetTime() - start < 3000) {
        if (GetPlatformMessage(m)) {
            if (m.message == WM_TIMER) {
                EXPECT_EQ(m.wParam, 7u);
                EXPECT_EQ(m.window, window.get());
                ++ticks;
            }
            DispatchPlatformMessage(m);
        }
    }
    EXPECT_EQ(ticks, 2);
    KillPlatformTimer(window.get(), 7);
    // Just one period is required as a lower bound, though two ticks of 20 ms nominally take 40,
    // which leaves room for timer jitter.
    EXPECT_GE(TimeGetTime() - start, 20u);
}

TEST_F(LoopFixture, QuitEndsGetMessageWithItsCode) {
    // Empties the queue first, so that the quit is the next thing fetched. The fetch returns false
    // for it but still fills in the message.
    Drain();
    PostQuitMessage(3);
    PlatformMessage m;
    EXPECT_FALSE(GetPlatformMessage(m));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(LoopFixture, KeysMouseAndCloseBecomeMessages) {
    Drain();
    // Drops the messages of creation, so that the checks below can be met only by the events
    // pushed here.
    seen.clear();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = window->Id();
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    e.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&e);
    // SDL_Event is a union: without the reset, bytes of the key event would show through as motion
    // fields.
    e = SDL_Event{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = window->Id();
    e.motion.x = 12;
    e.motion.y = 34;
    e.motion.xrel = 5;
    SDL_PushEvent(&e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = window->Id();
    e.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&e);
    Drain();
    ASSERT_TRUE(Last(WM_KEYDOWN));
    EXPECT_EQ(Last(WM_KEYDOWN)->wParam, VK_SPACE);
    ASSERT_TRUE(Last(WM_MOUSEMOVE));
    EXPECT_EQ(MouseX(Last(WM_MOUSEMOVE)->lParam), 12);
    EXPECT_EQ(MouseY(Last(WM_MOUSEMOVE)->lParam), 34);
    EXPECT_TRUE(Saw(WM_SETCURSOR));
    EXPECT_TRUE(Saw(WM_RBUTTONDOWN));
    // The close box: a close command, which by default closes and destroys.
    e = SDL_Event{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = window->Id();
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    Drain();
    ASSERT_TRUE(Last(WM_SYSCOMMAND));
    EXPECT_EQ(Last(WM_SYSCOMMAND)->wParam, SC_CLOSE);
    EXPECT_TRUE(Saw(WM_CLOSE));
    EXPECT_TRUE(Saw(WM_DESTROY));
    // The window is destroyed while its object lives on, so it can still be asked; TearDown
    // releases the object.
    EXPECT_TRUE(window->IsDestroyed());
    // The key and button were pressed but no release was sent, and the input state is shared, so
    // it is cleared for later tests.
    PlatformInput::Get().Clear();
}

TEST(PlatformMouseParam, SignedCoordinates) {
    // As a 16-bit value -5 is 0xFFFB, which would come back as 65531 if the sign were lost.
    intptr_t lp = MakeMouseLParam(-5, 700);
    EXPECT_EQ(MouseX(lp), -5);
    EXPECT_EQ(MouseY(lp), 700);
}

TEST(PlatformDisplays, PrimaryDisplayHasBounds) {
    ASSERT_GE(PlatformDisplayCount(), 1);
    PlatformDisplay d;
    ASSERT_TRUE(GetPlatformDisplay(0, d));
    EXPECT_GT(d.width, 0);
    EXPECT_GT(d.height, 0);
    // Valid indexes run from 0 to the count minus one, so the count itself is the first one
    // refused.
    EXPECT_FALSE(GetPlatformDisplay(PlatformDisplayCount(), d));
    EXPECT_FALSE(GetPlatformDisplay(-1, d));
}
