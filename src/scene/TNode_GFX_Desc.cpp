/*
 * Keeps type names in a fixed table filled from the front, so indexes below the count are set;
 * duplicates take another slot.
 */
#include "scene/TNode_GFX_Desc.h"

#include "platform/TextUtil.h"

const char* TNode_GFX_Desc::GetCompatibleType(int index) {
    if (index < 0 || index >= compatibleCount) return nullptr;
    return compatible[index];
}

bool TNode_GFX_Desc::AddCompatibleType(const char* typeName) {
    if (compatibleCount >= kMaxCompatibleTypes) return false;
    CopyText(compatible[compatibleCount++], typeName);
    return true;
}
