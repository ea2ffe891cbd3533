/*
 * Keeps draw callbacks grouped in layers sorted by number, in one program-wide list that the free
 * functions forward to. Registering finds or creates the layer; unregistering searches all layers
 * by object and callbacks, so its caller needs no layer number. Objects are untyped pointers and
 * not owned here.
 */
#include "scene/RenderLayerList.h"

#include "scene/TNode.h"
#include "scene/TNode_GFX.h"

RenderLayerList g_RenderLayers;

void RenderNodeCallback(TNode* node) { node->Render(); }
void RenderGFXCallback(TNode_GFX* gfx) { gfx->Render(); }

void RenderLayerList::Register(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb, int32_t layer) {
    Entry entry{object, nodeCb, gfxCb};
    for (auto it = layers.begin(); it != layers.end(); ++it) {
        if (it->number == layer) {
            // Only this layer is searched: an object entered in two layers needs one Unregister
            // for each.
            for (const Entry& e : it->entries)
                if (e.object == object) return;
            it->entries.push_back(entry);
            return;
        }
        if (it->number > layer) {
            // With layers 0 and 5, number 3 goes before 5. The insertion invalidates the iterator,
            // so the loop must end here.
            layers.insert(it, Layer{layer, {entry}});
            return;
        }
    }
    layers.push_back(Layer{layer, {entry}});
}

void RenderLayerList::Unregister(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb) {
    for (Layer& layer : layers) {
        for (auto it = layer.entries.begin(); it != layer.entries.end(); ++it) {
            if (it->object == object && it->nodeCallback == nodeCb && it->gfxCallback == gfxCb) {
                layer.entries.erase(it);
                return;
            }
        }
    }
}

void RegisterRender(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb, int32_t layer) {
    g_RenderLayers.Register(object, nodeCb, gfxCb, layer);
}

void UnregisterRender(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb) {
    g_RenderLayers.Unregister(object, nodeCb, gfxCb);
}
