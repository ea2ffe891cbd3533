// Modal dialogs drawn by the system's toolkit, built from a description of
// their controls and how they are arranged, and driven by a model object:
// the model holds every control's state and reacts to the events; the
// window only mirrors it. The arrangement is made of the toolkit's own
// containers (rows, columns, grids, frames), so every caption gets the room
// it needs whatever the texts, the font and the desktop's scale. Dialogs of
// the hosts (configuration, About) and message boxes go through here.
#pragma once

#include <csignal>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class DialogControlKind { Group, Label, Check, Radio, Button, DropDown, Trackbar, Picture };

// One node of a dialog's arrangement: a control, or a container of further
// nodes. Containers: a row or a column; a form (a grid of two columns, the
// children taken in pairs: a caption, then what it names); a grid (children
// placed by their cell); a button row (the first child at the start, the
// others at the end). A container with a group id is drawn inside that
// group's frame, captioned with the group's text. Keyboard focus moves
// through the controls in the order they are listed here; radio buttons
// listed one after another form one group.
struct DialogItem {
    enum Layout { kControl, kRow, kColumn, kForm, kGrid, kButtonRow };
    Layout layout = kControl;
    int id = 0;  // the control, or the group framing a container (0: none)
    DialogControlKind kind = DialogControlKind::Label;
    std::vector<DialogItem> children;
    // Cell of a grid's child.
    int column = 0, row = 0, columnSpan = 1, rowSpan = 1;
    // Space before the item, in units of the toolkit's spacing (radio
    // buttons under the check box that enables them).
    int indent = 0;
    // Takes the room left over in its container (both directions).
    bool expand = false;
};

DialogItem DialogControlItem(int id, DialogControlKind kind, bool expand = false);
DialogItem DialogBoxItem(DialogItem::Layout layout, std::vector<DialogItem> children, int groupId = 0);
DialogItem DialogCell(DialogItem item, int column, int row, int columnSpan = 1, int rowSpan = 1);
DialogItem DialogIndented(DialogItem item, int indent);

struct DialogControlState {
    std::string text;
    bool checked = false;
    bool enabled = true;
    int position = 0, rangeMin = 0, rangeMax = 100, pageSize = 1;
    std::vector<std::string> items;
    int selected = -1;
    // Picture controls: top-down RGBA pixels, or else one of the desktop
    // theme's icons by name.
    int pictureWidth = 0, pictureHeight = 0;
    std::vector<uint8_t> pictureRGBA;
    std::string iconName;
};

class IDialogModel {
public:
    virtual ~IDialogModel() = default;
    virtual std::string Title() = 0;
    virtual DialogControlState State(int id) = 0;
    // A click on a button, check box or radio button; true ends the dialog.
    virtual bool OnCommand(int id) = 0;
    virtual void OnSelect(int id, int index) = 0;
    // A trackbar moved: notification code and new position.
    virtual void OnScroll(int id, int code, int position) = 0;
};

// Where a control is shown, in pixels of the window's client area.
struct DialogShownControl {
    int id = 0;
    DialogControlKind kind = DialogControlKind::Label;
    int group = 0;  // the group whose frame holds it (0: none)
    int x = 0, y = 0, width = 0, height = 0;
    // The least size the control needs to show all of itself.
    int minWidth = 0, minHeight = 0;
};

// Lets tests act on a shown dialog as a user would. Runs once the dialog is
// on screen; the dialog ends when a command says so.
class IDialogDriver {
public:
    virtual ~IDialogDriver() = default;
    virtual void Click(int id) = 0;
    virtual void Select(int id, int index) = 0;
    virtual void Slide(int id, int position) = 0;
    // A key pressed and released in the window (a GDK key name: "Escape",
    // "Return", "Tab").
    virtual void PressKey(const char* keyName) = 0;
    // What the window shows now.
    virtual std::string ShownText(int id) = 0;
    virtual bool ShownEnabled(int id) = 0;
    virtual bool ShownChecked(int id) = 0;
    virtual std::string ShownTitle() = 0;
    // The size of the window's icon (0 x 0: none).
    virtual void ShownIconSize(int& width, int& height) = 0;
    // The window's client size and every control's place in it.
    virtual void ShownWindowSize(int& width, int& height) = 0;
    virtual std::vector<DialogShownControl> ShownControls() = 0;
    // The control that has the keyboard focus, and the one Enter presses
    // (0: none).
    virtual int FocusedControl() = 0;
    virtual int DefaultControl() = 0;
    // Writes what the window shows as a PNG file.
    virtual bool SaveShownPicture(const std::string& path) = 0;
};

// True when a display is there and the toolkit starts.
bool NativeDialogsAvailable();

// A flag a signal handler sets (SIGTERM, SIGINT): while it is set, a
// running dialog ends as its close box ends it, nothing kept. Null: none.
void SetNativeDialogStopFlag(const volatile std::sig_atomic_t* flag);

// Shows the dialog modally, on top of any dialog already shown, until a
// command ends it. closeId is the command sent when the window's close box
// is used; defaultId the button that Enter presses (0: none). Returns the
// id of the command that ended it, or -1 when no dialog could be shown.
int RunNativeDialog(const DialogItem& layout, IDialogModel& model, int closeId, int defaultId,
                    const std::function<void(IDialogDriver&)>& script = nullptr);

// A message box with one OK button; false when none could be shown.
bool NativeMessageBox(const char* text, const char* caption, bool error,
                      const std::function<void(IDialogDriver&)>& script = nullptr);
// The ids of a message box's controls, for scripts.
enum MessageBoxControlId { kMessageBoxOk = 1, kMessageBoxIcon = 2, kMessageBoxText = 3 };

// Every window of the toolkit shows the program's icon: the ICON 224
// resource the program carries (any picture format the toolkit reads: PNG,
// ICO, BMP...), or else the desktop theme's screensaver icon. Called by the
// toolkit's start; a test may call it to set another picture (RGBA).
void SetNativeDialogIcon(int width, int height, const std::vector<uint8_t>& rgba);

// Opens a web address with the desktop's handler. Only http and https
// addresses are opened; the address is passed as one argument, no shell.
// Returns once the handler is started, without waiting for it; false when
// it could not be started.
bool OpenWebAddress(const std::string& url);
