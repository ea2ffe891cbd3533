// A light arriving from one direction, as from the sun: its colour and the
// direction its rotation gives (identity shines straight down). Lit drawing
// takes the first four direction lights of the type index. Draws only its
// editor icon, an arrow turned with the light.
// Depends on the scene framework and the light icon.
#pragma once

#include "nodes/lights/TLightIcon.h"
#include "platform/Math3D.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_DirectionLight : public TNode {
public:
    static constexpr const char* kTypeName = "DirectionLight";
    static constexpr const char* kIconMesh = "arrow.EMD";

    void Init() override;
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Update(float dt) override;
    void Render() override;
    void Release() override;
    TNode_Desc* GetDesc() override;
    // The editor's manipulator moves the node: position and rotation.
    void ApplyManipulator() override;
    void SyncManipulator() override;
    // GAP: panel "IDD_DirectionLight" joins with the scene editor.

    // Where the light travels: (0, -1, 0) turned by the rotation matrix.
    Vec3 Direction() const;

    float R = 1, G = 1, B = 1;
    TLightIcon icon;
};

class TNode_DirectionLight_Desc : public TNode_Desc {
public:
    static TNode_DirectionLight_Desc& Instance();
    const char* GetTypeName() override { return TNode_DirectionLight::kTypeName; }
    bool IsVisibleWhenPlaying() override { return false; }
    bool HasScale() override { return false; }
    const char* GetCategory() override { return "Lighting"; }
    const char* GetButtonCaption() override { return "Direction"; }

protected:
    TNode* NewNode() override { return new TNode_DirectionLight; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
