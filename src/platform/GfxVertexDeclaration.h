// A vertex layout given as a list of elements (stream, offset, type, usage),
// ended by D3DDECL_END(). Used when no flexible vertex format is set.
// Depends on GfxTypes.h.
#pragma once

#include <vector>

#include "platform/GfxTypes.h"

class GfxVertexDeclaration {
public:
    explicit GfxVertexDeclaration(const D3DVERTEXELEMENT9* elements) {
        for (const D3DVERTEXELEMENT9* e = elements; e && e->Stream != 0xFF; ++e) list.push_back(*e);
    }
    const std::vector<D3DVERTEXELEMENT9>& Elements() const { return list; }

private:
    std::vector<D3DVERTEXELEMENT9> list;
};
