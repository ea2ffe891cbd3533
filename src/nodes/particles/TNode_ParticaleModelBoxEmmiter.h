// A model emitter whose particles are born anywhere in a box: the node's
// scale is the size of the box, centred on its position and aligned with
// the world axes.
#pragma once

#include "nodes/particles/TNode_ParticaleModelEmmiter.h"

class TNode_ParticaleModelBoxEmmiter : public TNode_ParticaleModelEmmiter {
public:
    TNode_ParticaleModelBoxEmmiter() : TNode_ParticaleModelEmmiter(true) {}
    TNode_Desc* GetDesc() override;
};

class TNode_ParticaleModelBoxEmmiter_Desc : public TNode_Desc {
public:
    static TNode_ParticaleModelBoxEmmiter_Desc& Instance();
    const char* GetTypeName() override { return "ParticaleModelBoxEmmiter"; }
    const char* GetCategory() override { return "Particals"; }
    const char* GetButtonCaption() override { return "EMD Box"; }

protected:
    TNode* NewNode() override { return new TNode_ParticaleModelBoxEmmiter; }
    void CopyTypeFields(TNode* to, TNode* from) override {
        TNode_ParticaleModelEmmiter_Desc::CopyModelEmitterFields(to, from);
    }
};
