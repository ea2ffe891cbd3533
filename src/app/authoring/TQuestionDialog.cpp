/*
 * Shows a modal question in the GUI and reports the choice by polling. Ask builds the window if
 * the GUI does not have it, fills in texts and buttons and marks the question open; Poll then
 * looks for a button command or Escape and closes the dialog before returning the index. Widgets
 * are hidden between questions, not removed, so a later question finds them by ID and reuses them.
 */
#include "app/authoring/TQuestionDialog.h"

#include <algorithm>

#include "engine/TInputDevices.h"
#include "gui/GUI_Manager.h"
#include "platform/InputKeys.h"

namespace {
constexpr float kWidth = 440.0f / 1024, kLineHeight = 24.0f / 768, kButtonWidth = 120.0f / 1024,
                kButtonHeight = 28.0f / 768;
}

void TQuestionDialog::Build() {
    // The flag alone is not enough: if the GUI no longer knows the window, it is made again.
    if (built && g_GUI.FindByID(id.c_str())) return;
    built = true;
    // In 768ths: four lines of 24, a button of 28 and 40 to spare make 164.
    const float height = (kMaxLines * kLineHeight) + kButtonHeight + 40.0f / 768;
    g_GUI.AddWindow(id.c_str(), 0.5f - kWidth / 2, 0.45f - height / 2, kWidth, height);
    for (int i = 0; i < kMaxLines; ++i) {
        const std::string line = id + "_Line" + std::to_string(i);
        g_GUI.AddWidget(GUI_Manager::K_Static, id.c_str(), line.c_str(), 10.0f / 1024, 6.0f / 768 + float(i) * kLineHeight,
                        kWidth - 20.0f / 1024, kLineHeight);
    }
    g_GUI.ShowWidget(id.c_str(), false);
}

void TQuestionDialog::Ask(const std::string& caption, const std::vector<std::string>& lines,
                          const std::vector<Button>& choices) {
    Build();
    Base_Widget* window = g_GUI.FindByID(id.c_str());
    if (!window) return;
    window->SetText(caption.c_str());
    for (int i = 0; i < kMaxLines; ++i) {
        const std::string line = id + "_Line" + std::to_string(i);
        // Lines the caller did not give are blanked, or the last question's text would still show;
        // those past kMaxLines are dropped.
        g_GUI.SetText(line.c_str(), i < int(lines.size()) ? lines[size_t(i)].c_str() : "");
    }
    // The buttons of the last question go; this one's come, right-aligned.
    for (const Button& b : buttons) g_GUI.ShowWidget(b.id.c_str(), false);
    buttons.assign(choices.begin(), choices.begin() + long(std::min<size_t>(choices.size(), 3)));
    const float top = 12.0f / 768 + kMaxLines * kLineHeight;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // Counts back from the right edge: with two buttons the lefts are 440 - 2 * 128 = 184 and
        // 440 - 128 = 312 (in 1024ths), which leaves a gap of 8 after the last.
        const float left = kWidth - float(buttons.size() - i) * (kButtonWidth + 8.0f / 1024);
        Base_Widget* b = g_GUI.FindByID(buttons[i].id.c_str());
        if (!b) b = g_GUI.AddWidget(GUI_Manager::K_Button, id.c_str(), buttons[i].id.c_str(), left, top, kButtonWidth, kButtonHeight);
        if (!b) continue;
        // A reused button may still sit where a question with another number of buttons put it.
        b->SetPosition(left, top);
        b->SetText(buttons[i].caption.c_str());
        b->SetCentred(true);
        g_GUI.ShowWidget(buttons[i].id.c_str(), true);
    }
    g_GUI.SetActive(id.c_str(), true);
    g_GUI.ShowWidget(id.c_str(), true);
    g_GUI.SetModal(id.c_str(), true);
    open = true;
}

int TQuestionDialog::Poll() {
    if (!open) return kNone;
    for (size_t i = 0; i < buttons.size(); ++i)
        if (g_GUI.IsCommand(buttons[i].id.c_str(), 2) || g_GUI.IsCommand(buttons[i].id.c_str(), 5)) {
            Close();
            return int(i);
        }
    // With no buttons there is no index to return, so Escape then leaves the question open.
    if (g_Input.WasKeyPressed(DIK_ESCAPE) && !buttons.empty()) {
        Close();
        return int(buttons.size()) - 1;
    }
    return kNone;
}

void TQuestionDialog::Close() {
    if (!open) return;
    open = false;
    g_GUI.SetModal(id.c_str(), false);
    g_GUI.ShowWidget(id.c_str(), false);
}
