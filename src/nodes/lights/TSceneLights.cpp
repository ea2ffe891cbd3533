/*
 * Collects the scene's lights into fixed arrays and hands them to an effect. Gather takes a
 * snapshot by value, so it must be called again after a light changes; SetOn only passes that
 * snapshot on.
 */
#include "nodes/lights/TSceneLights.h"

#include "engine/render/TShaderManager.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "scene/NodeTypeIndex.h"

TSceneLights TSceneLights::Gather(const Vec4& ambientFallback) {
    TSceneLights lights;
    lights.ambient = ambientFallback;
    if (std::vector<TNode*>* list = FindTypeIndex(TNode_AmbientLight::kTypeName); list && !list->empty()) {
        const auto* a = static_cast<const TNode_AmbientLight*>(list->front());
        lights.ambient = {a->R, a->G, a->B, 1};
        lights.hasAmbient = true;
    }
    if (std::vector<TNode*>* list = FindTypeIndex(TNode_DirectionLight::kTypeName)) {
        for (TNode* n : *list) {
            // Lights past the fourth are ignored; this check also keeps the writes below inside
            // the arrays.
            if (lights.directionCount == kMaxDirectionLights) break;
            const auto* d = static_cast<const TNode_DirectionLight*>(n);
            const Vec3 dir = d->Direction();
            lights.dirColour[lights.directionCount] = {d->R, d->G, d->B, 0};
            lights.direction[lights.directionCount] = {dir.x, dir.y, dir.z, 0};
            ++lights.directionCount;
        }
    }
    return lights;
}

void TSceneLights::SetOn(const TShaderRef& effect) const {
    g_Shaders.SetFloatArray(effect, "Ambient", &ambient.x, 4);
    // All four slots are sent whatever directionCount is, so unused ones overwrite the values of
    // an earlier draw.
    g_Shaders.SetVectorArray(effect, "DirColor", dirColour, kMaxDirectionLights);
    g_Shaders.SetVectorArray(effect, "Dir", direction, kMaxDirectionLights);
}
