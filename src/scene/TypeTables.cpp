/*
 * Keeps one table of node descriptors and one of modifier descriptors, and turns type names into
 * objects through them. Creation looks up the name and lets the descriptor found build the object;
 * cloning skips the lookup and asks the node's own descriptor. Descriptors must be registered
 * before a lookup can find them, and the tables store only pointers to them.
 */
#include "scene/TypeTables.h"

#include <cstring>

template <class Desc>
Desc* TTypeTable<Desc>::Find(const char* typeName) const {
    if (!typeName) return nullptr;
    // Register refuses the same descriptor twice, not the same name, so of two sharing a name the
    // earlier wins.
    for (int i = 0; i < count; ++i)
        if (std::strcmp(entries[i]->GetTypeName(), typeName) == 0) return entries[i];
    return nullptr;
}

// Find's body is visible only here, so another descriptor type needs its own line.
template class TTypeTable<TNode_Desc>;
template class TTypeTable<TNode_GFX_Desc>;

TNodeTypeTable& NodeTypeTable() {
    // Built on the first call, so registering works even during static initialisation.
    static TNodeTypeTable table;
    return table;
}

TGFXTypeTable& GFXTypeTable() {
    static TGFXTypeTable table;
    return table;
}

bool RegisterNodeDesc(TNode_Desc* desc) { return NodeTypeTable().Register(desc); }
bool RegisterGFXDesc(TNode_GFX_Desc* desc) { return GFXTypeTable().Register(desc); }

TNode_Desc* FindNodeDesc(const char* typeName) { return NodeTypeTable().Find(typeName); }

TNode* CreateNode(const char* typeName) {
    TNode_Desc* desc = FindNodeDesc(typeName);
    return desc ? desc->Create() : nullptr;
}

TNode* CloneNode(TNode* node) {
    if (!node || !node->GetDesc()) return nullptr;
    TNode* copy = node->GetDesc()->Clone(node);
    copy->dirty = 2;
    return copy;
}

int GetNodeDescCount() { return NodeTypeTable().Count(); }
TNode_Desc* GetNodeDesc(int index) { return NodeTypeTable().Get(index); }

TNode_GFX_Desc* FindGFXDesc(const char* typeName) { return GFXTypeTable().Find(typeName); }

TNode_GFX* CreateGFX(const char* typeName) {
    TNode_GFX_Desc* desc = FindGFXDesc(typeName);
    return desc ? desc->Create() : nullptr;
}

bool IsGFXCompatible(const char* nodeType, const char* gfxType) {
    TNode_GFX_Desc* desc = FindGFXDesc(gfxType);
    if (!desc || !nodeType) return false;
    for (int i = 0; i < desc->GetCompatibleCount(); ++i)
        if (std::strcmp(desc->GetCompatibleType(i), nodeType) == 0) return true;
    return false;
}

int GetGFXDescCount() { return GFXTypeTable().Count(); }
TNode_GFX_Desc* GetGFXDesc(int index) { return GFXTypeTable().Get(index); }

void DestroyNode(TNode* node) {
    if (!node) return;
    for (TNode_GFX* g : node->gfx) {
        g->Release();
        delete g;
    }
    // Emptied before the node's Release, which would otherwise see pointers to deleted modifiers.
    node->gfx.clear();
    node->Release();
    delete node;
}
