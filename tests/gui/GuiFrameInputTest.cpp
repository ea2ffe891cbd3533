// A user's input against the frame loop: events arrive at their own times
// (milliseconds), where the window system would hand them in, and the GUI
// reads them once a frame, at 25 frames a second and at 5. What the user
// did must come through whole whatever the frame rate.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GuiFixture.h"
#include "gui/widgets/GUI_ListBox.h"

namespace {
struct Step {
    int ms;
    std::function<void()> act;
};
struct Seen {
    std::string id;
    int code;
    bool operator==(const Seen& o) const { return id == o.id && code == o.code; }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) { return out << s.id << ":" << s.code; }
}  // namespace

class GuiFrameInput : public GuiTest, public ::testing::WithParamInterface<int> {
protected:
    int Period() const { return 1000 / GetParam(); }
    // Plays the steps in time order: each frame first takes every step due
    // before it, then runs; commands are gathered frame by frame. Runs a few
    // idle frames after the last step.
    std::vector<Seen> Play(std::vector<Step> steps) {
        frameStep = uint32_t(Period());
        std::vector<Seen> seen;
        size_t next = 0;
        const int end = (steps.empty() ? 0 : steps.back().ms) + 3 * Period();
        for (int t = Period(); t <= end + Period(); t += Period()) {
            while (next < steps.size() && steps[next].ms < t) steps[next++].act();
            Frame();
            if (g_GUI.LastCommandCode() != 0) seen.push_back({g_GUI.LastCommandId(), g_GUI.LastCommandCode()});
        }
        return seen;
    }
    // Where the pointer goes in a step: the centre of a widget.
    std::function<void()> To(const char* id) {
        return [this, id] {
            float x = 0, y = 0;
            Centre(id, x, y);
            platform.OnMouseMove(int(x * kW) - cursorX, int(y * kH) - cursorY);
        };
    }
    std::function<void()> Button(int button, bool down) {
        return [this, button, down] { platform.OnMouseButton(button, down); };
    }
    std::function<void()> KeyStep(uint8_t key, bool down) {
        return [this, key, down] { platform.OnKey(key, down, ++keyTime); };
    }
};

// A press and its release between two frames: the button still gets both,
// so its click (command 2) is raised; a second quick click on another
// button is its own click, not lost.
TEST_P(GuiFrameInput, QuickClicksBetweenFramesReachTheButtons) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "A", 0.1f, 0.1f, 0.2f, 0.1f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "B", 0.5f, 0.1f, 0.2f, 0.1f);
    // Start each run on a frame boundary of its own.
    const int p = Period();
    const std::vector<Seen> seen = Play({
        {0, To("A")},
        {p + 5, Button(0, true)},
        {p + 20, Button(0, false)},  // 15 ms later: within one frame at both rates
        {3 * p, To("B")},
        {3 * p + 5, Button(0, true)},
        {3 * p + 25, Button(0, false)},
    });
    EXPECT_EQ(seen, (std::vector<Seen>{{"A", 2}, {"B", 2}}));
}

// Right clicks take the left button's paths: a press and release in
// consecutive frames, both in one frame, and a right press right after a
// left release each reach the button (3 pressed, 4 released).
TEST_P(GuiFrameInput, RightClicksQuickAndAfterALeftClick) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "BTN", 0.1f, 0.1f, 0.2f, 0.1f);
    const int p = Period();
    const std::vector<Seen> seen = Play({
        {0, To("BTN")},
        // Right pressed, released the frame after.
        {p + p / 2, Button(1, true)},
        {2 * p + p / 2, Button(1, false)},
        // Left click, then a right press in the very next frame.
        {5 * p + p / 2, Button(0, true)},
        {6 * p + p / 2, Button(0, false)},
        {7 * p + p / 2, Button(1, true)},
        {8 * p + p / 2, Button(1, false)},
        // A right click within one frame.
        {11 * p + 5, Button(1, true)},
        {11 * p + 15, Button(1, false)},
    });
    EXPECT_EQ(seen, (std::vector<Seen>{{"BTN", 3}, {"BTN", 4}, {"BTN", 1}, {"BTN", 2}, {"BTN", 3}, {"BTN", 4},
                                       {"BTN", 4}}));
    EXPECT_EQ(g_GUI.MouseState(), 0);
}

// Fast typing rolls from key to key: B goes down before A comes up, C
// before B; Shift, 1 and their releases can all fall between two frames.
// Every press of a frame types its character, in order, with Shift as it
// was at that key; edits keys take their place in the same order.
TEST_P(GuiFrameInput, FastTypingKeepsEveryCharacterInOrder) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_EditBox, "DLG", "ED", 0.1f, 0.1f, 0.6f, 0.1f);
    ClickOn("ED");
    ASSERT_TRUE(g_GUI.FindByID("ED")->HasFocus());
    std::vector<Step> steps = {
        {0, KeyStep(DIK_A, true)},        {30, KeyStep(DIK_B, true)},       {45, KeyStep(DIK_A, false)},
        {70, KeyStep(DIK_C, true)},       {85, KeyStep(DIK_B, false)},      {110, KeyStep(DIK_C, false)},
        {130, KeyStep(DIK_LSHIFT, true)}, {150, KeyStep(DIK_1, true)},      {165, KeyStep(DIK_1, false)},
        {180, KeyStep(DIK_LSHIFT, false)}, {200, KeyStep(DIK_2, true)},     {215, KeyStep(DIK_2, false)},
        {230, KeyStep(DIK_BACK, true)},   {240, KeyStep(DIK_BACK, false)}, {250, KeyStep(DIK_LEFT, true)},
        {255, KeyStep(DIK_LEFT, false)},  {265, KeyStep(DIK_D, true)},      {270, KeyStep(DIK_D, false)},
    };
    Play(std::move(steps));
    EXPECT_STREQ(g_GUI.GetText("ED"), "abcd!");
}

// A double click needs its second press near the first: two buttons
// clicked quickly both click, two list rows clicked quickly are each
// selected, and a second quick press at the same place is still a double
// click.
TEST_P(GuiFrameInput, DoubleClicksOnlyNearTheFirstPress) {
    Dialog();
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "A", 0.1f, 0.1f, 0.2f, 0.1f);
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "B", 0.5f, 0.1f, 0.2f, 0.1f);
    g_GUI.AddWidget(GUI_Manager::K_Static, "DLG", "ST", 0.1f, 0.6f, 0.3f, 0.1f);
    Base_Widget* list = g_GUI.AddWidget(GUI_Manager::K_ListBox, "DLG", "LB", 0.5f, 0.4f, 0.3f, 0.3f);
    for (const char* row : {"one", "two", "three", "four"}) list->AddString(row);
    const int p = Period();
    // Row centres of the list, in screen fractions.
    const GUI_Rect r = list->ScreenRect(true);
    const float rowH = static_cast<GUI_ListBox*>(list)->RowHeight();
    auto toRow = [&](int row) {
        return [this, r, rowH, row] {
            const int tx = int((r.x + r.w * 0.3f) * kW), ty = int((r.y + rowH * (float(row) + 0.5f)) * kH);
            platform.OnMouseMove(tx - cursorX, ty - cursorY);
        };
    };
    const std::vector<Seen> seen = Play({
        {0, To("A")},
        {p, Button(0, true)},
        {2 * p, Button(0, false)},
        {2 * p + 1, To("B")},
        {3 * p, Button(0, true)},  // 120 ms after the first press at 25 a second
        {4 * p, Button(0, false)},
        {10 * p, toRow(0)},
        {11 * p, Button(0, true)},
        {12 * p, Button(0, false)},
        {12 * p + 1, toRow(2)},
        {13 * p, Button(0, true)},
        {14 * p, Button(0, false)},
    });
    EXPECT_EQ(seen, (std::vector<Seen>{{"A", 1}, {"A", 2}, {"B", 1}, {"B", 2}, {"LB", 9}, {"LB", 9}}));
    EXPECT_EQ(list->GetCurSel(), 2);
    // The same place twice, quickly: a double click.
    const std::vector<Seen> twice = Play({
        {0, To("ST")},
        {20 * p, Button(0, true)},
        {20 * p + 10, Button(0, false)},
        {21 * p, Button(0, true)},
        {21 * p + 10, Button(0, false)},
    });
    EXPECT_EQ(twice, (std::vector<Seen>{{"ST", 11}}));
    // Both clicks of a double click between two frames.
    const std::vector<Seen> inOneFrame = Play({
        {0, To("ST")},
        {30 * p + 2, Button(0, true)},
        {30 * p + 8, Button(0, false)},
        {30 * p + 14, Button(0, true)},
        {30 * p + 20, Button(0, false)},
    });
    EXPECT_EQ(inOneFrame, (std::vector<Seen>{{"ST", 11}}));
    EXPECT_EQ(g_GUI.MouseState(), 0);
}

// Fast clicks at one place on a widget that has no use for double clicks
// count one by one: four on a scroll arrow step it four times, two on a
// button click it twice. A static still sees its double click.
TEST_P(GuiFrameInput, FastClicksOnWidgetsWithoutDoubleClicksCountEach) {
    Dialog();
    Base_Widget* bar = g_GUI.AddWidget(GUI_Manager::K_ScrollBar, "DLG", "SB", 0.1f, 0.3f, 0.5f, 0.05f);
    bar->SetRange(10);
    g_GUI.AddWidget(GUI_Manager::K_Button, "DLG", "BTN", 0.1f, 0.5f, 0.2f, 0.1f);
    const GUI_Rect r = bar->ScreenRect(false);
    const int p = Period();
    auto toRightArrow = [this, r] {
        platform.OnMouseMove(int((r.x + r.w - 0.005f) * kW) - cursorX, int((r.y + r.h / 2) * kH) - cursorY);
    };
    std::vector<Step> steps = {{0, toRightArrow}};
    for (int k = 0; k < 4; ++k) {
        steps.push_back({(k + 1) * p + 5, Button(0, true)});
        steps.push_back({(k + 1) * p + 15, Button(0, false)});
    }
    steps.push_back({10 * p, To("BTN")});
    for (int k = 0; k < 2; ++k) {
        steps.push_back({(k + 11) * p + 5, Button(0, true)});
        steps.push_back({(k + 11) * p + 15, Button(0, false)});
    }
    const std::vector<Seen> seen = Play(std::move(steps));
    EXPECT_EQ(bar->GetPos(), 4);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Seen{"BTN", 2}), 2);
}

// The mouse states of a frame's steps, for editors that act on them: a
// click between two frames is a press and a release, in order, then idle.
TEST_F(GuiTest, EveryMouseStepOfAFrameIsKept) {
    auto states = [] {
        std::vector<int> out;
        for (int i = 0; i < g_GUI.MouseStepCount(); ++i) out.push_back(g_GUI.MouseStepState(i));
        return out;
    };
    platform.OnMouseButton(0, true);
    platform.OnMouseButton(0, false);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{1, 3}));
    EXPECT_EQ(g_GUI.MouseState(), 3);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{0}));
    platform.OnMouseButton(1, true);
    platform.OnMouseButton(1, false);
    platform.OnMouseButton(0, true);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{4, 6, 1}));
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{2}));
    // Both buttons held at once: the left one leads, the right one waits.
    platform.OnMouseButton(1, true);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{2}));
    platform.OnMouseButton(0, false);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{3}));
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{4}));
    platform.OnMouseButton(1, false);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{6}));
    // The middle button has no states of its own; the others go on.
    platform.OnMouseButton(0, true);
    Frame();
    platform.OnMouseButton(2, true);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{2}));
    platform.OnMouseButton(0, false);
    platform.OnMouseButton(2, false);
    Frame();
    EXPECT_EQ(states(), (std::vector<int>{3}));
}

INSTANTIATE_TEST_SUITE_P(FramesPerSecond, GuiFrameInput, ::testing::Values(25, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "At" + std::to_string(info.param) + "fps";
                         });
