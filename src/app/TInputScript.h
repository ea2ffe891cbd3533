// A scripted user: a plain text list of timed input events (pointer moves,
// button presses, keys, typed characters, the close box) fed to a window
// through the platform's input layer, as the window system would deliver
// them, so unattended runs and tests drive a program as a person would.
//
// One event a line: TIME COMMAND [ARGUMENTS]; '#' starts a comment; blank
// lines are skipped. TIME is seconds from the start of the run (frame time
// in a capture), never less than the line before. Commands:
//   move X Y          the pointer to client pixel (X, Y)
//   down [BUTTON]     press left (default), right or middle
//   up [BUTTON]       release it
//   click [BUTTON]    press and release
//   key NAME          press and release a key named as the keyboard names
//                     it: A, 7, Space, Return, Escape, F1, Left Shift, Up
//   keydown NAME, keyup NAME
//   text CHARACTERS   the rest of the line typed key by key (Shift held for
//                     capitals and symbols)
//   close             the window's close box
// Each press or release lands in a frame of its own, in order, so a click
// is seen down and then up.
// Depends on the platform input layer and the engine's key-character table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class PlatformWindow;

struct TScriptEvent {
    enum Kind { Move, ButtonDown, ButtonUp, KeyDown, KeyUp, Close };
    float time = 0;
    Kind kind = Move;
    int x = 0, y = 0;
    int button = 0;
    uint8_t key = 0;
};

class TInputScript {
public:
    static constexpr size_t kMaxFileBytes = 1 << 20;
    static constexpr size_t kMaxLineLength = 1024;
    static constexpr size_t kMaxEvents = 100000;

    // False with the one-line reason ("FILE line N: ...") when the file
    // cannot be read or a line is not understood; nothing is kept then.
    bool Load(const std::string& path, std::string& why);
    bool Parse(const std::string& text, std::string& why, const std::string& name = "script");

    // Hands the window every event due at `seconds` that has not been fed,
    // stopping after a press or a release.
    void Feed(PlatformWindow* window, float seconds);
    bool Done() const { return next >= events.size(); }
    // The time of the last event (0 for an empty script).
    float EndTime() const { return events.empty() ? 0.0f : events.back().time; }
    const std::vector<TScriptEvent>& Events() const { return events; }

private:
    std::vector<TScriptEvent> events;
    size_t next = 0;
};
