/*
 * Toggles a window that lists keys and their actions. Poll reads the keyboard and the Close button
 * and calls Show, which has Build make the window when the GUI lacks it. The rows are filled in
 * only during that build, so later changes to entries do not appear until the window is built
 * again.
 */
#include "app/authoring/TShortcutsOverlay.h"

#include <algorithm>

#include "engine/TInputDevices.h"
#include "gui/GUI_Manager.h"
#include "platform/InputKeys.h"

void TShortcutsOverlay::Build() {
    if (built && g_GUI.FindByID(kDialog)) return;
    built = true;
    const float w = 520.0f / 1024, h = 600.0f / 768;
    g_GUI.AddWindow(kDialog, 0.5f - w / 2, 0.5f - h / 2, w, h);
    if (Base_Widget* d = g_GUI.FindByID(kDialog)) d->SetText("Keys");
    g_GUI.AddWidget(GUI_Manager::K_ListBox, kDialog, kList, 8.0f / 1024, 6.0f / 768, w - 16.0f / 1024, h - 50.0f / 768);
    if (Base_Widget* b = g_GUI.AddWidget(GUI_Manager::K_Button, kDialog, kClose, w - 128.0f / 1024, h - 38.0f / 768,
                                         120.0f / 1024, 28.0f / 768)) {
        b->SetText("Close");
        b->SetCentred(true);
    }
    g_GUI.ResetContent(kList);
    for (const Entry& e : entries) {
        std::string line = e.keys;
        // Pads to column 22 so the actions line up, with at least one blank: "Ctrl+H" gets 16, a
        // text of 30 characters gets one.
        line.resize(std::max<size_t>(line.size() + 1, 22), ' ');
        line += e.action;
        g_GUI.AddString(kList, line.c_str());
    }
    g_GUI.ShowWidget(kDialog, false);
}

void TShortcutsOverlay::Show(bool on) {
    if (on) Build();
    shown = on;
    g_GUI.ShowWidget(kDialog, on);
    if (on) g_GUI.SetActive(kDialog, true);
}

bool TShortcutsOverlay::Poll(bool textFieldFocused) {
    const bool ctrl = g_Input.IsKeyDown(DIK_LCONTROL);
    const bool shift = g_Input.IsKeyDown(DIK_LSHIFT) || g_Input.IsKeyDown(DIK_RSHIFT);
    // While a text field has the focus, Shift and slash are left to typing; Ctrl+H still toggles.
    const bool question = shift && g_Input.WasKeyPressed(DIK_SLASH) && !textFieldFocused;
    if (question || (ctrl && g_Input.WasKeyPressed(DIK_H))) {
        Show(!shown);
        return true;
    }
    // Escape is claimed only while the window is shown; otherwise Poll returns false for it.
    if (shown && (g_Input.WasKeyPressed(DIK_ESCAPE) || g_GUI.IsCommand(kClose, 2) || g_GUI.IsCommand(kClose, 5))) {
        Show(false);
        return true;
    }
    return false;
}
