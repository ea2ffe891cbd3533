/*
 * Keeps a node fixed relative to a model found by name: each Update places the owner at Offset
 * times the target's frame. Editing runs the other way, from a wanted placement through the
 * inverse of that frame back to Offset. The target pointer is only a cache of AttachName; it is
 * cleared on reading and looked up again by Update while it is null, so the model may appear later
 * than this modifier. The scales seen at the end of each Update are kept, so that the next one can
 * tell a real size change.
 */
#include "nodes/tracks/TNode_GFX_Attach.h"

#include <cstring>

#include "log/SceneWriter.h"
#include "nodes/FollowerTypes.h"
#include "engine/Manipulator.h"
#include "engine/mesh/TMesh.h"
#include "nodes/TNode_Model.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"

namespace {
// A zero scale on either side would make the ratio useless; it counts as 1.
float Ratio(float a, float b) { return b != 0 ? a / b : a; }
Vec3 RatioOf(const Vec3& a, const Vec3& b) { return {Ratio(a.x, b.x), Ratio(a.y, b.y), Ratio(a.z, b.z)}; }
// Exact comparison works here because the remembered scales are plain copies; a scale nobody
// touched compares equal.
bool Same(const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

TNode_GFX_Attach_Desc::TNode_GFX_Attach_Desc() {
    for (const char* type : kFollowerNodeTypes) AddCompatibleType(type);
}

TNode_GFX_Attach_Desc& TNode_GFX_Attach_Desc::Instance() {
    static TNode_GFX_Attach_Desc desc;
    return desc;
}

// The target is not copied. The clone finds its own by name in its first Update and takes the
// scale ratio then.
TNode_GFX* TNode_GFX_Attach_Desc::Clone(TNode_GFX* source) {
    auto* s = static_cast<TNode_GFX_Attach*>(source);
    auto* g = new TNode_GFX_Attach;
    g->Offset = s->Offset;
    CopyText(g->AttachName, s->AttachName);
    g->LocatorIndex = s->LocatorIndex;
    g->AttachSize = s->AttachSize;
    return g;
}

TNode_GFX_Desc* TNode_GFX_Attach::GetDesc() { return &TNode_GFX_Attach_Desc::Instance(); }

void TNode_GFX_Attach::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    // The modifier places the owner; the editor must not move it directly.
    if (owner) owner->movable = false;
    // Attaching resets every setting, so properties have to be read after it, not before.
    Offset = Matrix();
    target = nullptr;
    AttachName[0] = '\0';
    LocatorIndex = -1;
    targetIsModel = false;
    AttachSize = true;
}

void TNode_GFX_Attach::Release() {
    if (owner) owner->movable = true;
}

void TNode_GFX_Attach::WriteProperties(SceneWriter& w) {
    // A target renamed since it was found is stored under its new name, so
    // the scene read back finds it again.
    if (target && std::strlen(target->GetName()) < sizeof AttachName) CopyText(AttachName, target->GetName());
    w.WriteString(5, "AttachName", AttachName);
    w.WriteInt(5, "LocatorIndex", LocatorIndex);
    w.WriteMatrix(5, "Offset", Offset);
    w.WriteBool(5, "AttachSize", AttachSize);
}

void TNode_GFX_Attach::ReadProperties(const TiXmlElement* props) {
    ReadString(props, "AttachName", AttachName);
    ReadInt(props, "LocatorIndex", LocatorIndex);
    ReadMatrix(props, "Offset", Offset);
    ReadBool(props, "AttachSize", AttachSize);
    // The pointer may belong to the former name; clearing it makes the next Update search for the
    // new one.
    target = nullptr;
}

void TNode_GFX_Attach::ResolveTarget() {
    target = nullptr;
    targetIsModel = false;
    if (!AttachName[0] || !owner) return;
    std::vector<TNode*>* models = FindTypeIndex("Model");
    if (!models) return;
    for (TNode* n : *models) {
        // The owner is passed over so that it cannot follow itself. Among models of the same name
        // the first in the index wins.
        if (n == owner || std::strcmp(n->GetName(), AttachName) != 0) continue;
        target = n;
        TNode_Desc* desc = n->GetDesc();
        // AttachmentFrame casts the target to TNode_Model on the strength of this flag, so it
        // comes from the node's own descriptor and not from its place in the index.
        targetIsModel = desc && std::strcmp(desc->GetTypeName(), "Model") == 0;
        TakeScaleRatio();
        return;
    }
}

// Needs both owner and target. An owner of scale 1 on a target of scale 2 gives a ratio of 0.5.
void TNode_GFX_Attach::TakeScaleRatio() {
    scaleRatio = RatioOf(owner->scale, target->scale);
    ratioOwnerScale = owner->scale;
    ratioTargetScale = target->scale;
}

Matrix TNode_GFX_Attach::AttachmentFrame() const {
    if (!target) return Matrix();
    Matrix frame = target->rotation;
    frame.m[3][0] += target->position.x;
    frame.m[3][1] += target->position.y;
    frame.m[3][2] += target->position.z;
    if (!targetIsModel || LocatorIndex == -1) return frame;
    auto* model = static_cast<TNode_Model*>(target);
    TMesh* mesh = model->Mesh();
    // A locator the mesh does not have falls back to the target's own frame, so the owner still
    // follows after a change of mesh.
    if (!mesh || LocatorIndex < 0 || LocatorIndex >= static_cast<int>(mesh->Data().attachments.size())) return frame;
    // The mesh is shared: it takes the target's graph and placement for the
    // query and drops the graph again.
    mesh->SetAnimGraph(model->AnimGraph());
    mesh->FitHeight(target->scale.y);
    mesh->SetRotationMatrix(target->rotation);
    mesh->SetPosition(target->position.x, target->position.y, target->position.z);
    frame = mesh->GetAttachmentMatrix(LocatorIndex);
    mesh->SetAnimGraph(nullptr);
    return frame;
}

void TNode_GFX_Attach::Update(float) {
    if (!owner) return;
    if (!target) {
        ResolveTarget();
        if (!target) return;
    }
    // (target / owner) x (owner / target) is 1 only on paper: applied every
    // frame it makes the offset and the owner creep. Rescale only when a
    // scale really changed since the ratio was taken.
    const bool rescale =
        AttachSize && (!Same(target->scale, ratioTargetScale) || !Same(owner->scale, ratioOwnerScale));
    if (rescale) {
        // Say the owner is 1 and the target grows from 2 to 4. The stored ratio is 0.5 and grow is
        // 4 / 1, so the offset is multiplied by 4 x 0.5 = 2, and below the owner becomes 0.5 x 4 =
        // 2: both double with the target.
        const Vec3 grow = RatioOf(target->scale, owner->scale);
        Offset.m[3][0] *= grow.x * scaleRatio.x;
        Offset.m[3][1] *= grow.y * scaleRatio.y;
        Offset.m[3][2] *= grow.z * scaleRatio.z;
    }
    // Row vectors: the offset acts first, inside the target's frame, and the frame then carries it
    // into the world.
    const Matrix placed = Offset * AttachmentFrame();
    owner->rotation = placed;
    owner->position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
    // The position is held apart from the rotation. AttachmentFrame adds the two, so a translation
    // left here would count twice for a node attached to this owner.
    owner->rotation.m[3][0] = owner->rotation.m[3][1] = owner->rotation.m[3][2] = 0;
    if (rescale)
        owner->scale = {scaleRatio.x * target->scale.x, scaleRatio.y * target->scale.y,
                        scaleRatio.z * target->scale.z};
    owner->dirty = 1;
    // A zero time step lets the owner take up its new placement without advancing its own time.
    owner->Update(0);
    // Taken even with AttachSize off, so that switching it on later does not apply size changes
    // made in the meantime.
    TakeScaleRatio();
    if (owner->manipulator) owner->SyncManipulator();
    if (manipulator) SyncManipulator();
}

Matrix TNode_GFX_Attach::OwnerPlacement() const {
    if (!owner) return Matrix();
    Matrix m = owner->rotation;
    m.m[3][0] = owner->position.x;
    m.m[3][1] = owner->position.y;
    m.m[3][2] = owner->position.z;
    return m;
}

void TNode_GFX_Attach::OffsetFromPlacement(const Matrix& placement) {
    if (!target) return;
    Matrix inverse;
    if (!MatrixInverse(inverse, AttachmentFrame())) return;
    // Solves placement = Offset x frame. With an unrotated frame at x = 10 and the owner at x =
    // 12, the offset is 2 along x, and Update puts the owner back at 12.
    Offset = placement * inverse;
}

bool TNode_GFX_Attach::SetTarget(const char* name) {
    if (!name) name = "";
    // AttachName holds 127 characters and the terminator. A true result means that the name was
    // stored, not that a model was found.
    if (std::strlen(name) >= sizeof AttachName) return false;
    CopyText(AttachName, name);
    // The locator is reset before the offset is taken, because AttachmentFrame reads it.
    LocatorIndex = -1;
    ResolveTarget();
    OffsetFromPlacement(OwnerPlacement());
    return true;
}

void TNode_GFX_Attach::SetLocator(int32_t index) {
    LocatorIndex = index < -1 ? -1 : index;
    OffsetFromPlacement(OwnerPlacement());
}

void TNode_GFX_Attach::ApplyManipulator() {
    if (!manipulator || !target) return;
    Matrix placement = manipulator->orientation;
    placement.m[3][0] = manipulator->position.x;
    placement.m[3][1] = manipulator->position.y;
    placement.m[3][2] = manipulator->position.z;
    // Only the offset changes here; the owner itself moves in the next Update.
    OffsetFromPlacement(placement);
}

void TNode_GFX_Attach::SyncManipulator() {
    if (!manipulator) return;
    if (!target) {
        manipulator->visible = false;
        return;
    }
    Matrix placed = Offset * AttachmentFrame();
    manipulator->position = {placed.m[3][0], placed.m[3][1], placed.m[3][2]};
    placed.m[3][0] = placed.m[3][1] = placed.m[3][2] = 0;
    manipulator->orientation = placed;
    manipulator->scale = owner ? owner->scale : Vec3{1, 1, 1};
    manipulator->visible = true;
}
