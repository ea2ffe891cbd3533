// What the demo scene writes for an "Attach" modifier: the model to follow,
// its locator, the offset from it and whether the owner follows its size.
// Like the model stand-in, only written, never registered.
#pragma once

#include "platform/Math3D.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"

class TDemoAttach : public TNode_GFX {
public:
    void WriteProperties(SceneWriter& w) override;
    TNode_GFX_Desc* GetDesc() override;

    char AttachName[128] = "";
    int LocatorIndex = -1;
    Matrix Offset;
    bool AttachSize = true;
};

class TDemoAttach_Desc : public TNode_GFX_Desc {
public:
    static TDemoAttach_Desc& Instance();
    const char* GetTypeName() override { return "Attach"; }
    TNode_GFX* Create() override { return new TDemoAttach; }
    TNode_GFX* Clone(TNode_GFX*) override { return new TDemoAttach; }
};
