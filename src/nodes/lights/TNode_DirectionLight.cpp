/*
 * Keeps a directional light's colour and turn, and shows the turn as an arrow icon in the editor.
 * The direction itself is not stored: Direction derives it from the node's rotation matrix, which
 * is therefore saved and loaded here beside R, G and B. Init and Release work as a pair, entering
 * the node in the render list and type index and removing it again.
 */
#include "nodes/lights/TNode_DirectionLight.h"

#include <string>

#include "log/SceneWriter.h"
#include "nodes/TPropertyCheck.h"
#include "scene/NodeTypeIndex.h"
#include "scene/RenderLayerList.h"

namespace {
const char* const kRotationNames[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};
}  // namespace

TNode_DirectionLight_Desc& TNode_DirectionLight_Desc::Instance() {
    static TNode_DirectionLight_Desc desc;
    return desc;
}

void TNode_DirectionLight_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_DirectionLight*>(to);
    auto* f = static_cast<TNode_DirectionLight*>(from);
    t->R = f->R;
    t->G = f->G;
    t->B = f->B;
}

TNode_Desc* TNode_DirectionLight::GetDesc() { return &TNode_DirectionLight_Desc::Instance(); }

void TNode_DirectionLight::Init() {
    icon.Load(kIconMesh);
    renderLayer = 0;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, kTypeName);
    dirty = 2;
}

void TNode_DirectionLight::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kTypeName);
}

// Identity gives (0, -1, 0); a half turn about X gives (0, 1, 0), light from below. The result is
// not normalised here, so its length is 1 only while the matrix is a pure rotation.
Vec3 TNode_DirectionLight::Direction() const { return Vec3TransformNormal({0, -1, 0}, rotation); }

void TNode_DirectionLight::WriteProperties(SceneWriter& w) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.WriteFloat(5, kRotationNames[r][c], rotation.m[r][c]);
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
}

void TNode_DirectionLight::ReadProperties(const TiXmlElement* props) {
    TPropertyCheck check(props, std::string(kTypeName) + " \"" + name + "\"");
    // Names count from 1 and indices from 0: r = 1, c = 2 reads "m23" into rotation.m[1][2]. Each
    // element is checked alone, and a refused one keeps its current value.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) check.Float(kRotationNames[r][c], rotation.m[r][c]);
    check.Float("R", R);
    check.Float("G", G);
    check.Float("B", B);
    check.Finish();
}

void TNode_DirectionLight::Update(float) { icon.Update(*this, true); }

void TNode_DirectionLight::Render() { icon.Render(*this); }

void TNode_DirectionLight::ApplyManipulator() { TakeManipulatorTransform(true, false); }

void TNode_DirectionLight::SyncManipulator() { GiveManipulatorTransform(true, false); }
