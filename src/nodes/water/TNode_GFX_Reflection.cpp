/*
 * Keeps the modifier's node listed in the type index under the water reflection's name: Attach
 * enters it and Release takes it out again.
 */
#include "nodes/water/TNode_GFX_Reflection.h"

#include "nodes/water/TWaterReflection.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode.h"

TNode_GFX_Reflection_Desc::TNode_GFX_Reflection_Desc() {
    for (const char* type : {"Model", "Terrain", "ParticaleEmmiter", "ParticaleBoxEmmiter", "ParticaleModelEmmiter",
                             "ParticaleModelBoxEmmiter", "BillBoards"})
        AddCompatibleType(type);
}

TNode_GFX_Reflection_Desc& TNode_GFX_Reflection_Desc::Instance() {
    static TNode_GFX_Reflection_Desc desc;
    return desc;
}

TNode_GFX_Desc* TNode_GFX_Reflection::GetDesc() { return &TNode_GFX_Reflection_Desc::Instance(); }

void TNode_GFX_Reflection::Attach(TNode* node) {
    // The base Attach runs before owner is tested; if owner is null afterwards, nothing is
    // indexed, and Release makes the same test.
    TNode_GFX::Attach(node);
    if (owner) AddToTypeIndex(owner, TWaterReflection::kIndexName);
}

void TNode_GFX_Reflection::Release() {
    if (owner) RemoveFromTypeIndex(owner, TWaterReflection::kIndexName);
}
