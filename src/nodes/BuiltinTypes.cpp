// The one place that lists the built-in types. The order of the lists is the
// order of the type tables (and so of the editor's type panel); keeping it
// here, in code that runs at a known moment, means it cannot depend on the
// order in which the linker arranges static initialisers.
#include "nodes/BuiltinTypes.h"

#include "scene/TypeTables.h"

namespace {
// Node types in table order. Each entry returns the type's descriptor
// singleton. Types join this list as they are built.
TNode_Desc* (*const kNodeTypes[])() = {
    nullptr,
};

// Modifier types in table order.
TNode_GFX_Desc* (*const kGFXTypes[])() = {
    nullptr,
};
}  // namespace

void RegisterBuiltinTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    for (auto get : kNodeTypes)
        if (get) RegisterNodeDesc(get());
    for (auto get : kGFXTypes)
        if (get) RegisterGFXDesc(get());
}
