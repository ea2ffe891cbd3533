// The scene's ambient light: a colour added everywhere. Lit drawing takes
// the first ambient light of the type index; further ones change nothing.
// Draws only its editor icon.
// Depends on the scene framework and the light icon.
#pragma once

#include "nodes/lights/TLightIcon.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_AmbientLight : public TNode {
public:
    static constexpr const char* kTypeName = "AmbientLight";
    static constexpr const char* kIconMesh = "fonar.EMD";

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The editor's manipulator moves the node: position only.
    void ApplyManipulator() override;
    void SyncManipulator() override;
    // GAP: panel "IDD_AmbientLight"
    // joins with the scene editor.

    float R = 0.2f, G = 0.2f, B = 0.2f;
    TLightIcon icon;
};

class TNode_AmbientLight_Desc : public TNode_Desc {
public:
    static TNode_AmbientLight_Desc& Instance();
    bool IsCloneable() override { return false; }
    const char* GetTypeName() override { return TNode_AmbientLight::kTypeName; }
    bool IsVisibleWhenPlaying() override { return false; }
    bool HasScale() override { return false; }
    const char* GetCategory() override { return "Lighting"; }
    const char* GetButtonCaption() override { return "Ambient"; }

protected:
    TNode* NewNode() override { return new TNode_AmbientLight; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
