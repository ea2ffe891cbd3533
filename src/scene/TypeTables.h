// The two type tables (node types and modifier types) and the free
// functions that create nodes and modifiers by type name. Nothing that
// creates nodes names a concrete class: the scene reader and the editor go
// through these.
//
// The tables keep registration order, which is the order the editor shows
// and the order lookups search. Built-in types are registered in one place,
// in their fixed order (RegisterBuiltinTypes in the nodes library), so the
// order never depends on how the linker orders static initialisers.
#pragma once

#include <array>

#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX_Desc.h"

constexpr int kMaxTypes = 100;

// An ordered table of descriptors, capacity kMaxTypes. Instantiable on its
// own for tests; the program uses NodeTypeTable() and GFXTypeTable().
template <class Desc>
class TTypeTable {
public:
    // Appends; false when the table is full or the descriptor is already in it.
    bool Register(Desc* desc) {
        if (!desc || count >= kMaxTypes || Contains(desc)) return false;
        entries[count++] = desc;
        return true;
    }
    int Count() const { return count; }
    // Null for an index outside 0..count-1.
    Desc* Get(int index) const { return index >= 0 && index < count ? entries[index] : nullptr; }
    // First descriptor whose type name equals the text exactly.
    Desc* Find(const char* typeName) const;
    bool Contains(const Desc* desc) const {
        for (int i = 0; i < count; ++i)
            if (entries[i] == desc) return true;
        return false;
    }
    // Tests only: forget every registration after the first n.
    void TruncateTo(int n) {
        if (n >= 0 && n < count) count = n;
    }

private:
    std::array<Desc*, kMaxTypes> entries{};
    int count = 0;
};

using TNodeTypeTable = TTypeTable<TNode_Desc>;
using TGFXTypeTable = TTypeTable<TNode_GFX_Desc>;

TNodeTypeTable& NodeTypeTable();
TGFXTypeTable& GFXTypeTable();

bool RegisterNodeDesc(TNode_Desc* desc);
bool RegisterGFXDesc(TNode_GFX_Desc* desc);

TNode_Desc* FindNodeDesc(const char* typeName);
// A new node with its Init run, or null for an unknown type name.
TNode* CreateNode(const char* typeName);
// A copy made by the node's descriptor; null when the node has none.
TNode* CloneNode(TNode* node);
int GetNodeDescCount();
TNode_Desc* GetNodeDesc(int index);

TNode_GFX_Desc* FindGFXDesc(const char* typeName);
// A new, unattached modifier, or null for an unknown type name.
TNode_GFX* CreateGFX(const char* typeName);
// True when the modifier type exists and lists the node type.
bool IsGFXCompatible(const char* nodeType, const char* gfxType);
int GetGFXDescCount();
TNode_GFX_Desc* GetGFXDesc(int index);

// Releases and deletes a node's modifiers, then the node (the owner's
// tear-down order). Null does nothing.
void DestroyNode(TNode* node);
