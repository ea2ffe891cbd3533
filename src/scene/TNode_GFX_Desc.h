// Descriptor of a graphic-modifier type: its name, the node types it may be
// attached to, and its factory. One singleton per type, registered in the
// modifier type table (TypeTables.h).
#pragma once

#include "scene/TNode_GFX.h"

constexpr int kMaxCompatibleTypes = 20;
constexpr int kCompatibleNameSize = 64;

class TNode_GFX_Desc {
public:
    virtual ~TNode_GFX_Desc() = default;

    virtual const char* GetTypeName() = 0;
    // Null for an index outside 0..count-1.
    virtual const char* GetCompatibleType(int index);
    virtual int GetCompatibleCount() { return compatibleCount; }
    // Appends a node type name (cut to 63 characters); false when full.
    virtual bool AddCompatibleType(const char* typeName);
    virtual const char* GetPanelFile() { return ""; }
    // Whether a node may carry more than one modifier of the type (the
    // editor attaches a second one only then).
    virtual bool AllowsSeveral() { return false; }
    // A new modifier, not yet attached; owned by the caller.
    virtual TNode_GFX* Create() = 0;
    // A new modifier with the type's fields copied from source; not attached.
    virtual TNode_GFX* Clone(TNode_GFX* source) = 0;

private:
    char compatible[kMaxCompatibleTypes][kCompatibleNameSize] = {};
    int compatibleCount = 0;
};
