/*
 * Keeps an ambient colour as a scene node that is saved, loaded and copied through R, G and B.
 * Init loads the icon and enters the node in the render list and the type index; Release takes it
 * out of both, so the two must keep using the same callback and type name.
 */
#include "nodes/lights/TNode_AmbientLight.h"

#include <string>

#include "log/SceneWriter.h"
#include "nodes/TPropertyCheck.h"
#include "scene/NodeTypeIndex.h"
#include "scene/RenderLayerList.h"

TNode_AmbientLight_Desc& TNode_AmbientLight_Desc::Instance() {
    static TNode_AmbientLight_Desc desc;
    return desc;
}

void TNode_AmbientLight_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_AmbientLight*>(to);
    auto* f = static_cast<TNode_AmbientLight*>(from);
    t->R = f->R;
    t->G = f->G;
    t->B = f->B;
}

TNode_Desc* TNode_AmbientLight::GetDesc() { return &TNode_AmbientLight_Desc::Instance(); }

void TNode_AmbientLight::Init() {
    icon.Load(kIconMesh);
    renderLayer = 0;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, kTypeName);
    // Two Updates place the icon, each lowering the count by one; after that it stays put until
    // dirty is raised again.
    dirty = 2;
}

void TNode_AmbientLight::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kTypeName);
}

void TNode_AmbientLight::WriteProperties(SceneWriter& w) {
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
}

void TNode_AmbientLight::ReadProperties(const TiXmlElement* props) {
    TPropertyCheck check(props, std::string(kTypeName) + " \"" + name + "\"");
    // A refused channel keeps its value while the others are still taken; no range is given, so
    // negative values and values above 1 pass.
    check.Float("R", R);
    check.Float("G", G);
    check.Float("B", B);
    check.Finish();
}

void TNode_AmbientLight::Update(float) { icon.Update(*this, false); }

void TNode_AmbientLight::Render() { icon.Render(*this); }

void TNode_AmbientLight::ApplyManipulator() { TakeManipulatorTransform(false, false); }

void TNode_AmbientLight::SyncManipulator() { GiveManipulatorTransform(false, false); }
