// Modifier that glues its owner to a model, or to one locator (attachment
// point) of the model's mesh, so the owner follows the model's motion and
// animation: a torch in a hand, a light on a lamp. With AttachSize the owner
// also grows and shrinks with the model.
#pragma once

#include <cstdint>

#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"
#include "platform/Math3D.h"

class TNode;

class TNode_GFX_Attach : public TNode_GFX {
public:
    void WriteProperties(SceneWriter& w) override;
    void ReadProperties(const TiXmlElement* props) override;
    void Attach(TNode* node) override;
    void Update(float dt) override;
    void Release() override;
    TNode_GFX_Desc* GetDesc() override;

    // The frame the owner is placed in: the target's rotation and position,
    // or the locator's matrix on the target's mesh.
    Matrix AttachmentFrame() const;
    // Looks the target up again by AttachName (models other than the owner).
    void ResolveTarget();

    Matrix Offset;
    TNode* target = nullptr;  // not owned
    char AttachName[128] = {};
    int32_t LocatorIndex = -1;
    bool targetIsModel = false;
    bool AttachSize = true;
    Vec3 scaleRatio{1, 1, 1};
    // The scales scaleRatio was taken from.
    Vec3 ratioOwnerScale{1, 1, 1};
    Vec3 ratioTargetScale{1, 1, 1};

private:
    void TakeScaleRatio();
};

class TNode_GFX_Attach_Desc : public TNode_GFX_Desc {
public:
    TNode_GFX_Attach_Desc();
    static TNode_GFX_Attach_Desc& Instance();
    const char* GetTypeName() override { return "Attach"; }
    const char* GetPanelFile() override { return "Data\\Editor\\Node GUI\\GFX_Attach_GUI.txt"; }
    TNode_GFX* Create() override { return new TNode_GFX_Attach; }
    TNode_GFX* Clone(TNode_GFX* source) override;
};
