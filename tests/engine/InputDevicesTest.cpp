/*
 * Feeds made-up key and mouse events to the platform layer and checks what TInputDevices reports
 * for them, frame by frame. The fixture opens a small window and attaches the devices to it. A
 * test pushes events into the shared PlatformInput, calls Frame() to read mouse and keyboard, then
 * asks its questions, and the next Frame() replaces the answers about events while held keys and
 * buttons stay. Because PlatformInput is shared between tests, TearDown clears it.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TestUtil.h"
#include "engine/TInputDevices.h"
#include "platform/MessageBox.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformWindow.h"

namespace {
class Input : public ::testing::Test {
protected:
    std::unique_ptr<PlatformWindow> window;
    TInputDevices input;
    // The platform input is one shared object, so Caps Lock or events left by one test would reach
    // the next. That is why Caps Lock is reset at both ends and Clear() runs at the end.
    PlatformInput& platform = PlatformInput::Get();
    uint32_t time = 0;

    void SetUp() override {
        PinSoftwareGlDriver();
        window = PlatformWindow::Create("Velmor", 0, 0, 64, 64, PlatformWindow::kCaption, nullptr);
        // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope
        // with an empty window and devices that were not created.
        ASSERT_TRUE(window);
        ASSERT_TRUE(input.Create(window.get(), false));
        platform.SetCapsLock(false);
    }
    void TearDown() override {
        platform.SetCapsLock(false);
        // Release comes before the window goes, since Create was given only a raw pointer to it.
        // Some tests have already called Release, so a second call must do no harm.
        input.Release();
        platform.Clear();
        window.reset();
    }
    // Each key event gets a later time than the one before, starting at 1 in each test.
    void Key(uint8_t key, bool down) { platform.OnKey(key, down, ++time); }
    void Frame() {
        input.ReadMouse();
        input.ReadKeyboard();
    }
    // The character of one press (with the given keys held first).
    int Type(uint8_t key, std::initializer_list<uint8_t> held = {}) {
        for (uint8_t h : held) Key(h, true);
        // The held keys get a frame of their own. Otherwise they would be the first presses in the
        // frame that KeyToChar answers for.
        Frame();
        Key(key, true);
        Key(key, false);
        Frame();
        // The character is taken before the held keys are let go, because the closing Frame()
        // holds only releases and would give -1.
        int c = input.KeyToChar();
        for (uint8_t h : held) Key(h, false);
        Frame();
        return c;
    }
};
}  // namespace

TEST_F(Input, PressAndReleaseWithinOneFrame) {
    // Down and up arrive before a single read, so the press shows only in the events and the final
    // state is already up.
    Key(DIK_A, true);
    Key(DIK_A, false);
    Frame();
    EXPECT_TRUE(input.WasKeyPressed(DIK_A));
    EXPECT_FALSE(input.IsKeyDown(DIK_A));
    EXPECT_EQ(input.KeyToChar(), 'a');
    Frame();  // the next frame has no events of its own
    EXPECT_FALSE(input.WasKeyPressed(DIK_A));
    EXPECT_EQ(input.KeyToChar(), -1);
    Key(DIK_B, true);
    Frame();
    EXPECT_TRUE(input.IsKeyDown(DIK_B));
    Key(DIK_B, false);
    Frame();
    EXPECT_FALSE(input.IsKeyDown(DIK_B));
    EXPECT_EQ(input.KeyToChar(), -1);  // a release gives no character
}

TEST_F(Input, TwoKeysOneCharacterAndUnknownKeys) {
    Key(DIK_Q, true);
    Key(DIK_W, true);
    Frame();
    EXPECT_EQ(input.KeyToChar(), 'q');
    EXPECT_TRUE(input.WasKeyPressed(DIK_W));
    Key(DIK_Q, false);
    Key(DIK_W, false);
    // The releases of Q and W are still unread here. The first Frame() inside Type takes them, so
    // they do not mix with the F1 press.
    EXPECT_EQ(Type(DIK_F1), -1);
    EXPECT_EQ(Type(DIK_ESCAPE), -1);
}

// Caps Lock reverses Shift for letters only: A with both gives 'a', 1 with Caps Lock alone stays
// '1', and slash with both is still '?'. The numeric pad ignores Shift.
TEST_F(Input, ShiftAndCapsLock) {
    struct Case {
        uint8_t key;
        bool shift, caps;
        int expected;
    } cases[] = {
        {DIK_1, true, false, '!'},       {DIK_A, false, true, 'A'},       {DIK_A, true, true, 'a'},
        {DIK_1, false, true, '1'},       {DIK_A, true, false, 'A'},       {DIK_2, true, false, '"'},
        {DIK_0, true, false, ')'},       {DIK_NUMPAD7, true, false, '7'}, {DIK_SLASH, true, true, '?'},
        {DIK_APOSTROPHE, false, false, '\''}, {DIK_DIVIDE, false, false, '/'}, {DIK_SPACE, true, true, ' '},
    };
    for (const Case& c : cases) {
        platform.SetCapsLock(c.caps);
        int got = c.shift ? Type(c.key, {DIK_RSHIFT}) : Type(c.key);
        EXPECT_EQ(got, c.expected) << "key " << int(c.key) << " shift " << c.shift << " caps " << c.caps;
    }
}

TEST_F(Input, MoreThanSixteenEventsKeepTheFirst) {
    // Key codes follow the keyboard row, so DIK_Q + i walks ten neighbouring keys. Ten presses and
    // releases make 20 events, and the 16 kept cover keys 0 to 7 completely.
    for (int i = 0; i < 10; ++i) {
        Key(uint8_t(DIK_Q + i), true);
        Key(uint8_t(DIK_Q + i), false);
    }
    Frame();
    EXPECT_EQ(input.EventCount(), 16);
    EXPECT_TRUE(input.WasKeyPressed(DIK_Q + 7));
    EXPECT_FALSE(input.WasKeyPressed(DIK_Q + 8));  // events 17..20 are lost
    EXPECT_FALSE(input.IsKeyDown(DIK_Q + 9));
}

TEST_F(Input, MouseDeltasButtonsAndWheel) {
    // Moves within a frame add up: 5 + 2 = 7 across and -3 + 1 = -2 down.
    platform.OnMouseMove(5, -3);
    platform.OnMouseMove(2, 1);
    platform.OnWheel(120);
    platform.OnMouseButton(1, true);
    Frame();
    EXPECT_EQ(input.MouseDeltaX(), 7.0f);
    EXPECT_EQ(input.MouseDeltaY(), -2.0f);
    EXPECT_EQ(input.MouseWheel(), 120.0f);
    EXPECT_TRUE(input.IsMouseButtonDown(1));
    EXPECT_FALSE(input.IsMouseButtonDown(0));
    EXPECT_FALSE(input.IsMouseButtonDown(7));
    Frame();
    EXPECT_EQ(input.MouseDeltaX(), 0.0f);
    EXPECT_TRUE(input.IsMouseButtonDown(1));  // still held
}

TEST_F(Input, UnacquiredOrReleasedDevicesAnswerNothing) {
    input.Activate(false);
    // A stays down through reactivation. It must read as up while inactive and as down afterwards,
    // although its press event came too early to be delivered.
    Key(DIK_A, true);
    platform.OnMouseMove(4, 4);
    Frame();
    EXPECT_FALSE(input.IsKeyDown(DIK_A));
    EXPECT_EQ(input.MouseDeltaX(), 0.0f);
    input.Activate(true);
    Frame();
    EXPECT_TRUE(input.IsKeyDown(DIK_A));
    input.Release();
    // No Frame() comes between, so Release itself must clear the answers.
    EXPECT_FALSE(input.IsKeyDown(DIK_A));
    EXPECT_EQ(input.KeyToChar(), -1);
}

TEST_F(Input, InputWhileUnacquiredIsDroppedNotDeliveredOnReactivation) {
    Frame();
    input.Activate(false);  // the window lost the focus
    for (int frame = 0; frame < 3; ++frame) {
        Key(DIK_X, true);
        Key(DIK_X, false);
        platform.OnMouseMove(40, -25);
        platform.OnWheel(120);
        Frame();  // the loop goes on while inactive
    }
    // No Frame() follows these events before reactivation, so reading and discarding in inactive
    // frames is not enough: Activate(true) must also drop what is waiting.
    Key(DIK_Y, true);
    Key(DIK_Y, false);
    platform.OnMouseMove(7, 7);  // between the last frame and reactivation
    input.Activate(true);
    Frame();
    EXPECT_EQ(input.EventCount(), 0);
    EXPECT_FALSE(input.WasKeyPressed(DIK_X));
    EXPECT_EQ(input.KeyToChar(), -1);
    EXPECT_EQ(input.MouseDeltaX(), 0.0f);
    EXPECT_EQ(input.MouseDeltaY(), 0.0f);
    EXPECT_EQ(input.MouseWheel(), 0.0f);
    // What happens after reactivation arrives as usual.
    Key(DIK_Z, true);
    platform.OnMouseMove(3, 4);
    Frame();
    EXPECT_TRUE(input.WasKeyPressed(DIK_Z));
    EXPECT_EQ(input.MouseDeltaX(), 3.0f);
    Key(DIK_Z, false);
}

TEST(InputCreate, WithoutWindowShowsTheErrorBox) {
    std::string seen;
    // The handler catches the text in place of a real box. It holds a reference to the local
    // string, so the previous handler must be put back before this test ends.
    auto previous = SetMessageBoxHandler([&](const char* text, const char* caption, MessageBoxIcon) {
        seen = std::string(text) + "|" + caption;
    });
    TInputDevices input;
    EXPECT_FALSE(input.Create(nullptr, false));
    SetMessageBoxHandler(previous);
    EXPECT_EQ(seen, "DirectInput Error|DirectInput Create error");
    EXPECT_FALSE(input.IsKeyDown(DIK_A));
    EXPECT_EQ(input.MouseDeltaX(), 0.0f);
}

TEST(InputTable, SixtyThreeDistinctKeys) {
    // Compares each pair of rows once, and a key listed twice fails with both row numbers.
    for (int i = 0; i < TInputDevices::kCharTableSize; ++i)
        for (int j = i + 1; j < TInputDevices::kCharTableSize; ++j)
            EXPECT_NE(TInputDevices::kCharTable[i].key, TInputDevices::kCharTable[j].key) << i << " " << j;
}

TEST_F(Input, ButtonPressesAndReleasesOfAFrameAreKeptInOrder) {
    platform.OnMouseButton(0, true);
    platform.OnMouseButton(0, false);
    platform.OnMouseButton(1, true);
    platform.OnMouseButton(1, true);  // a repeated report is no event
    Frame();
    // The four reports give three events. This is an ASSERT because the lines below index them.
    ASSERT_EQ(input.MouseEventCount(), 3);
    EXPECT_EQ(input.MouseEvent(0).button, 0);
    EXPECT_TRUE(input.MouseEvent(0).pressed);
    EXPECT_FALSE(input.MouseEvent(1).pressed);
    EXPECT_EQ(input.MouseEvent(2).button, 1);
    EXPECT_TRUE(input.WasMouseButtonPressed(0));
    EXPECT_TRUE(input.WasMouseButtonReleased(0));
    EXPECT_FALSE(input.IsMouseButtonDown(0)) << "the click is over, but it was seen";
    // WasMouseButtonDown tells of the frame before: button 1 went down in this frame, so it turns
    // true only after the next Frame().
    EXPECT_FALSE(input.WasMouseButtonDown(1));
    Frame();
    EXPECT_EQ(input.MouseEventCount(), 0);
    EXPECT_TRUE(input.WasMouseButtonDown(1));
    EXPECT_TRUE(input.IsMouseButtonDown(1));
    // A full buffer keeps the first events; the state stays the real one.
    for (int i = 0; i < 12; ++i) {
        // Twelve clicks make 24 events, more than enough to fill the buffer. The last report is a
        // release, so the button must read as up even if that event was dropped.
        platform.OnMouseButton(0, true);
        platform.OnMouseButton(0, false);
    }
    Frame();
    EXPECT_EQ(input.MouseEventCount(), TInputDevices::kMouseBufferSize);
    EXPECT_FALSE(input.IsMouseButtonDown(0));
    // Inactive, the buffer takes nothing.
    input.Activate(false);
    platform.OnMouseButton(2, true);
    Frame();
    input.Activate(true);
    Frame();
    EXPECT_EQ(input.MouseEventCount(), 0);
    platform.OnMouseButton(2, false);
    platform.OnMouseButton(1, false);
}

// Each key press of a frame has its character, Shift taken as it was when
// the key went down.
TEST_F(Input, EveryKeyPressOfAFrameHasItsCharacter) {
    platform.SetCapsLock(false);
    const struct {
        uint8_t key;
        bool down;
    } events[] = {{DIK_A, true}, {DIK_LSHIFT, true}, {DIK_B, true}, {DIK_A, false}, {DIK_1, true},
                  {DIK_LSHIFT, false}, {DIK_2, true}, {DIK_F1, true}};
    // Events 0, 2, 4 and 6 type a, B, ! and 2. Shift goes down at event 1 and up at event 5, so
    // using its state at the end of the frame would give the wrong B and !.
    for (const auto& e : events) Key(e.key, e.down);
    Frame();
    std::string typed;
    for (int i = 0; i < input.EventCount(); ++i)
        if (input.KeyEventChar(i) >= 0) typed += char(input.KeyEventChar(i));
    EXPECT_EQ(typed, "aB!2");
    EXPECT_EQ(input.KeyToChar(), 'a');
    EXPECT_EQ(input.KeyEventChar(3), -1) << "a release types nothing";
    EXPECT_EQ(input.KeyEventChar(99), -1);
    EXPECT_EQ(input.KeyEventKey(7), DIK_F1);
    // Shift held since an earlier frame counts.
    Key(DIK_RSHIFT, true);
    Frame();
    Key(DIK_C, true);
    Frame();
    EXPECT_EQ(input.KeyToChar(), 'C');
    // Lets go of the keys still held. A and the left Shift were already released above.
    for (uint8_t k : {DIK_B, DIK_1, DIK_2, DIK_F1, DIK_C, DIK_RSHIFT}) Key(k, false);
}
