/*
 * Holds a point light's radius and colour for the scene text and the editor; nothing here hands
 * them to a shader. Init enters the node in the render list and the type index, and Release takes
 * it out of both with the same callback and key. In between, Update and Render drive the icon, and
 * Render adds the circles that show Radius.
 */
#include "nodes/lights/TNode_PointLight.h"

#include <string>

#include "log/SceneWriter.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/TPropertyCheck.h"
#include "scene/NodeTypeIndex.h"
#include "scene/RenderLayerList.h"

TNode_PointLight_Desc& TNode_PointLight_Desc::Instance() {
    static TNode_PointLight_Desc desc;
    return desc;
}

void TNode_PointLight_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_PointLight*>(to);
    auto* f = static_cast<TNode_PointLight*>(from);
    t->Radius = f->Radius;
    t->R = f->R;
    t->G = f->G;
    t->B = f->B;
}

TNode_Desc* TNode_PointLight::GetDesc() { return &TNode_PointLight_Desc::Instance(); }

void TNode_PointLight::Init() {
    icon.Load(kIconMesh);
    renderLayer = 0;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    AddToTypeIndex(this, kTypeName);
    dirty = 2;
}

void TNode_PointLight::Release() {
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, kTypeName);
}

void TNode_PointLight::WriteProperties(SceneWriter& w) {
    w.WriteFloat(5, "Radius", Radius);
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
}

void TNode_PointLight::ReadProperties(const TiXmlElement* props) {
    TPropertyCheck check(props, std::string(kTypeName) + " \"" + name + "\"");
    // Radius alone is given a bound here, 0; the colour channels are passed without one.
    check.Float("Radius", Radius, 0);
    check.Float("R", R);
    check.Float("G", G);
    check.Float("B", B);
    check.Finish();
}

void TNode_PointLight::Update(float) { icon.Update(*this, false); }

void TNode_PointLight::Render() {
    icon.Render(*this);
    // The circles follow the icon's own visibility test, so a selected light whose icon is not
    // shown draws none.
    if (!selected || !TLightIcon::Shows(*this)) return;
    for (int plane = 0; plane < 3; ++plane)
        g_Device.DrawCircle(position.x, position.y, position.z, Radius, plane, kRadiusColour, kRadiusColour, false);
}

void TNode_PointLight::ApplyManipulator() { TakeManipulatorTransform(false, false); }

void TNode_PointLight::SyncManipulator() { GiveManipulatorTransform(false, false); }
