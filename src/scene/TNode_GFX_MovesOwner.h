// A modifier that, selected in the editor, moves its node as the node
// itself would be moved: the manipulator's handles go to the owner for the
// length of the call (a flare's light, a lit or mirrored model).
// Depends on the node.
#pragma once

#include "scene/TNode_GFX.h"

class TNode_GFX_MovesOwner : public TNode_GFX {
public:
    void ApplyManipulator() override;
    void SyncManipulator() override;
};
