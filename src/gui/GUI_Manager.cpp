/*
 * Keeps a tree of widgets under one root, which builds it from code or description text, feeds it
 * input, draws it and answers callers by widget ID. Each frame ProcessMouse comes before
 * ProcessKeys, because it clears the last command that widgets raise in either call. That command
 * is a single ID and code pair: a later one replaces an earlier one, and callers must test it
 * before the next ProcessMouse. InitGUI empties the tree and rebuilds the two built-in dialogs, so
 * other dialogs are loaded after it. While builtInMode is not 0, both input calls end by polling
 * the open dialog for its answer.
 */
#include "gui/GUI_Manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "log/TLogFile.h"
#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"
#include "gui/GuiDescription.h"
#include "gui/GuiTextFile.h"
#include "gui/widgets/GUI_Button.h"
#include "gui/widgets/GUI_ColorPicker.h"
#include "gui/widgets/GUI_ComboBox.h"
#include "gui/widgets/GUI_EditBox.h"
#include "gui/widgets/GUI_EditBoxWin.h"
#include "gui/widgets/GUI_ListBox.h"
#include "gui/widgets/GUI_Panel.h"
#include "gui/widgets/GUI_Rollout.h"
#include "gui/widgets/GUI_RolloutCollector.h"
#include "gui/widgets/GUI_ScrollBar.h"
#include "gui/widgets/GUI_Slider.h"
#include "gui/widgets/GUI_Static.h"
#include "gui/widgets/GUI_TabControl.h"
#include "gui/widgets/GUI_TabSheet.h"
#include "gui/widgets/GUI_TreeList.h"
#include "gui/widgets/GUI_Window.h"
#include "gui/widgets/GUI_WinButton.h"
#include "platform/PlatformEvents.h"

// Constructed before main runs, so the constructor only sets members and loads nothing; InitGUI
// does the loading later.
GUI_Manager g_GUI;

namespace {
// Indexed by Kind, so the order must match the enum exactly: KindOf returns the position found
// here as the kind.
const char* const kKindNames[GUI_Manager::K_Count] = {
    "Window",  "Static",     "Button",   "WinButton", "Slider",  "ScrollBar",        "ListBox",     "TreeList",
    "ComboBox", "EditBox",   "TabControl", "TabSheet", "Panel",  "Rollout", "RolloutCollector", "ColorPicker",
    "EditBoxWin"};

// Built-in layouts are written on a 1024 by 768 grid and turned into screen fractions: Px(256) is
// 0.25 and Py(384) is 0.5.
float Px(float v) { return v / 1024; }
float Py(float v) { return v / 768; }
}  // namespace

// The match is exact, including upper and lower case.
int GUI_Manager::KindOf(const std::string& keyword) {
    for (int k = 0; k < K_Count; ++k)
        if (keyword == kKindNames[k]) return k;
    return -1;
}

// The root spans the whole screen, 1 by 1 in fractions. It must be visible, since RenderGUI climbs
// from an open combo box up to the root and draws the list only if every widget on the way is
// visible.
GUI_Manager::GUI_Manager() : now(TimeGetTime) {
    SetID("");
    w = h = 1;
    visible = true;
    command.SetTarget(this);
}

// Widgets hold a pointer to the command member, so they go here, while the members still exist;
// the base destructor runs after those are gone.
GUI_Manager::~GUI_Manager() { DestroyChildren(); }

// A null parent means the root. An unknown kind returns null before anything is attached, so a
// failed call leaves the tree as it was.
Base_Widget* GUI_Manager::Create(int kind, Base_Widget* parent, const char* wid, float nx, float ny, float nw,
                                 float nh) {
    if (!parent) parent = this;
    Base_Widget* made = nullptr;
    switch (kind) {
        case K_Window: made = new GUI_Window; break;
        case K_Static: made = new GUI_Static; break;
        case K_Button: made = new GUI_Button; break;
        case K_WinButton: made = new GUI_WinButton; break;
        case K_Slider: made = new GUI_Slider; break;
        case K_ScrollBar: made = new GUI_ScrollBar; break;
        case K_ListBox: made = new GUI_ListBox; break;
        case K_TreeList: made = new GUI_TreeList; break;
        case K_ComboBox: made = new GUI_ComboBox; break;
        case K_EditBox: made = new GUI_EditBox; break;
        case K_TabControl: made = new GUI_TabControl; break;
        case K_TabSheet: made = new GUI_TabSheet; break;
        case K_Panel: made = new GUI_Panel; break;
        case K_Rollout: made = new GUI_Rollout; break;
        case K_RolloutCollector: made = new GUI_RolloutCollector; break;
        case K_ColorPicker: made = new GUI_ColorPicker; break;
        case K_EditBoxWin: made = new GUI_EditBoxWin; break;
        default: return nullptr;
    }
    // The widget joins its parent before it is set up, so a tab control has already decided about
    // a new sheet when the Show test below is reached.
    parent->AddChild(made);
    made->SetID(wid);
    made->ApplySkin(skin);
    made->SetPosition(nx, ny);
    made->SetSize(nw, nh);
    made->SetText("");
    // A tab control shows only its current sheet (its AddChild decided).
    if (kind != K_TabSheet) made->Show();
    // Panels and tab controls get no sink here.
    if (kind != K_Panel && kind != K_TabControl) made->SetCommandSink(&command);
    // A list's scroll bar reports through the same sink.
    if (kind == K_ListBox || kind == K_ComboBox || kind == K_TreeList)
        if (Base_Widget* bar = made->GetChild(0)) bar->SetCommandSink(&command);
    // A sheet added to a tab control fills its page.
    if (kind == K_TabSheet && nw <= 0 && nh <= 0) {
        // Only a sheet given neither width nor height is stretched. With a parent 0.5 wide and
        // side margins of 0.01 each, the sheet becomes 0.48 wide.
        float l, t, r, b;
        parent->GetMargins(l, t, r, b);
        made->SetPosition(0, 0);
        made->SetSize(parent->GetWidth() - l - r, parent->GetHeight() - t - b);
    }
    return made;
}

Base_Widget* GUI_Manager::AddWindow(const char* wid, float nx, float ny, float nw, float nh) {
    return Create(K_Window, this, wid, nx, ny, nw, nh);
}

// Unlike Create with a null parent, an unknown parent ID gives null here and does not fall back to
// the root.
Base_Widget* GUI_Manager::AddWidget(int kind, const char* parentId, const char* wid, float nx, float ny, float nw,
                                    float nh) {
    Base_Widget* parent = FindByID(parentId);
    return parent ? Create(kind, parent, wid, nx, ny, nw, nh) : nullptr;
}

Base_Widget* GUI_Manager::AddTabSheet(const char* parentId, const char* wid, float nx, float ny, float nw, float nh) {
    return AddWidget(K_TabSheet, parentId, wid, nx, ny, nw, nh);
}

// Can be called again: all widgets are destroyed first, and the mode is reset because an open
// built-in dialog goes with them. The skin and its font are loaded before the dialogs, since
// Create applies the skin to each new widget.
void GUI_Manager::InitGUI() {
    builtInMode = 0;
    command.SetTarget(this);
    DestroyChildren();
    skin.Clear();
    skin.LoadFile("Data/GUI/Skin.txt");
    skin.LoadTexture();
    TFontParams font;
    font.spacing = 0.95f;
    font.scale = 0.8f;
    CopyText(font.widthFile, "Data//GUI//FontWidth.ini", sizeof font.widthFile);
    skin.font.Init(font);
    skin.font.LoadTexture();
    CreateBuiltInDialogs();
}

// PollBuiltIn, ProcessKeys and the Show methods find these controls by the IDs given here, so an
// ID changed in one place must change in the others too.
void GUI_Manager::CreateBuiltInDialogs() {
    Base_Widget* picker = Create(K_ColorPicker, this, "IDD_ColorPicker", Px(250), Py(150), Px(420), Py(333));
    picker->SetText("Select Color");
    // Takes grid units where Create takes fractions, and returns the widget so that a style or
    // picture can be set in the same statement.
    auto add = [&](int kind, Base_Widget* parent, const char* wid, float x0, float y0, float w0, float h0,
                   const char* caption) {
        Base_Widget* made = Create(kind, parent, wid, Px(x0), Py(y0), Px(w0), Py(h0));
        made->SetText(caption);
        return made;
    };
    Base_Widget* palette = add(K_Static, picker, "IDD_CPKR_PALLETE", 10, 10, 256, 256, "");
    palette->SetShowsPicture(true);
    palette->SetPicture(g_Textures.Load("Pallete.jpg", "Data/GUI/", true));
    Base_Widget* pointer = add(K_Static, picker, "IDD_CPKR_POINTER", 20, 20, 16, 16, "");
    pointer->SetShowsPicture(true);
    pointer->SetPicture(g_Textures.Load("Pointer.tga", "Data/GUI/", true));
    add(K_Static, picker, "IDD_CPKR_COLOR", 320, 10, 70, 70, "")->SetShowsPicture(true);
    Base_Widget* arrow = add(K_Static, picker, "IDD_CPKR_COLORARROW", 20, 20, 16, 16, "");
    arrow->SetShowsPicture(true);
    arrow->SetPicture(g_Textures.Load("ColorArrow.tga", "Data/GUI/", true));
    const char* labels[3] = {"R", "G", "B"};
    const char* fields[3] = {"IDD_CPKR_R", "IDD_CPKR_G", "IDD_CPKR_B"};
    // One row per channel, 30 units apart: labels at 90, 120 and 150, with each field 3 units
    // higher than its label.
    for (int i = 0; i < 3; ++i) {
        add(K_Static, picker, "", 320, float(90 + 30 * i), 26, 26, labels[i]);
        add(K_EditBox, picker, fields[i], 340, float(87 + 30 * i), 50, 26, "0")->SetStyle(GUI_EditBox::kDigits);
    }
    add(K_Button, picker, "IDD_CPKR_OK", 320, 210, 70, 26, "Ok")->SetCentred(true);
    add(K_Button, picker, "IDD_CPKR_CANCEL", 320, 240, 70, 26, "Cancel")->SetCentred(true);
    picker->SetCommandSink(&command);
    // Create shows every kind but a tab sheet, so the dialog has to be hidden until
    // ShowColorPicker wants it.
    picker->Hide();

    // Centred by taking half the size from the middle: 0.5 - 320 / 1024 / 2 is 0.34375, which is
    // 352 on the 1024 grid.
    Base_Widget* text = Create(K_EditBoxWin, this, "IDD_EditBoxWin", 0.5f - Px(320) / 2, 0.5f - Py(123) / 2, Px(320),
                               Py(123));
    add(K_Static, text, "", 20, 20, 70, 26, "Text");
    add(K_EditBox, text, "IDD_EBW_EDITBOX", 90, 20, 200, 26, "");
    add(K_Button, text, "IDD_EBW_OK", 90, 55, 70, 26, "Ok")->SetCentred(true);
    add(K_Button, text, "IDD_EBW_CANCEL", 170, 55, 70, 26, "Cancel")->SetCentred(true);
    text->SetCommandSink(&command);
    text->Hide();
}

// The reader may count more faults than it keeps. With 20 kept of 50 counted, 20 lines are written
// and then one saying 30 more; the comparison also keeps the unsigned subtraction from wrapping.
void GUI_Manager::LogProblems(const char* path, const GuiDescription& reader) {
    for (const TGuiProblem& p : reader.problems) g_Log.WriteLine("%s(%d): %s", path, p.line, p.message.c_str());
    if (reader.problemCount > reader.problems.size())
        g_Log.WriteLine("%s: %zu more faults not listed", path, reader.problemCount - reader.problems.size());
}

// The whole file is read before parsing starts, and an unreadable one leaves the tree untouched.
// Faults are logged once the reader has finished.
void GUI_Manager::LoadDialogs(const char* path) {
    std::string data;
    if (!ReadGuiTextFile(path, data)) return;
    GuiDescription reader(*this);
    reader.Read(data.data(), data.size(), false, this);
    LogProblems(path, reader);
}

// The parent must already exist: with an unknown parent ID the file is not even read.
void GUI_Manager::LoadPanel(const char* path, const char* parentId) {
    Base_Widget* parent = FindByID(parentId);
    std::string data;
    if (!parent || !ReadGuiTextFile(path, data)) return;
    GuiDescription reader(*this);
    reader.Read(data.data(), data.size(), true, parent);
    LogProblems(path, reader);
}

// Both buttons must be up, so a drag that began on a dialog stays with the GUI over the 3-D view,
// even when a second button joins in. It runs before the frame's steps: a click that came and went
// between two frames still owns this frame and is let go in the next.
void GUI_Manager::BeginMouseFrame() {
    if (!g_Input.IsMouseButtonDown(0) && !g_Input.IsMouseButtonDown(1)) pressTaken = false;
}

// With handle false the widgets get no mouse input, but the button states are still tracked and
// recorded, and an open built-in dialog is still polled.
void GUI_Manager::ProcessMouse(float mx, float my, bool handle) {
    lastCommandCode = 0;
    lastCommandId[0] = 0;
    BeginMouseFrame();
    mouseStepCount = 0;
    // The move goes first, so the widgets know the cursor position before a press arrives. All
    // steps of the frame share this one position.
    if (handle) OnMouseMove(mx, my);
    // Each press and release of the frame is one step of the state machine,
    // in order, so a click between two frames still comes down and up. A
    // frame without any steps once on the buttons as they are (held, idle).
    bool left = g_Input.WasMouseButtonDown(0), right = g_Input.WasMouseButtonDown(1);
    int steps = 0;
    for (int i = 0; i < g_Input.MouseEventCount(); ++i) {
        // An event changes only its own button; the other keeps its level from the last frame or
        // from an earlier event.
        const PlatformMouseEvent& e = g_Input.MouseEvent(i);
        if (e.button == 0) left = e.pressed;
        else if (e.button == 1) right = e.pressed;
        else continue;  // the middle and extra buttons have no states here
        MouseStep(left, right, mx, my, handle);
        ++steps;
    }
    // Events beyond the buffer were lost: the buttons as they are now win.
    const bool leftNow = g_Input.IsMouseButtonDown(0), rightNow = g_Input.IsMouseButtonDown(1);
    // This is the one step that can come on top of the buffered events, which is why
    // kMaxMouseSteps is the buffer size plus one. If the last event read was a press but the
    // button is up by now, it delivers the release.
    if (steps == 0 || left != leftNow || right != rightNow) MouseStep(leftNow, rightNow, mx, my, handle);
    if (handle) {
        const float wheel = g_Input.MouseWheel();
        // The wheel goes to the focused widget, not to the one under the cursor; a wheel value of
        // 50 arrives as 0.5.
        if (Base_Widget* f = Focused(); f && wheel != 0) f->OnMouseWheel(wheel * 0.01f);
    }
    // Polled after the steps, so a click on OK or Cancel is answered in the same frame, before its
    // command is cleared.
    if (builtInMode) PollBuiltIn();
}

// States 1, 2 and 3 are left press, hold and release, 4 to 6 the same for the right button, and 7
// and 8 a double and triple click, which only MouseStep sets. A plain click held for a while runs
// 1, 2, 3, 0. One button owns a gesture until it is released: a right press during a left hold
// changes nothing, since state 2 with left down stays 2.
int GUI_Manager::NextMouseState(int old, bool left, bool right) {
    // A press may follow a release in the very next step, of either button.
    const bool idle = old == 0 || old == 3 || old == 6;
    // Left is tested before right, so when both go down from idle the gesture is a left one.
    if (idle && left) return 1;
    if ((old == 1 || old == 2) && left) return 2;
    // A press and release in consecutive steps still ends in a release.
    if ((old == 1 || old == 2 || old == 7 || old == 8) && !left) return 3;
    // A right button still down when a left gesture ends is reported as a new press one step
    // later: 3, then 4.
    if (idle && right) return 4;
    if ((old == 4 || old == 5) && right) return 5;
    if ((old == 4 || old == 5) && !right) return 6;
    // A double or triple click holds the button like a press: keep tracking it.
    if ((old == 7 || old == 8) && left) return 2;
    return 0;
}

bool GUI_Manager::NearPress(float mx, float my) const {
    // Within a few pixels of the first press, as desktops have it.
    float width = 1024, height = 768;
    // Without a device the distance is measured as if the screen were 1024 by 768.
    if (g_Device.GetDevice()) {
        width = float(g_Device.GetBackBufferWidth());
        height = float(g_Device.GetBackBufferHeight());
    }
    // Each axis is checked alone, against the first press of the series, so small drifts do not
    // add up. On a width of 1024 an offset of 0.003 is about 3.1 pixels and passes; 0.004 is about
    // 4.1 and fails.
    return std::fabs(mx - pressX) * width <= kDoubleClickPixels && std::fabs(my - pressY) * height <= kDoubleClickPixels;
}

// Unhandled steps advance and record the state but leave the click counter alone, so they show a
// plain press and never 7 or 8.
void GUI_Manager::MouseStep(bool left, bool right, float mx, float my, bool handle) {
    mouseState = NextMouseState(mouseState, left, right);
    if (!handle) {
        if (mouseStepCount < kMaxMouseSteps) mouseSteps[mouseStepCount++] = mouseState;
        return;
    }
    if (mouseState == 1) {
        // An empty clock counts as time 0. The unsigned difference below survives the counter's
        // wrap: from 0xFFFFFF00 to 0x64 is 356 ms.
        const uint32_t t = now ? now() : 0;
        // The order of the tests matters: the count goes up only when the press is soon enough and
        // near enough. Time runs from the previous press, so presses at 0, 300, 600 and 900 ms
        // count 1, 2, 3 and then 1 again. pressedOnce sends the very first press into the reset,
        // as lastPress holds no real time yet.
        if (!pressedOnce || t - lastPress > kDoubleClickMs || !NearPress(mx, my) || ++pressCount > 3) {
            pressCount = 1;
            pressX = mx, pressY = my;
        }
        pressedOnce = true;
        lastPress = t;
        if (pressCount == 2) {
            OnDoubleClick(mx, my);
            mouseState = 7;
        } else if (pressCount == 3) {
            OnTripleClick(mx, my);
            mouseState = 8;
        }
        // The second and third presses arrive only as a double or triple click, not as a plain
        // press too; their releases still come through state 3.
        if (mouseState == 1) OnLButtonDown(mx, my);
    } else if (mouseState == 3) {
        OnLButtonUp(mx, my);
    } else if (mouseState == 4) {
        OnRButtonDown(mx, my);
    } else if (mouseState == 6) {
        OnRButtonUp(mx, my);
    }
    // Recorded after the click count is settled, so readers of the steps see 7 or 8 in place of 1.
    if (mouseStepCount < kMaxMouseSteps) mouseSteps[mouseStepCount++] = mouseState;
}

// Without a focused widget the keys go nowhere. Typed colour values are applied before the poll,
// which then copies them to the caller in the same frame.
void GUI_Manager::ProcessKeys() {
    if (Base_Widget* f = Focused()) f->OnKeys();
    // Enter in the colour fields takes the typed values.
    if (builtInMode == 1 && (IsCommand("IDD_CPKR_R", 5) || IsCommand("IDD_CPKR_G", 5) || IsCommand("IDD_CPKR_B", 5)))
        if (auto* picker = dynamic_cast<GUI_ColorPicker*>(FindByID("IDD_ColorPicker"))) picker->ApplyFields();
    // A second poll is needed because keys raise commands after the one in ProcessMouse, and the
    // next frame would clear them unseen.
    if (builtInMode) PollBuiltIn();
}

// The mode picks the dialog, so it is read before it is cleared. The target pointers stay set, but
// nothing writes through them while the mode is 0.
void GUI_Manager::CloseBuiltIn() {
    const char* dialog = builtInMode == 1 ? "IDD_ColorPicker" : "IDD_EditBoxWin";
    ShowWidget(dialog, false);
    builtInMode = 0;
    SetModal(dialog, false);
}

// A button answers to code 2 as well as code 5. If the picker is missing, nothing is written and
// the mode stays.
void GUI_Manager::PollBuiltIn() {
    if (builtInMode == 1) {
        auto* picker = dynamic_cast<GUI_ColorPicker*>(FindByID("IDD_ColorPicker"));
        if (!picker) return;
        const float values[3] = {picker->Red(), picker->Green(), picker->Blue()};
        // Cancel is handled before the live copy, which would otherwise overwrite the restored
        // values. A caller's 0.2 dragged to 0.9 is 0.2 again afterwards.
        if (IsCommand("IDD_CPKR_CANCEL", 2) || IsCommand("IDD_CPKR_CANCEL", 5)) {
            for (int i = 0; i < 3; ++i)
                if (pickerTarget[i]) *pickerTarget[i] = pickerBackup[i];
            CloseBuiltIn();
            return;
        }
        // Copied on every poll and before OK is tested, so OK only has to close the dialog. Null
        // targets are skipped.
        for (int i = 0; i < 3; ++i)
            if (pickerTarget[i]) *pickerTarget[i] = values[i];
        if (IsCommand("IDD_CPKR_OK", 2) || IsCommand("IDD_CPKR_OK", 5)) CloseBuiltIn();
    } else if (builtInMode == 2) {
        // Enter in the text field answers as OK does.
        if (IsCommand("IDD_EBW_OK", 2) || IsCommand("IDD_EBW_OK", 5) || IsCommand("IDD_EBW_EDITBOX", 5)) {
            // The caller's buffer must still exist at this point, possibly many frames after
            // ShowEditBoxWin returned.
            if (textTarget) CopyText(textTarget, GetText("IDD_EBW_EDITBOX"), textTargetSize);
            CloseBuiltIn();
            // Replaces the button's or field's own command, so the caller waits for one answer,
            // code 12 from the dialog, however it was confirmed. Cancel leaves its own command in
            // place.
            SetLastCommand("IDD_EditBoxWin", 12);
        } else if (IsCommand("IDD_EBW_CANCEL", 2) || IsCommand("IDD_EBW_CANCEL", 5)) {
            CloseBuiltIn();
        }
    }
}

// Any pointer may be null: its channel starts at 0 and is never written back. If the dialog does
// not exist, the call changes nothing.
void GUI_Manager::ShowColorPicker(float* r, float* g, float* b) {
    auto* picker = dynamic_cast<GUI_ColorPicker*>(FindByID("IDD_ColorPicker"));
    if (!picker) return;
    float* targets[3] = {r, g, b};
    for (int i = 0; i < 3; ++i) {
        pickerTarget[i] = targets[i];
        pickerBackup[i] = targets[i] ? *targets[i] : 0;
    }
    builtInMode = 1;
    picker->Show();
    // The picker must hold the caller's colour before the next poll, which would otherwise write
    // the colour of its last use into the caller's floats.
    picker->SetRgb(pickerBackup[0], pickerBackup[1], pickerBackup[2]);
    SetModal("IDD_ColorPicker", true);
}

// The buffer's present text is offered for editing, so it must be a terminated string. With a null
// buffer the field starts empty and OK stores nothing.
void GUI_Manager::ShowEditBoxWin(const char* caption, char* buffer, size_t bufferSize, int style) {
    textTarget = buffer;
    textTargetSize = bufferSize;
    builtInMode = 2;
    ShowWidget("IDD_EditBoxWin", true);
    SetText("IDD_EditBoxWin", caption);
    SetText("IDD_EBW_EDITBOX", buffer ? buffer : "");
    SetStyle("IDD_EBW_EDITBOX", style);
    SetModal("IDD_EditBoxWin", true);
    // Keys reach only the focused widget, so without this the user would have to click the field
    // before typing.
    SetWidgetFocus("IDD_EBW_EDITBOX", true);
}

// Only the root's direct children are tested.
bool GUI_Manager::OverDialogs(float px, float py) const {
    for (Base_Widget* c : children)
        if (c->IsVisible() && c->HitTest(px, py)) return true;
    // An open drop-down may hang below its dialog.
    const GUI_ComboBox* open = GUI_ComboBox::OpenOne();
    // The open combo box is shared by the whole program, so it must be shown to belong to this
    // tree, and it may still be open while a parent is hidden.
    return open && Contains(open) && open->IsShownOnScreen() && open->HitTest(px, py);
}

bool GUI_Manager::IsMouseOverGUI(float px, float py) const {
    if (builtInMode == 1 || builtInMode == 2) return true;
    return pressTaken || OverDialogs(px, py);
}

// A modal dialog takes presses anywhere on the screen, even outside its own area.
void GUI_Manager::NotePress(float px, float py) {
    if (modalChild || OverDialogs(px, py)) {
        pressTaken = true;
        return;
    }
    // A click in the 3-D view: keys are the view's now, not the last field's.
    if (Base_Widget* f = Focused()) f->SetFocus(false);
}

// The press is judged before the widgets react: one that hides its dialog would otherwise look
// like a click in the 3-D view, and a focus just given could be taken away again.
void GUI_Manager::OnLButtonDown(float px, float py) {
    NotePress(px, py);
    Base_Widget::OnLButtonDown(px, py);
}

void GUI_Manager::OnRButtonDown(float px, float py) {
    NotePress(px, py);
    Base_Widget::OnRButtonDown(px, py);
}

// A second press comes here in place of OnLButtonDown, so it has to be noted here as well.
void GUI_Manager::OnDoubleClick(float px, float py) {
    NotePress(px, py);
    Base_Widget::OnDoubleClick(px, py);
}

void GUI_Manager::RenderGUI() {
    if (!g_Device.GetDevice()) return;
    // With a reference of 0 and a greater-than test, fully transparent pixels are dropped and all
    // others are blended by their alpha.
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    g_Device.SetRenderState(D3DRS_ALPHAREF, 0);
    g_Device.SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // The GUI lies over the scene: a depth test would let near geometry cut through dialogs.
    const uint32_t depth = g_Device.GetRenderState(D3DRS_ZENABLE);
    g_Device.SetRenderState(D3DRS_ZENABLE, 0);
    // Texture alpha is multiplied by vertex alpha, so a half transparent colour also fades an
    // opaque picture: 1 times 0.5 gives 0.5.
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    Render(skin);
    // The open list is drawn after the whole tree so that it covers dialogs drawn later than its
    // own. One hidden ancestor is enough to leave it out.
    if (GUI_ComboBox* open = GUI_ComboBox::OpenOne()) {
        bool shown = true;
        for (Base_Widget* w0 = open; w0; w0 = w0->GetParent()) shown = shown && w0->IsVisible();
        if (shown) open->RenderOpen(skin);
    }
    // Only the depth test returns to its earlier value. The other states get fixed values, with
    // blending and alpha test off, so later drawing that needs something else must set it.
    g_Device.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    g_Device.SetRenderState(D3DRS_ZENABLE, depth);
    g_Device.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_Device.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
}

// The code and the exact ID must both match, and a null ID never does.
bool GUI_Manager::IsCommand(const char* wid, int code) const {
    return wid && lastCommandCode == code && std::strcmp(lastCommandId, wid) == 0;
}

void GUI_Manager::SetLastCommand(const char* wid, int code) {
    CopyText(lastCommandId, wid, sizeof lastCommandId);
    lastCommandCode = code;
}

// Name-based operations.
#define WITH(wid) if (Base_Widget* w_ = FindByID(wid)) w_
void GUI_Manager::ShowWidget(const char* wid, bool show) {
    if (Base_Widget* w_ = FindByID(wid)) show ? w_->Show() : w_->Hide();
}
// Asks the widget alone: one marked visible inside a hidden dialog still counts as shown.
bool GUI_Manager::IsWidgetShown(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ && w_->IsVisible();
}
// WITH expands to a bare if, so an unknown ID skips the call; an else written after it would
// attach to that hidden if.
void GUI_Manager::SetActive(const char* wid, bool on) { WITH(wid)->SetActive(on); }
// The root itself is refused. Making a widget modal also activates it, while releasing it leaves
// the active state alone.
void GUI_Manager::SetModal(const char* wid, bool modal) {
    Base_Widget* w_ = FindByID(wid);
    if (!w_ || w_ == this) return;
    if (modal) {
        w_->SetModalChild(w_);
        w_->SetActive(true);
    } else {
        w_->ReleaseModalChild(w_);
    }
}
void GUI_Manager::SetWidgetFocus(const char* wid, bool on) { WITH(wid)->SetFocus(on); }
void GUI_Manager::FocusFirst(const char* wid) { WITH(wid)->FocusFirstChild(); }
int GUI_Manager::GetChildCount(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetChildCount() : 0;
}
void GUI_Manager::SetText(const char* wid, const char* value) { WITH(wid)->SetText(value); }
// An unknown ID reads as an empty text, not as null.
const char* GUI_Manager::GetText(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetText() : "";
}
void GUI_Manager::SetPicture(const char* wid, const GUI_Picture& picture) { WITH(wid)->SetPicture(picture); }
void GUI_Manager::SetLeft(const char* wid, float v) { WITH(wid)->SetLeft(v); }
void GUI_Manager::SetTop(const char* wid, float v) { WITH(wid)->SetTop(v); }
void GUI_Manager::SetHeight(const char* wid, float v) { WITH(wid)->SetHeight(v); }
float GUI_Manager::GetWidth(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetWidth() : 0;
}
float GUI_Manager::GetHeight(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetHeight() : 0;
}
void GUI_Manager::SetStyle(const char* wid, int value) { WITH(wid)->SetStyle(value); }
void GUI_Manager::SetCheck(const char* wid, int value) { WITH(wid)->SetCheck(value); }
int GUI_Manager::GetCheck(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetCheck() : 0;
}
void GUI_Manager::SetRange(const char* wid, int value) { WITH(wid)->SetRange(value); }
void GUI_Manager::SetPos(const char* wid, int value) { WITH(wid)->SetPos(value); }
int GUI_Manager::GetPos(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetPos() : 0;
}
void GUI_Manager::AddString(const char* wid, const char* s) { WITH(wid)->AddString(s); }
const char* GUI_Manager::GetString(const char* wid, int i) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetString(i) : "";
}
// An unknown ID gives -1, which tells it from an empty list, yet a loop up to the count runs zero
// times for both.
int GUI_Manager::GetCount(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetCount() : -1;
}
int GUI_Manager::GetCurSel(const char* wid) {
    Base_Widget* w_ = FindByID(wid);
    return w_ ? w_->GetCurSel() : -1;
}
void GUI_Manager::SetCurSel(const char* wid, int i) { WITH(wid)->SetCurSel(i); }
void GUI_Manager::ResetContent(const char* wid) { WITH(wid)->ResetContent(); }
void GUI_Manager::SetColor(const char* wid, uint32_t argb) { WITH(wid)->SetColor(argb); }
void GUI_Manager::AddFolder(const char* wid, const char* path) { WITH(wid)->AddFolder(path); }
bool GUI_Manager::RenameFolder(const char* wid, const char* path, const char* newName) {
    Base_Widget* w_ = FindByID(wid);
    return w_ && w_->RenameFolder(path, newName);
}
// False can mean a closed folder or an unknown widget.
bool GUI_Manager::IsFolderOpen(const char* wid, const char* path) {
    Base_Widget* w_ = FindByID(wid);
    return w_ && w_->IsFolderOpen(path);
}
void GUI_Manager::SetFolderOpen(const char* wid, const char* path, int open) { WITH(wid)->SetFolderOpen(path, open); }
void GUI_Manager::AddItem(const char* wid, const char* folderPath, const char* name, GUI_ItemValue value) {
    WITH(wid)->AddItem(folderPath, name, value);
}
void GUI_Manager::DeleteFolder(const char* wid, const char* path) { WITH(wid)->DeleteFolder(path); }
// For an unknown ID the root's base version answers and deals with the output arguments.
GUI_Selection GUI_Manager::GetSelection(const char* wid, char* itemName, char* folderPath, GUI_ItemValue& value) {
    if (Base_Widget* w_ = FindByID(wid)) return w_->GetSelection(itemName, folderPath, value);
    return Base_Widget::GetSelection(itemName, folderPath, value);
}
// Reads the value at full width and then narrows it; a value outside the range of int does not
// survive, so such items need the other overload.
GUI_Selection GUI_Manager::GetSelection(const char* wid, char* itemName, char* folderPath, int& value) {
    GUI_ItemValue wide = 0;
    const GUI_Selection kind = GetSelection(wid, itemName, folderPath, wide);
    value = int(wide);
    return kind;
}
void GUI_Manager::RemoveItem(const char* wid, const char* itemName, const char* folderPath) {
    WITH(wid)->RemoveItem(itemName, folderPath);
}
void GUI_Manager::SetCurrentFolder(const char* wid, const char* path) { WITH(wid)->SetCurrentFolder(path); }
// For an unknown ID the value becomes 0, but the name and path buffers are left untouched.
bool GUI_Manager::NextItem(const char* wid, char* itemName, char* folderPath, GUI_ItemValue& value) {
    Base_Widget* w_ = FindByID(wid);
    if (!w_) {
        value = 0;
        return false;
    }
    return w_->NextItem(itemName, folderPath, value);
}
// The value is written even when the result is false, so a loop must test the result before using
// it.
bool GUI_Manager::NextItem(const char* wid, char* itemName, char* folderPath, int& value) {
    GUI_ItemValue wide = 0;
    const bool more = NextItem(wid, itemName, folderPath, wide);
    value = int(wide);
    return more;
}
#undef WITH
