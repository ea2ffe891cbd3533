// Input scripts: any bytes as a script file. A script that parses holds no
// more events than allowed, in time order, each with a known button or key,
// widget lines with their ID (and a select with its row), wheel turns within
// their range.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/TInputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TInputScript script;
    std::string why;
    if (!script.Parse(std::string(reinterpret_cast<const char*>(data), size), why)) {
        if (why.empty() || !script.Events().empty()) std::abort();
        return 0;
    }
    const auto& events = script.Events();
    if (events.size() > TInputScript::kMaxEvents) std::abort();
    float last = 0;
    for (const TScriptEvent& e : events) {
        if (e.time < last) std::abort();
        last = e.time;
        if (e.button < 0 || e.button > 2) std::abort();
        if ((e.kind == TScriptEvent::KeyDown || e.kind == TScriptEvent::KeyUp) && e.key == 0) std::abort();
        if ((e.kind == TScriptEvent::MoveToWidget || e.kind == TScriptEvent::SelectRow) && e.id.empty()) std::abort();
        if (e.kind == TScriptEvent::SelectRow && e.text.empty()) std::abort();
        if (e.kind == TScriptEvent::Wheel && (e.wheel == 0 || e.wheel < -TInputScript::kMaxWheel ||
                                              e.wheel > TInputScript::kMaxWheel))
            std::abort();
        if (e.id.size() > TInputScript::kMaxLineLength || e.text.size() > TInputScript::kMaxLineLength) std::abort();
    }
    return 0;
}
