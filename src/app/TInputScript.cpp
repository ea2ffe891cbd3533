/*
 * Turns a text of timed commands into a flat list of input events and plays them into the
 * platform's input layer. Parse checks the whole text and expands each command into small steps,
 * so a bad line is reported before anything is played. Feed then takes the run's seconds and
 * injects the events that are due, in order, returning after most presses and releases so that the
 * application sees them in separate frames. Widget names become pixels at playback, through
 * targets, because the GUI's layout is known only then. A failed lookup sets failure, which stops
 * Feed until the next Parse.
 */
#include "app/TInputScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/TInputDevices.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformInput.h"
#include "platform/PlatformWindow.h"
#include "platform/ScriptedFileAnswers.h"

namespace {
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// The first word of text, and text after it (trimmed).
std::string Word(std::string& text) {
    size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    // The text must come in trimmed: a leading blank would give an empty word.
    std::string word = text.substr(0, end);
    text = Trim(text.substr(end));
    return word;
}

bool Number(const std::string& s, double low, double high, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    // The whole string has to be used up, so "12px" fails. errno catches overflow such as "1e999",
    // and the finite test refuses "inf" and "nan"; a NaN would slip through both range
    // comparisons. out keeps its old value on failure.
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

// Whole text read as a number by strtod (a bad pixel, not an ID).
bool LooksNumeric(const std::string& s) {
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && end != s.c_str() && *end == '\0';
}

int Button(const std::string& s) {
    // No name means left, so a bare "down" or "click" works.
    if (s.empty() || s == "left") return 0;
    if (s == "right") return 1;
    if (s == "middle") return 2;
    return -1;
}

// The key that types c, and whether Shift is held for it.
bool KeyForChar(char c, uint8_t& key, bool& shift) {
    for (const TKeyCharEntry& e : TInputDevices::kCharTable) {
        if (e.normal == c) {
            key = e.key;
            shift = false;
            return true;
        }
        if (e.shifted == c) {
            key = e.key;
            shift = true;
            return true;
        }
    }
    return false;
}

// The line without its comment: a '#' at its start or after a blank.
std::string WithoutComment(const std::string& raw) {
    // A '#' inside a word stays: "text a#b # note" keeps "text a#b ". The '#' of "\#" follows a
    // backslash, not a blank, so it also survives until Unescaped.
    for (size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) return raw.substr(0, i);
    return raw;
}

// "\#" stands for '#' in the rest-of-line arguments.
std::string Unescaped(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Only a backslash right before '#' is dropped; other backslashes stay, as in a path.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == '#') ++i;
        out += s[i];
    }
    return out;
}

std::vector<std::string> Words(std::string rest) {
    std::vector<std::string> words;
    while (!rest.empty()) words.push_back(Word(rest));
    return words;
}

// The code point starting at s[i] (i moves past it); false for bytes that
// are not UTF-8 (overlong forms, surrogates and values past U+10FFFF too).
bool NextCodePoint(const std::string& s, size_t& i, uint32_t& cp) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    int extra = 0;
    uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        ++i;
        return true;
    }
    // The lead byte gives the number of following bytes, its own payload bits and the smallest
    // value that needs this length. For C3 A9, cp starts at 3 and becomes 3 << 6 | 0x29 = 0xE9.
    if ((b & 0xE0) == 0xC0) extra = 1, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) extra = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) extra = 3, cp = b & 0x07, min = 0x10000;
    else return false;
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (i + size_t(extra) >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + size_t(k)) & 0xC0) != 0x80) return false;
        cp = cp << 6 | (byte(i + size_t(k)) & 0x3F);
    }
    // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += size_t(extra) + 1;
    return true;
}

// A character as a message names it: 'x', or its code point as well when
// it is not plain ASCII, or only the code point for a control character.
std::string CharacterName(const std::string& bytes, uint32_t cp) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", unsigned(cp));
    if (cp < 32 || cp == 127 || (cp >= 0x80 && cp < 0xA0)) return code;
    if (cp < 128) return "'" + bytes + "'";
    return "'" + bytes + "' (" + code + ")";
}
}  // namespace

bool TInputScript::Load(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the script " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    // The last, partial block makes read fail but still has a count, so its bytes are kept.
    // Checking the size inside the loop stops a huge file after at most one block too many.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > kMaxFileBytes) {
            why = "the script " + path + " is larger than 1 MB";
            return false;
        }
    }
    return Parse(text, why, path);
}

bool TInputScript::Parse(const std::string& text, std::string& why, const std::string& scriptName) {
    // Playback state is cleared before parsing, so after a failed Parse the script is empty rather
    // than still holding the previous one.
    events.clear();
    next = 0;
    failure.clear();
    selectReleasePending = selectOnRow = false;
    selectOpenClicks = 0;
    name = scriptName;
    std::vector<TScriptEvent> parsed;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    float last = 0;
    // Returns false so that a caller can write "return fail(...)"; number is captured by reference
    // and names the current line.
    auto fail = [&](const std::string& reason) {
        why = name + " line " + std::to_string(number) + ": " + reason;
        return false;
    };
    auto pixel = [](const std::string& s, int& out) {
        double v = 0;
        if (!Number(s, -32768, 32767, v)) return false;
        // A fraction is cut off toward zero: "10.7" gives 10.
        out = int(v);
        return true;
    };
    while (std::getline(lines, raw)) {
        ++number;
        if (raw.size() > kMaxLineLength) return fail("the line is longer than 1024 characters");
        // Trimming also removes the carriage return that a CRLF file leaves at the end of a line.
        std::string rest = Trim(WithoutComment(raw));
        if (rest.empty()) continue;
        const std::string timeText = Word(rest);
        double time = 0;
        if (!Number(timeText, 0, 86400, time)) return fail("'" + timeText + "' is not a time in seconds");
        // Compared as floats, because last is one: 0.1 as a double is less than 0.1 as a float, so
        // two lines at 0.1 would otherwise count as going back. Equal times are allowed and keep
        // their order.
        if (float(time) < last) return fail("the time goes back");
        last = float(time);
        const std::string command = Word(rest);
        TScriptEvent e;
        e.time = float(time);
        e.line = number;
        // Stores a copy of e as it stands, so a field set for one event carries into the next of
        // the same line unless it is cleared.
        auto add = [&](TScriptEvent::Kind kind) {
            e.kind = kind;
            parsed.push_back(e);
        };
        // The other commands keep the rest of the line whole, since splitting it would lose the
        // blanks inside a path, a row's text or typed text.
        const bool worded = command == "move" || command == "click" || command == "dclick" || command == "drag" ||
                            command == "wheel" || command == "slide";
        const std::vector<std::string> words = worded ? Words(rest) : std::vector<std::string>();
        if (command == "move") {
            // A lone number such as "move 40" is refused as a missing coordinate instead of being
            // looked up as an ID.
            if (words.size() == 1 && !LooksNumeric(words[0])) {
                e.id = words[0];
                add(TScriptEvent::MoveToWidget);
            } else if (words.size() == 2 && pixel(words[0], e.x) && pixel(words[1], e.y)) {
                add(TScriptEvent::Move);
            } else {
                return fail("move needs the pixel X Y or a widget's ID");
            }
        } else if (command == "down" || command == "up") {
            e.button = Button(rest);
            if (e.button < 0) return fail(command + " takes left, right or middle, not '" + rest + "'");
            add(command == "down" ? TScriptEvent::ButtonDown : TScriptEvent::ButtonUp);
        } else if (command == "click" || command == "dclick") {
            // At the pointer ("click", "click right") or on a widget ("click ID [right]").
            size_t at = 0;
            // A single word that names a button is the button: "click right" clicks at the
            // pointer, while "click IDD_NODEED right" moves to the widget first. A widget called
            // "left" therefore cannot be clicked by that one word.
            if (!words.empty() && !(words.size() == 1 && Button(words[0]) >= 0)) {
                e.id = words[0];
                at = 1;
            }
            if (words.size() > at + 1) return fail(command + " takes a widget's ID and a button, no more");
            e.button = Button(words.size() > at ? words[at] : "");
            // A negative button means that words[at] exists, since a missing word counts as left.
            if (e.button < 0) return fail(command + " takes left, right or middle, not '" + words[at] + "'");
            if (!e.id.empty()) {
                add(TScriptEvent::MoveToWidget);
                e.id.clear();  // the ID travels with the move only
            }
            // The clicks of a double click one frame apart, whatever the frame rate.
            e.sameFrame = command == "dclick";
            for (int n = command == "dclick" ? 2 : 1; n > 0; --n) {
                add(TScriptEvent::ButtonDown);
                add(TScriptEvent::ButtonUp);
            }
            e.sameFrame = false;
        } else if (command == "drag") {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            if ((words.size() != 4 && words.size() != 5) || !pixel(words[0], x0) || !pixel(words[1], y0) ||
                !pixel(words[2], x1) || !pixel(words[3], y1))
                return fail("drag needs the pixels X Y X2 Y2 and may name a button");
            e.button = Button(words.size() == 5 ? words[4] : "");
            if (e.button < 0) return fail("drag takes left, right or middle, not '" + words[4] + "'");
            e.x = x0, e.y = y0;
            add(TScriptEvent::Move);
            add(TScriptEvent::ButtonDown);
            // The press already ends its frame; with this flag each step of the drag does too, so
            // the application sees the pointer travel instead of one jump.
            e.endsFrame = true;
            for (int k = 1; k <= kDragSteps; ++k) {
                // Multiplying before dividing makes the last step land exactly on the end point,
                // whatever the rounding of the steps between.
                e.x = x0 + (x1 - x0) * k / kDragSteps;
                e.y = y0 + (y1 - y0) * k / kDragSteps;
                add(TScriptEvent::Move);
            }
            e.endsFrame = false;
            add(TScriptEvent::ButtonUp);
        } else if (command == "slide") {
            // A click at the fraction across a widget: a slider's thumb goes there.
            double f = 0;
            if (words.size() != 2 || LooksNumeric(words[0]) || !Number(words[1], 0, 1, f))
                return fail("slide needs a widget's ID and a fraction from 0 to 1");
            e.id = words[0];
            e.across = float(f);
            add(TScriptEvent::MoveToWidget);
            e.id.clear();
            // A negative fraction is the mark for an ordinary widget point.
            e.across = -1;
            add(TScriptEvent::ButtonDown);
            add(TScriptEvent::ButtonUp);
        } else if (command == "wheel") {
            double n = 0;
            if (words.size() != 1 || !Number(words[0], -kMaxWheel, kMaxWheel, n) || n != std::floor(n) || n == 0)
                return fail("wheel needs a whole number of notches from -100 to 100, not 0");
            e.wheel = int(n);
            add(TScriptEvent::Wheel);
        } else if (command == "select") {
            e.id = Word(rest);
            e.text = Unescaped(rest);
            if (e.id.empty() || e.text.empty()) return fail("select needs a widget's ID and the row's text");
            add(TScriptEvent::SelectRow);
        } else if (command == "file") {
            const std::string path = Unescaped(rest);
            if (path.empty()) return fail("file needs a path or cancel");
            // Cancel is stored as an empty text. An empty path was refused above, so the two
            // cannot be confused; a file really named "cancel" can be written "./cancel".
            e.text = path == "cancel" ? "" : path;
            add(TScriptEvent::FileAnswer);
        } else if (command == "key" || command == "keydown" || command == "keyup") {
            e.key = PlatformInput::KeyFromName(rest.c_str());
            if (!e.key) return fail("no key is named '" + rest + "'");
            // "key" adds both halves, "keydown" and "keyup" one each, so a key can be held across
            // other lines.
            if (command != "keyup") add(TScriptEvent::KeyDown);
            if (command != "keydown") add(TScriptEvent::KeyUp);
        } else if (command == "text") {
            const std::string typed = Unescaped(rest);
            if (typed.empty()) return fail("text needs the characters to type");
            for (size_t i = 0; i < typed.size();) {
                const size_t from = i;
                uint32_t cp = 0;
                if (!NextCodePoint(typed, i, cp)) {
                    char byte[8];
                    std::snprintf(byte, sizeof byte, "0x%02X", unsigned(static_cast<unsigned char>(typed[from])));
                    return fail(std::string("the text is not UTF-8 (byte ") + byte + ")");
                }
                bool shift = false;
                // The range is checked before the cast, which would otherwise cut a larger code
                // point down to some unrelated character.
                if (cp < 32 || cp > 126 || !KeyForChar(char(cp), e.key, shift))
                    return fail("no key types " + CharacterName(typed.substr(from, i - from), cp));
                // Saved because e.key is about to carry Shift. A shifted character becomes four
                // events: Shift down, key down, key up, Shift up.
                const uint8_t key = e.key;
                if (shift) {
                    e.key = DIK_LSHIFT;
                    add(TScriptEvent::KeyDown);
                }
                e.key = key;
                add(TScriptEvent::KeyDown);
                add(TScriptEvent::KeyUp);
                if (shift) {
                    e.key = DIK_LSHIFT;
                    add(TScriptEvent::KeyUp);
                }
            }
        } else if (command == "close") {
            if (!rest.empty()) return fail("close takes nothing");
            add(TScriptEvent::Close);
        } else {
            return fail("unknown command '" + command + "'");
        }
        // Checked after each line, so the list can pass the limit by one line's events at most,
        // and the line length bounds those.
        if (parsed.size() > kMaxEvents) return fail("more than 100000 events");
    }
    events = std::move(parsed);
    return true;
}

void TInputScript::Fail(const TScriptEvent& e, const std::string& why) {
    failure = name + " line " + std::to_string(e.line) + ": " + why;
}

// Plays one step of a select and returns true once the row has been clicked. A closed list takes
// four calls: press to open, release, press on the row, release. The target is asked again before
// each press, because opening the list changes what can be clicked.
bool TInputScript::FeedSelect(PlatformWindow* window, const TScriptEvent& e) {
    if (selectReleasePending) {
        InjectMouseButton(window, 0, false);
        selectReleasePending = false;
        // That click did not hit the row, so the same event is tried again in the next frame.
        if (!selectOnRow) return false;
        selectOpenClicks = 0;
        return true;
    }
    int x = 0, y = 0;
    std::string why = "no GUI to find the widget '" + e.id + "' in";
    const TScriptTargets::RowStep step = targets ? targets->RowPoint(e.id, e.text, x, y, why) : TScriptTargets::RowFailed;
    if (step == TScriptTargets::RowFailed) {
        Fail(e, why);
        return false;
    }
    // Counts the opening clicks of this select, so a widget that stays closed ends in a failure
    // instead of being clicked forever.
    if (step == TScriptTargets::RowOpen && ++selectOpenClicks > kMaxOpenClicks) {
        Fail(e, "the widget '" + e.id + "' does not open");
        return false;
    }
    InjectMouseMove(window, x, y);
    InjectMouseButton(window, 0, true);
    selectReleasePending = true;
    selectOnRow = step == TScriptTargets::RowClick;
    return false;
}

void TInputScript::Feed(PlatformWindow* window, float seconds) {
    // Late events are not dropped: if several are due, they follow one another over the next
    // frames in their order.
    while (!Failed() && next < events.size() && events[next].time <= seconds) {
        const TScriptEvent& e = events[next];
        if (e.kind == TScriptEvent::SelectRow) {
            // Every step of a select is a press or a release: one a frame.
            if (FeedSelect(window, e)) ++next;
            return;
        }
        // Advanced before the event is played, so the early returns below cannot play it twice.
        ++next;
        switch (e.kind) {
            case TScriptEvent::Move:
                InjectMouseMove(window, e.x, e.y);
                // A plain move goes on to the next event, so the pointer is moved and the button
                // pressed in the same frame.
                if (e.endsFrame) return;
                break;
            case TScriptEvent::MoveToWidget: {
                int x = 0, y = 0;
                std::string why = "no GUI to find the widget '" + e.id + "' in";
                const bool found = targets && (e.across < 0 ? targets->WidgetPoint(e.id, x, y, why)
                                                            : targets->WidgetPointAcross(e.id, e.across, x, y, why));
                if (!found) {
                    Fail(e, why);
                    return;
                }
                InjectMouseMove(window, x, y);
                break;
            }
            case TScriptEvent::ButtonDown:
            case TScriptEvent::ButtonUp:
                InjectMouseButton(window, e.button, e.kind == TScriptEvent::ButtonDown);
                // A click takes two frames, press then release. In a double click the press runs
                // on into its release, so the two clicks take one frame each.
                if (e.sameFrame && e.kind == TScriptEvent::ButtonDown) break;
                return;
            case TScriptEvent::KeyDown:
            case TScriptEvent::KeyUp: InjectKey(window, e.key, e.kind == TScriptEvent::KeyDown); return;
            case TScriptEvent::Wheel: InjectMouseWheel(window, e.wheel); return;
            // Ends no frame, so an answer written before the click that opens a dialog is queued
            // by the time of that click.
            case TScriptEvent::FileAnswer: ScriptedFileAnswers::Push(e.text); break;
            case TScriptEvent::SelectRow: break;
            case TScriptEvent::Close:
                // Posted as the close command of the window's system menu, so it goes through the
                // message queue. Without a window the event is passed over.
                if (window) PostPlatformMessage(window, WM_SYSCOMMAND, SC_CLOSE);
                return;
        }
    }
}
