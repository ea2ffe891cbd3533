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
    // The editor's manipulator places the owner through the offset: with a
    // target the manipulator shows where the owner is and a drag changes
    // the offset; without one it is hidden.
    void ApplyManipulator() override;
    void SyncManipulator() override;

    // The frame the owner is placed in: the target's rotation and position,
    // or the locator's matrix on the target's mesh.
    Matrix AttachmentFrame() const;
    // Looks the target up again by AttachName (models other than the owner).
    void ResolveTarget();
    // The editor's choices. Each keeps the owner where it stands: the
    // offset is taken again from the owner's placement in the new frame.
    // A new target (empty: none) starts on its own frame (locator -1); a
    // name that does not fit AttachName is refused (false).
    bool SetTarget(const char* name);
    void SetLocator(int32_t index);
    void ResetOffset() { Offset = Matrix(); }
    // Offset = placement x frame^-1 for a placement (rotation with the
    // position as translation); the offset stays when the frame cannot be
    // inverted.
    void OffsetFromPlacement(const Matrix& placement);
    // The owner's rotation with its position as translation.
    Matrix OwnerPlacement() const;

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
