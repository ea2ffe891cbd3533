// A coloured point of light with a radius. It lights nothing itself: it
// carries the "PtL Flare" glow and shows the editor its reach. Draws only
// its editor icon and, when selected, a circle of its radius about each axis.
// Depends on the scene framework, the light icon and the render device.
#pragma once

#include "nodes/lights/TLightIcon.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

class TNode_PointLight : public TNode {
public:
    static constexpr const char* kTypeName = "PointLight";
    static constexpr const char* kIconMesh = "Lamp.EMD";
    static constexpr uint32_t kRadiusColour = 0x0FFFFF00;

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
    // GAP: panel "IDD_PointLight" joins with the scene editor.

    float Radius = 10;
    float R = 1, G = 1, B = 1;
    TLightIcon icon;
};

class TNode_PointLight_Desc : public TNode_Desc {
public:
    static TNode_PointLight_Desc& Instance();
    const char* GetTypeName() override { return TNode_PointLight::kTypeName; }
    bool IsVisibleWhenPlaying() override { return false; }
    bool HasScale() override { return false; }
    const char* GetCategory() override { return "Lighting"; }
    const char* GetButtonCaption() override { return "Point"; }

protected:
    TNode* NewNode() override { return new TNode_PointLight; }
    void CopyTypeFields(TNode* to, TNode* from) override;
};
