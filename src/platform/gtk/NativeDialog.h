// Modal dialogs drawn by the system's toolkit, built from a plain list of
// controls and driven by a model object: the model holds every control's
// state and reacts to the events; the window only mirrors it. Dialogs of
// the hosts (configuration, About) and message boxes go through here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class DialogControlKind { Group, Label, Check, Radio, Button, DropDown, Trackbar, Picture };

// Position and size in dialog units (about 1.75 pixels each).
struct DialogControl {
    int id;
    DialogControlKind kind;
    int x, y, width, height;
};

struct DialogControlState {
    std::string text;
    bool checked = false;
    bool enabled = true;
    int position = 0, rangeMin = 0, rangeMax = 100, pageSize = 1;
    std::vector<std::string> items;
    int selected = -1;
    // Picture controls: top-down RGBA pixels.
    int pictureWidth = 0, pictureHeight = 0;
    std::vector<uint8_t> pictureRGBA;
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

// Lets tests act on a shown dialog as a user would. Runs once the dialog is
// on screen; the dialog ends when a command says so.
class IDialogDriver {
public:
    virtual ~IDialogDriver() = default;
    virtual void Click(int id) = 0;
    virtual void Select(int id, int index) = 0;
    virtual void Slide(int id, int position) = 0;
    // What the window shows now.
    virtual std::string ShownText(int id) = 0;
    virtual bool ShownEnabled(int id) = 0;
    virtual bool ShownChecked(int id) = 0;
};

// True when a display is there and the toolkit starts.
bool NativeDialogsAvailable();

// Shows the dialog modally until a command ends it. closeId is the command
// sent when the window's close box is used. Returns the id of the command
// that ended it, or -1 when no dialog could be shown.
int RunNativeDialog(const std::vector<DialogControl>& controls, int width, int height, IDialogModel& model,
                    int closeId, const std::function<void(IDialogDriver&)>& script = nullptr);

// A message box with one OK button; false when none could be shown.
bool NativeMessageBox(const char* text, const char* caption, bool error);

// Opens a web address with the desktop's handler. Only http and https
// addresses are opened; the address is passed as one argument, no shell.
// Returns once the handler is started, without waiting for it; false when
// it could not be started.
bool OpenWebAddress(const std::string& url);
