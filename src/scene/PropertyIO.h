// Readers of the scene file's property elements: <Name val="..."/> children
// of a parent element. Each reads only when the element exists (the first
// child of that exact name) and has a "val" attribute; otherwise the target
// keeps its value. ReadMatrix is the exception: the target becomes the
// identity first, then takes each cell present.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Math3D.h"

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
