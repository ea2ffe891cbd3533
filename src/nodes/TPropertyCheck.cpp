/*
 * Turns property text into checked field values and gathers the refusals for one log line. Float
 * and String look an element up by name and write the target only on success; otherwise Refuse
 * appends the name and the reason to a shared list. Finish comes last, since it alone writes that
 * list out.
 */
#include "nodes/TPropertyCheck.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "log/TLogFile.h"
#include "platform/TextUtil.h"
#include "scene/PropertyIO.h"

namespace {
// The whole text is one finite number (blanks around it allowed).
bool ParseFloat(const char* text, float& out) {
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(text, &end);
    // strtof does not clear errno, hence the reset above. Text like "1e99" ends here, and so does
    // "nan", which would pass Float's range test because both comparisons with it are false.
    if (end == text || errno == ERANGE || !std::isfinite(v)) return false;
    while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
    // "1.5 " passes, "1.5x" does not.
    if (*end) return false;
    out = v;
    return true;
}
}  // namespace

TPropertyCheck::TPropertyCheck(const TiXmlElement* props, std::string who) : props(props), who(std::move(who)) {}

void TPropertyCheck::Refuse(const char* name, const char* why) {
    if (!refused.empty()) refused += ", ";
    refused += name;
    refused += " (";
    refused += why;
    refused += ")";
}

bool TPropertyCheck::Float(const char* name, float& target, float lo, float hi) {
    const char* text = PropertyValue(props, name);
    if (!text) {
        Refuse(name, "missing");
        return false;
    }
    float v = 0;
    if (!ParseFloat(text, v)) {
        Refuse(name, "not a number");
        return false;
    }
    if (v < lo || v > hi) {
        Refuse(name, "out of range");
        return false;
    }
    target = v;
    return true;
}

bool TPropertyCheck::String(const char* name, char* target, size_t capacity) {
    const char* text = PropertyValue(props, name);
    if (!text) {
        Refuse(name, "missing");
        return false;
    }
    CopyText(target, capacity, text);
    return true;
}

bool TPropertyCheck::Finish() {
    if (refused.empty()) return true;
    g_Log.WriteLine("%s: defaults kept for %s", who.c_str(), refused.c_str());
    return false;
}
