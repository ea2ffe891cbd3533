// Numbered render layers, drawn in ascending order (negative numbers
// allowed). Node types and modifiers register a draw callback in the layer
// they belong to; the scene manager walks the list each frame.
#pragma once

#include <cstdint>
#include <vector>

class TNode;
class TNode_GFX;

using NodeRenderCallback = void (*)(TNode*);
using GFXRenderCallback = void (*)(TNode_GFX*);

// The usual callbacks: they call the object's Render.
void RenderNodeCallback(TNode* node);
void RenderGFXCallback(TNode_GFX* gfx);

class RenderLayerList {
public:
    // Exactly one of the two callbacks is set; the object is the node or
    // the modifier it is called with.
    struct Entry {
        void* object = nullptr;
        NodeRenderCallback nodeCallback = nullptr;
        GFXRenderCallback gfxCallback = nullptr;
    };
    struct Layer {
        int32_t number = 0;
        std::vector<Entry> entries;
    };

    // Appends to the layer of that number (created in order when missing);
    // an object already in that layer is not added again.
    void Register(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb, int32_t layer);
    // Removes the first entry with the same object and callbacks; the
    // layer stays even when it becomes empty.
    void Unregister(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb);

    const std::vector<Layer>& Layers() const { return layers; }
    void Clear() { layers.clear(); }

private:
    std::vector<Layer> layers;
};

extern RenderLayerList g_RenderLayers;

// Register / unregister in the program's layer list.
void RegisterRender(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb, int32_t layer);
void UnregisterRender(void* object, NodeRenderCallback nodeCb, GFXRenderCallback gfxCb);
