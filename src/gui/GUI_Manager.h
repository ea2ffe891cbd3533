// The in-engine GUI (g_GUI): the root of the widget tree (its children are
// the top-level dialogs), the skin, the dialog description files, input
// routing once a frame, drawing, the last command raised, and operations on
// widgets found by their ID, which is how everyone else reaches a control.
// It also owns the two built-in dialogs (colour picker and text entry) and
// their modal state. Depends on the widgets, the skin, the input devices
// and the render device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/Base_Widget.h"
#include "gui/CCommand.h"
#include "engine/TInputDevices.h"
#include "gui/GUI_Skin.h"

class GuiDescription;

class GUI_Manager : public Base_Widget {
public:
    static constexpr uint32_t kDoubleClickMs = 500;  // the usual desktop setting
    // How far (back-buffer pixels, each way) a second press may land from
    // the first and still make a double click.
    static constexpr float kDoubleClickPixels = 4;

    // Kinds of widget the creators and the description files make.
    enum Kind {
        K_Window, K_Static, K_Button, K_WinButton, K_Slider, K_ScrollBar, K_ListBox, K_TreeList, K_ComboBox,
        K_EditBox, K_TabControl, K_TabSheet, K_Panel, K_Rollout, K_RolloutCollector, K_ColorPicker, K_EditBoxWin,
        K_Count
    };
    // The file keyword of a kind ("Window", "Static"...); -1 for an unknown keyword.
    static int KindOf(const std::string& keyword);

    GUI_Manager();
    ~GUI_Manager() override;

    // Skin, texture, GUI font and the built-in dialogs, from the data folder.
    void InitGUI();
    // Dialogs ("Window" blocks) / panels ("RolloutCollector" blocks, made
    // children of parentId and hidden). Missing files do nothing.
    void LoadDialogs(const char* path);
    void LoadPanel(const char* path, const char* parentId);

    // Once a frame: the mouse (cursor in screen fractions, buttons from
    // g_Input), double and triple clicks, the wheel, the built-in dialogs.
    void ProcessMouse(float mouseX, float mouseY, bool handle);
    // The focused widget reads this frame's keys.
    void ProcessKeys();
    void RenderGUI();
    // Whether the mouse belongs to the GUI, so the 3-D view must ignore it:
    // while a built-in dialog is open; in a frame whose press the GUI took
    // (a modal dialog or a held capture takes every press) until the
    // buttons are up again; over a shown dialog or an open drop-down.
    bool IsMouseOverGUI(float px, float py) const;
    // Presses reach the tree here first: one outside every dialog (the
    // 3-D view) takes the keyboard focus away from the last field.
    void OnLButtonDown(float px, float py) override;
    void OnRButtonDown(float px, float py) override;
    void OnDoubleClick(float px, float py) override;

    // Creates a widget exactly as a description statement does; null when
    // the parent is missing. Window-like kinds take a null parent (the manager).
    Base_Widget* Create(int kind, Base_Widget* parent, const char* id, float x, float y, float w, float h);
    Base_Widget* AddWindow(const char* id, float x, float y, float w, float h);
    Base_Widget* AddWidget(int kind, const char* parentId, const char* id, float x, float y, float w, float h);
    Base_Widget* AddTabSheet(const char* parentId, const char* id, float x, float y, float w, float h);

    // Name-based operations: nothing, or the default, when no widget has the ID.
    // The widget's own operations of the same names stay callable on the root.
    using Base_Widget::AddFolder, Base_Widget::AddItem, Base_Widget::AddString, Base_Widget::DeleteFolder,
        Base_Widget::GetCount, Base_Widget::GetCurSel, Base_Widget::GetPos, Base_Widget::GetSelection,
        Base_Widget::GetString, Base_Widget::IsFolderOpen, Base_Widget::NextItem, Base_Widget::RemoveItem,
        Base_Widget::RenameFolder, Base_Widget::ResetContent, Base_Widget::SetActive, Base_Widget::SetCheck,
        Base_Widget::SetColor, Base_Widget::SetCurrentFolder, Base_Widget::SetCurSel, Base_Widget::SetFolderOpen,
        Base_Widget::SetHeight, Base_Widget::SetPicture, Base_Widget::SetPos, Base_Widget::SetRange,
        Base_Widget::SetStyle, Base_Widget::SetText, Base_Widget::GetText, Base_Widget::GetWidth,
        Base_Widget::GetHeight, Base_Widget::SetLeft, Base_Widget::SetTop, Base_Widget::GetCheck,
        Base_Widget::GetChildCount;
    void ShowWidget(const char* wid, bool show);
    bool IsWidgetShown(const char* wid);
    void SetActive(const char* wid, bool on);
    void SetModal(const char* wid, bool modal);
    void SetWidgetFocus(const char* wid, bool on);
    void FocusFirst(const char* wid);
    int GetChildCount(const char* wid);
    void SetText(const char* wid, const char* value);
    const char* GetText(const char* wid);
    void SetPicture(const char* wid, const GUI_Picture& picture);
    void SetLeft(const char* wid, float v);
    void SetTop(const char* wid, float v);
    void SetHeight(const char* wid, float v);
    float GetWidth(const char* wid);
    float GetHeight(const char* wid);
    void SetStyle(const char* wid, int value);
    void SetCheck(const char* wid, int value);
    int GetCheck(const char* wid);
    void SetRange(const char* wid, int value);
    void SetPos(const char* wid, int value);
    int GetPos(const char* wid);
    void AddString(const char* wid, const char* s);
    const char* GetString(const char* wid, int i);
    int GetCount(const char* wid);
    int GetCurSel(const char* wid);
    void SetCurSel(const char* wid, int i);
    void ResetContent(const char* wid);
    void SetColor(const char* wid, uint32_t argb);
    void AddFolder(const char* wid, const char* path);
    bool RenameFolder(const char* wid, const char* path, const char* newName);
    bool IsFolderOpen(const char* wid, const char* path);
    void SetFolderOpen(const char* wid, const char* path, int open);
    void AddItem(const char* wid, const char* folderPath, const char* name, GUI_ItemValue value);
    void DeleteFolder(const char* wid, const char* path);
    GUI_Selection GetSelection(const char* wid, char* itemName, char* folderPath, GUI_ItemValue& value);
    GUI_Selection GetSelection(const char* wid, char* itemName, char* folderPath, int& value);
    void RemoveItem(const char* wid, const char* itemName, const char* folderPath);
    void SetCurrentFolder(const char* wid, const char* path);
    bool NextItem(const char* wid, char* itemName, char* folderPath, GUI_ItemValue& value);
    bool NextItem(const char* wid, char* itemName, char* folderPath, int& value);

    bool IsCommand(const char* wid, int code) const;
    void SetLastCommand(const char* wid, int code);
    const char* LastCommandId() const { return lastCommandId; }
    int LastCommandCode() const { return lastCommandCode; }

    // The colour dialog edits the caller's floats live; they must stay valid while it is open.
    void ShowColorPicker(float* r, float* g, float* b);
    // The text dialog writes the text into buffer (bufferSize bytes) on OK.
    void ShowEditBoxWin(const char* caption, char* buffer, size_t bufferSize, int style);
    int BuiltInMode() const { return builtInMode; }
    // The state after this frame's last step of the mouse state machine.
    int MouseState() const { return mouseState; }
    // Every step of this frame, in order (a press and its release between
    // two frames are two steps: 1 then 3), so an editor that acts on the
    // states misses none of them.
    static constexpr int kMaxMouseSteps = TInputDevices::kMouseBufferSize + 1;
    int MouseStepCount() const { return mouseStepCount; }
    int MouseStepState(int i) const { return i >= 0 && i < mouseStepCount ? mouseSteps[i] : 0; }

    GUI_Skin& Skin() { return skin; }
    // Time source for double clicks (milliseconds); tests set their own.
    void SetClock(std::function<uint32_t()> clock) { now = std::move(clock); }

private:
    void CreateBuiltInDialogs();
    void LogProblems(const char* path, const GuiDescription& reader);
    // Start of a frame's mouse: a gesture the GUI took ends once the buttons are up.
    void BeginMouseFrame();
    // A press at (px, py): taken by the GUI, or in the 3-D view (the focus goes).
    void NotePress(float px, float py);
    // Over a shown dialog or the open drop-down of a shown combo box.
    bool OverDialogs(float px, float py) const;
    // One step of the mouse state machine with the buttons as given, and
    // what the new state sends to the widgets.
    static int NextMouseState(int old, bool left, bool right);
    void MouseStep(bool left, bool right, float mx, float my, bool handle);
    bool NearPress(float mx, float my) const;
    void PollBuiltIn();
    void CloseBuiltIn();

    GUI_Skin skin;
    CCommand command;
    char lastCommandId[kIdLength] = "";
    int lastCommandCode = 0;
    int mouseState = 0;
    int mouseSteps[kMaxMouseSteps] = {};
    int mouseStepCount = 0;
    int builtInMode = 0;
    float pickerBackup[3] = {};
    float* pickerTarget[3] = {};
    char* textTarget = nullptr;
    size_t textTargetSize = 0;
    uint32_t lastPress = 0;
    int pressCount = 0;
    bool pressedOnce = false;
    float pressX = 0, pressY = 0;
    bool pressTaken = false;
    std::function<uint32_t()> now;
};

extern GUI_Manager g_GUI;
