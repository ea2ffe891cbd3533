// A sprite emitter whose particles are born anywhere in a box: the node's
// scale is the size of the box, centred on its position and aligned with
// the world axes (falling leaves under a tree, mist over a pond).
#pragma once

#include "nodes/particles/TNode_ParticaleEmmiter.h"

class TNode_ParticaleBoxEmmiter : public TNode_ParticaleEmmiter {
public:
    TNode_ParticaleBoxEmmiter() : TNode_ParticaleEmmiter(true) {}
    TNode_Desc* GetDesc() override;
};

class TNode_ParticaleBoxEmmiter_Desc : public TNode_Desc {
public:
    static TNode_ParticaleBoxEmmiter_Desc& Instance();
    const char* GetTypeName() override { return "ParticaleBoxEmmiter"; }
    const char* GetCategory() override { return "Particals"; }
    const char* GetButtonCaption() override { return "Box"; }
    const char* GetValuePanelName() override { return "IDD_ParticaleBoxEmmiter"; }
    TValueContainer* GetValueContainer() override;

protected:
    TNode* NewNode() override { return new TNode_ParticaleBoxEmmiter; }
    void CopyTypeFields(TNode* to, TNode* from) override { TNode_ParticaleEmmiter_Desc::CopySpriteFields(to, from); }
};
