// A scripted user: a plain text list of timed input events (pointer moves,
// button presses, keys, typed characters, the close box) fed to a window
// through the platform's input layer, as the window system would deliver
// them, so unattended runs and tests drive a program as a person would.
//
// One event a line: TIME COMMAND [ARGUMENTS]; a '#' at the start of the
// line or after a blank starts a comment (inside a word it is a '#');
// blank lines are skipped. TIME is seconds from the start of the run (frame
// time in a capture), never less than the line before. Commands:
//   move X Y          the pointer to client pixel (X, Y)
//   move ID           the pointer to the centre of the shown widget with
//                     that GUI ID (a tab sheet: its header)
//   down [BUTTON]     press left (default), right or middle
//   up [BUTTON]       release it
//   click [BUTTON]    press and release
//   click ID [BUTTON] the pointer to the widget, then a click
//   dclick [ID]       a double click (on the widget): two clicks in two
//                     frames, each pressed and released within its frame
//   drag X Y X2 Y2 [BUTTON]
//                     press at (X, Y), move in steps over a few frames to
//                     (X2, Y2), release
//   wheel N           N notches of the wheel (positive: away from the user)
//   select ID TEXT    in the list, combo box or tree list with that ID, the
//                     row showing TEXT clicked (the combo box opened and the
//                     list scrolled to it first)
//   key NAME          press and release a key named as the keyboard names
//                     it: A, 7, Space, Return, Escape, F1, Left Shift, Up
//   keydown NAME, keyup NAME
//   text CHARACTERS   the rest of the line typed key by key (Shift held for
//                     capitals and symbols)
//   file PATH         the next open- or save-file dialog answers PATH ...
//   file cancel       ... or is cancelled; no dialog is shown
//   close             the window's close box
// In the rest-of-line arguments (TEXT, CHARACTERS, PATH) "\#" stands for a
// '#' that would otherwise start a comment. Lines naming widgets are
// resolved when their time comes; a widget that is not shown, or a row
// that is not there, ends the run with the line's reason (Failure()).
// Each press or release lands in a frame of its own, in order, so a click
// is seen down and then up (but for the clicks of a double click).
// Depends on the platform input layer and file answers, and the engine's
// key-character table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/TScriptTargets.h"

class PlatformWindow;

struct TScriptEvent {
    enum Kind { Move, ButtonDown, ButtonUp, KeyDown, KeyUp, Close, MoveToWidget, SelectRow, Wheel, FileAnswer };
    float time = 0;
    Kind kind = Move;
    int x = 0, y = 0;
    int button = 0;
    uint8_t key = 0;
    int wheel = 0;          // notches
    float across = -1;      // MoveToWidget: the fraction across it (-1: its centre)
    bool endsFrame = false;  // a move that is a step of a drag: the frame sees it alone
    bool sameFrame = false;  // a press whose release comes in the same frame
    int line = 0;
    std::string id;    // MoveToWidget, SelectRow
    std::string text;  // SelectRow: the row; FileAnswer: the path ("" cancels)
};

class TInputScript {
public:
    static constexpr size_t kMaxFileBytes = 1 << 20;
    static constexpr size_t kMaxLineLength = 1024;
    static constexpr size_t kMaxEvents = 100000;
    static constexpr int kDragSteps = 5;
    static constexpr int kMaxWheel = 100;
    // Clicks a select may spend opening its widget before it gives up.
    static constexpr int kMaxOpenClicks = 2;

    // False with the one-line reason ("FILE line N: ...") when the file
    // cannot be read or a line is not understood; nothing is kept then.
    bool Load(const std::string& path, std::string& why);
    bool Parse(const std::string& text, std::string& why, const std::string& name = "script");

    // Where the lines naming widgets look them up (none: such a line fails).
    void SetTargets(TScriptTargets* t) { targets = t; }
    // Hands the window every event due at `seconds` that has not been fed,
    // stopping after a press, a release, a key, a wheel turn or a drag's step.
    void Feed(PlatformWindow* window, float seconds);
    bool Done() const { return next >= events.size() || Failed(); }
    bool Failed() const { return !failure.empty(); }
    // "FILE line N: ..." of the line that failed while feeding.
    const std::string& Failure() const { return failure; }
    // The time of the last event (0 for an empty script).
    float EndTime() const { return events.empty() ? 0.0f : events.back().time; }
    const std::vector<TScriptEvent>& Events() const { return events; }

private:
    void Fail(const TScriptEvent& e, const std::string& why);
    // One step of a select line; true when the line is done.
    bool FeedSelect(PlatformWindow* window, const TScriptEvent& e);

    std::vector<TScriptEvent> events;
    size_t next = 0;
    std::string name = "script";
    TScriptTargets* targets = nullptr;
    std::string failure;
    // A select under way: its release still to come, whether that click was
    // on the row, and the clicks spent opening the widget.
    bool selectReleasePending = false, selectOnRow = false;
    int selectOpenClicks = 0;
};
