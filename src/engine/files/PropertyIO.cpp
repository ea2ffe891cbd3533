/*
 * Converts the "val" text of named child elements into bools, integers, floats, strings and
 * matrices, and builds the document these readers walk. The scalar and string readers go through
 * PropertyValue, which folds a missing parent, child or attribute into one null, so a single test
 * decides between writing the target and returning false. ReadMatrix finds its element itself,
 * then hands it to ReadFloat as the parent, so each cell is a child element with its own "val".
 */
#include "engine/files/PropertyIO.h"

#include <tinyxml.h>

#include <cstdlib>

#include "platform/TextUtil.h"

namespace {
// atoi with out-of-range values clamped instead of undefined.
int32_t ToInt(const char* v) {
    // Text that does not start with a number gives 0, and trailing text is dropped: "12px" reads
    // as 12.
    long n = std::strtol(v, nullptr, 10);
    if (n > INT32_MAX) return INT32_MAX;
    if (n < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(n);
}
}  // namespace

const char* PropertyValue(const TiXmlElement* parent, const char* name) {
    if (!parent) return nullptr;
    const TiXmlElement* e = parent->FirstChildElement(name);
    return e ? e->Attribute("val") : nullptr;
}

bool ReadBool(const TiXmlElement* parent, const char* name, bool& target) {
    const char* v = PropertyValue(parent, name);
    if (!v) return false;
    target = ToInt(v) != 0;
    return true;
}

bool ReadInt(const TiXmlElement* parent, const char* name, int32_t& target) {
    const char* v = PropertyValue(parent, name);
    if (!v) return false;
    target = ToInt(v);
    return true;
}

bool ReadFloat(const TiXmlElement* parent, const char* name, float& target) {
    const char* v = PropertyValue(parent, name);
    if (!v) return false;
    target = static_cast<float>(std::atof(v));
    return true;
}

bool ReadString(const TiXmlElement* parent, const char* name, char* target, size_t capacity) {
    const char* v = PropertyValue(parent, name);
    if (!v) return false;
    CopyText(target, capacity, v);
    return true;
}

void ReadMatrix(const TiXmlElement* parent, const char* name, Matrix& target) {
    static const char* const kCells[4][3] = {
        {"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}, {"m41", "m42", "m43"}};
    target = Matrix();
    const TiXmlElement* m = parent ? parent->FirstChildElement(name) : nullptr;
    if (!m) return;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) ReadFloat(m, kCells[r][c], target.m[r][c]);
}

bool ParseXmlText(TiXmlDocument& doc, const std::string& text, const char** reason) {
    constexpr size_t kLongestUtf8Sequence = 4;
    // Anything after a zero byte is not part of the document; cutting it
    // keeps the parser and the nesting scan on the same bytes.
    std::string padded = text.substr(0, text.find('\0'));
    if (XmlNestingDepth(padded) > kMaxXmlNesting) {
        if (reason) *reason = "elements nest too deeply";
        return false;
    }
    // The padding goes on after the nesting scan. With 0xF0 as the last byte, a four-byte step
    // passes that byte and three zeros and lands on the fourth, still inside the buffer.
    padded.append(kLongestUtf8Sequence, '\0');
    doc.Parse(padded.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (doc.Error()) {
        if (reason) *reason = "not well-formed XML";
        return false;
    }
    return true;
}
