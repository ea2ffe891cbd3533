// Readers of property elements (scene file, animation graphs): <Name val="..."/> children
// of a parent element. Each reads only when the element exists (the first
// child of that exact name) and has a "val" attribute; otherwise the target
// keeps its value. ReadMatrix is the exception: the target becomes the
// identity first, then takes each cell present.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/files/XmlNesting.h"
#include "platform/Math3D.h"

class TiXmlDocument;
class TiXmlElement;

bool ReadBool(const TiXmlElement* parent, const char* name, bool& target);
bool ReadInt(const TiXmlElement* parent, const char* name, int32_t& target);
bool ReadFloat(const TiXmlElement* parent, const char* name, float& target);
// Cut to capacity - 1 characters; never overruns the field.
bool ReadString(const TiXmlElement* parent, const char* name, char* target, size_t capacity);
template <size_t N>
bool ReadString(const TiXmlElement* parent, const char* name, char (&target)[N]) {
    return ReadString(parent, name, target, N);
}
void ReadMatrix(const TiXmlElement* parent, const char* name, Matrix& target);

// The "val" text of the named child, or null.
const char* PropertyValue(const TiXmlElement* parent, const char* name);

// Parses XML text into doc (TinyXML's default encoding rules) after
// measuring its nesting: a text nesting deeper than kMaxXmlNesting is not
// parsed at all. The text ends at its first zero byte. The parser steps over
// a whole UTF-8 sequence when it meets a lead byte, so a lead byte at the
// very end would carry it past a single terminator: the text is parsed from
// a copy padded with zero bytes. False when the text nests too deeply or does
// not parse; *reason (when given) then receives a static description.
bool ParseXmlText(TiXmlDocument& doc, const std::string& text, const char** reason = nullptr);
