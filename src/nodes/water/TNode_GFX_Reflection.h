// Modifier "Reflection": marks its node as mirrored in the water. Only
// nodes that carry it are drawn into the water's reflection; it draws
// nothing itself and stores nothing.
// Depends on the node type index.
#pragma once

#include "scene/TNode_GFX_MovesOwner.h"
#include "scene/TNode_GFX_Desc.h"

// Selected in the editor, it moves its node (TNode_GFX_MovesOwner).
class TNode_GFX_Reflection : public TNode_GFX_MovesOwner {
public:
    static constexpr const char* kTypeName = "Reflection";

    void Attach(TNode* node) override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;
    // GAP: panel "IDD_Reflection" (it has no controls) joins with the scene editor.
};

class TNode_GFX_Reflection_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_Reflection_Desc();
    static TNode_GFX_Reflection_Desc& Instance();
    const char* GetTypeName() override { return TNode_GFX_Reflection::kTypeName; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_Reflection_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_Reflection; }
    TNode_GFX* Clone(TNode_GFX*) override { return new TNode_GFX_Reflection; }
};
