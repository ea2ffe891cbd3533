/*
 * Lends the manipulator to the owner for one call, then clears the owner's pointer; the modifier
 * keeps its own pointer throughout.
 */
#include "scene/TNode_GFX_MovesOwner.h"

#include "scene/TNode.h"

void TNode_GFX_MovesOwner::ApplyManipulator() {
    if (!owner || !manipulator) return;
    owner->SetManipulator(manipulator);
    owner->ApplyManipulator();
    owner->SetManipulator(nullptr);
}

void TNode_GFX_MovesOwner::SyncManipulator() {
    if (!owner || !manipulator) return;
    owner->SetManipulator(manipulator);
    owner->SyncManipulator();
    owner->SetManipulator(nullptr);
}
