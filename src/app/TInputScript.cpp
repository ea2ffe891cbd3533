#include "app/TInputScript.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/TInputDevices.h"
#include "platform/PlatformEvents.h"
#include "platform/PlatformInput.h"
#include "platform/PlatformWindow.h"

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
    std::string word = text.substr(0, end);
    text = Trim(text.substr(end));
    return word;
}

bool Number(const std::string& s, double low, double high, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || !end || *end != '\0' || !std::isfinite(v) || v < low || v > high) return false;
    out = v;
    return true;
}

int Button(const std::string& s) {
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
}  // namespace

bool TInputScript::Load(const std::string& path, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot read the script " + path;
        return false;
    }
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, size_t(in.gcount()));
        if (text.size() > kMaxFileBytes) {
            why = "the script " + path + " is larger than 1 MB";
            return false;
        }
    }
    return Parse(text, why, path);
}

bool TInputScript::Parse(const std::string& text, std::string& why, const std::string& name) {
    events.clear();
    next = 0;
    std::vector<TScriptEvent> parsed;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    float last = 0;
    auto fail = [&](const std::string& reason) {
        why = name + " line " + std::to_string(number) + ": " + reason;
        return false;
    };
    while (std::getline(lines, raw)) {
        ++number;
        if (raw.size() > kMaxLineLength) return fail("the line is longer than 1024 characters");
        const size_t hash = raw.find('#');
        std::string rest = Trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (rest.empty()) continue;
        const std::string timeText = Word(rest);
        double time = 0;
        if (!Number(timeText, 0, 86400, time)) return fail("'" + timeText + "' is not a time in seconds");
        if (float(time) < last) return fail("the time goes back");
        last = float(time);
        const std::string command = Word(rest);
        TScriptEvent e;
        e.time = float(time);
        auto add = [&](TScriptEvent::Kind kind) {
            e.kind = kind;
            parsed.push_back(e);
        };
        if (command == "move") {
            const std::string xs = Word(rest), ys = Word(rest);
            double x = 0, y = 0;
            if (!Number(xs, -32768, 32767, x) || !Number(ys, -32768, 32767, y) || !rest.empty())
                return fail("move needs the pixel X Y");
            e.x = int(x);
            e.y = int(y);
            add(TScriptEvent::Move);
        } else if (command == "down" || command == "up" || command == "click") {
            e.button = Button(rest);
            if (e.button < 0) return fail(command + " takes left, right or middle, not '" + rest + "'");
            if (command != "up") add(TScriptEvent::ButtonDown);
            if (command != "down") add(TScriptEvent::ButtonUp);
        } else if (command == "key" || command == "keydown" || command == "keyup") {
            e.key = PlatformInput::KeyFromName(rest.c_str());
            if (!e.key) return fail("no key is named '" + rest + "'");
            if (command != "keyup") add(TScriptEvent::KeyDown);
            if (command != "keydown") add(TScriptEvent::KeyUp);
        } else if (command == "text") {
            // The rest of the raw line: a typed '#' is no comment here.
            std::string typed = Trim(raw);
            Word(typed);
            Word(typed);
            if (typed.empty()) return fail("text needs the characters to type");
            for (char c : typed) {
                bool shift = false;
                if (!KeyForChar(c, e.key, shift))
                    return fail(std::string("no key types '") + c + "'");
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
        if (parsed.size() > kMaxEvents) return fail("more than 100000 events");
    }
    events = std::move(parsed);
    return true;
}

void TInputScript::Feed(PlatformWindow* window, float seconds) {
    while (next < events.size() && events[next].time <= seconds) {
        const TScriptEvent& e = events[next++];
        switch (e.kind) {
            case TScriptEvent::Move: InjectMouseMove(window, e.x, e.y); break;
            case TScriptEvent::ButtonDown:
            case TScriptEvent::ButtonUp:
                InjectMouseButton(window, e.button, e.kind == TScriptEvent::ButtonDown);
                return;
            case TScriptEvent::KeyDown:
            case TScriptEvent::KeyUp: InjectKey(window, e.key, e.kind == TScriptEvent::KeyDown); return;
            case TScriptEvent::Close:
                if (window) PostPlatformMessage(window, WM_SYSCOMMAND, SC_CLOSE);
                return;
        }
    }
}
