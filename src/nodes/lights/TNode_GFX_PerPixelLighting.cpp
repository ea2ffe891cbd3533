/*
 * Draws the owning Model node's mesh through a lighting effect, in the modifier's own render
 * layer. Attach registers the draw and marks the owner hidden; Release undoes both. Render lends
 * the model's animation graph, opacity and world matrix to the shared mesh, hands matrices, colour
 * and gathered lights to the effect, picks a technique and draws, then resets blending and graph
 * for the mesh's next user. If the effect is not found, the model draws itself instead.
 */
#include "nodes/lights/TNode_GFX_PerPixelLighting.h"

#include <algorithm>
#include <cstdio>

#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "nodes/TNode_Model.h"
#include "nodes/lights/TSceneLights.h"
#include "platform/TextUtil.h"
#include "scene/RenderLayerList.h"

TNode_GFX_PerPixelLighting_Desc::TNode_GFX_PerPixelLighting_Desc() { AddCompatibleType("Model"); }

TNode_GFX_PerPixelLighting_Desc& TNode_GFX_PerPixelLighting_Desc::Instance() {
    static TNode_GFX_PerPixelLighting_Desc desc;
    return desc;
}

TNode_GFX_Desc* TNode_GFX_PerPixelLighting::GetDesc() { return &TNode_GFX_PerPixelLighting_Desc::Instance(); }

void TNode_GFX_PerPixelLighting::Attach(TNode* node) {
    TNode_GFX::Attach(node);
    RegisterRender(this, nullptr, RenderGFXCallback, kRenderLayer);
    if (owner) owner->hiddenInEditor = true;
}

void TNode_GFX_PerPixelLighting::Release() {
    UnregisterRender(this, nullptr, RenderGFXCallback);
    if (owner) owner->hiddenInEditor = false;
}

bool TNode_GFX_PerPixelLighting::DrawsOpaque() const {
    // The descriptor is a single static object, so comparing addresses identifies the node's type
    // and makes the cast below valid.
    if (!owner || owner->GetDesc() != &TNode_Model_Desc::Instance()) return false;
    const auto* model = static_cast<const TNode_Model*>(owner);
    const TMesh* m = model->Mesh();
    return m && model->Alpha >= 1 && m->DrawsOpaque(true);
}

void TNode_GFX_PerPixelLighting::Render() {
    if (!owner || owner->GetDesc() != &TNode_Model_Desc::Instance()) return;
    auto* model = static_cast<TNode_Model*>(owner);
    TMesh* m = model->Mesh();
    if (!m || model->Alpha < TNode_Model::kInvisibleAlpha) return;

    char effectName[64];
    CopyText(effectName, kEffect);
    m->SetAnimGraph(model->AnimGraph());
    m->AppendAnimSuffix(effectName);
    const TShaderRef effect = g_Shaders.FindEffect(effectName);
    if (effect.index < 0) {
        // A data tree without the lighting effect still shows the model,
        // drawn its own way.
        m->SetAnimGraph(nullptr);
        model->Render();
        return;
    }

    // The mesh may be shared by several nodes: it takes this model's
    // settings for the draw and gives them back afterwards, fading as the
    // model itself does.
    m->SetWorldMatrix(model->world);
    // The clamp keeps the float within what the cast can take: 0.1 becomes 25, a negative value 0,
    // and a value above 1 gives 255.
    m->alphaRef = static_cast<uint32_t>(std::clamp(model->AlphaRef, 0.0f, 1.0f) * 255);
    m->texturesEnabled = true;
    if (model->Alpha < 1) {
        m->alphaBlend = true;
        m->customAlphaRef = true;
    }

    g_Device.SetWorld(model->world);
    const Matrix& view = g_Device.GetView();
    g_Shaders.SetMatrix(effect, "matWorldViewProj", model->world * view * g_Device.GetProjection());
    g_Shaders.SetMatrix(effect, "mRot", model->rotation);
    g_Shaders.SetMatrix(effect, "mWorldView", model->world * view);
    const Vec4 colour{model->R, model->G, model->B, model->Alpha};
    g_Shaders.SetFloatArray(effect, "Color", &colour.x, 4);
    const TSceneLights lights = TSceneLights::Gather(colour);
    lights.SetOn(effect);

    char technique[64];
    // With two direction lights the name is kLightCountTechnique followed by 2; when byLightCount
    // is off or the effect has no such technique, the model's common technique is used instead.
    std::snprintf(technique, sizeof(technique), "%s%d", kLightCountTechnique, lights.directionCount);
    if (!byLightCount || !g_Shaders.HasTechnique(effect, technique)) CopyText(technique, TNode_Model::kTechnique);
    // The lighting effect's alpha is the texture's times the vertex
    // colour's times the model's opacity.
    m->alphaFollowsTexture = true;
    m->DrawWithEffect(effect, technique);
    m->alphaFollowsTexture = false;
    // The device's world matrix goes back to identity, then blending and graph are cleared.
    // alphaRef and the mesh's own world matrix keep this model's values, so another user of the
    // mesh has to set its own before drawing.
    g_Device.SetWorld(Matrix());
    m->alphaBlend = false;
    m->customAlphaRef = false;
    m->SetAnimGraph(nullptr);
}
