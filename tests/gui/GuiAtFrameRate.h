// GUI tests run twice, at 25 and at 5 frames a second: the frames' clock
// steps by 40 or 200 ms, so double-click timing and per-frame state see
// both a fluent and a sluggish editor.
#pragma once

#include <string>

#include "GuiFixture.h"

class GuiAtFrameRate : public GuiTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        GuiTest::SetUp();
        frameStep = uint32_t(1000 / GetParam());
    }
    // Frames without input for longer than a double click lasts, as a hand
    // moving to the next control takes.
    void Pause() {
        for (uint32_t t = 0; t <= GUI_Manager::kDoubleClickMs; t += frameStep) Frame();
    }
    void ClickAndPause(float fx, float fy) {
        Click(fx, fy);
        Pause();
    }
    void ClickOnAndPause(const char* id) {
        ClickOn(id);
        Pause();
    }
    void ShiftDrag(float fromX, float fromY, float toX, float toY) {
        MoveTo(fromX, fromY);
        platform.OnKey(DIK_LSHIFT, true, ++keyTime);
        Press();
        MoveTo((fromX + toX) / 2, (fromY + toY) / 2);
        MoveTo(toX, toY);
        Release();
        platform.OnKey(DIK_LSHIFT, false, ++keyTime);
        Pause();
    }
};

#define GUI_AT_FRAME_RATES(suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(Rates, suite, ::testing::Values(25, 5),                          \
                             [](const ::testing::TestParamInfo<int>& info) {                  \
                                 return "At" + std::to_string(info.param) + "fps";            \
                             })
