/*
 * Gives all model box emitters one shared descriptor, built at the first call to Instance.
 */
#include "nodes/particles/TNode_ParticaleModelBoxEmmiter.h"

TNode_ParticaleModelBoxEmmiter_Desc& TNode_ParticaleModelBoxEmmiter_Desc::Instance() {
    static TNode_ParticaleModelBoxEmmiter_Desc desc;
    return desc;
}

TNode_Desc* TNode_ParticaleModelBoxEmmiter::GetDesc() { return &TNode_ParticaleModelBoxEmmiter_Desc::Instance(); }
