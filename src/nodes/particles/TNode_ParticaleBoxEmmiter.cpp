/*
 * Supplies the sprite box emitter's shared descriptor and value container, each built on first
 * use.
 */
#include "nodes/particles/TNode_ParticaleBoxEmmiter.h"

#include <memory>

#include "scene/TValueContainer.h"

TNode_ParticaleBoxEmmiter_Desc& TNode_ParticaleBoxEmmiter_Desc::Instance() {
    static TNode_ParticaleBoxEmmiter_Desc desc;
    return desc;
}

TValueContainer* TNode_ParticaleBoxEmmiter_Desc::GetValueContainer() {
    // The static pointer keeps ownership; callers must not delete the result.
    static const std::unique_ptr<TValueContainer> values(NewSpriteSpawnValues());
    return values.get();
}

TNode_Desc* TNode_ParticaleBoxEmmiter::GetDesc() { return &TNode_ParticaleBoxEmmiter_Desc::Instance(); }
