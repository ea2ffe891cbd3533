/*
 * Builds nodes in a fixed order: the bare node, its Init, then for a clone the base fields and
 * last the type's own, so copied values replace Init's defaults.
 */
#include "scene/TNode_Desc.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

// The text stays in the descriptor's own buffer, so callers must not free the pointer; each call
// rewrites it.
const char* TNode_Desc::GetPanelFile() {
    std::snprintf(panelFile, sizeof panelFile, "Data\\Editor\\Node GUI\\%s_GUI.txt", GetTypeName());
    return panelFile;
}

TNode* TNode_Desc::Create() {
    TNode* node = NewNode();
    node->Init();
    return node;
}

TNode* TNode_Desc::Clone(TNode* source) {
    TNode* node = Create();
    CopyNodeBaseFields(*node, *source);
    CopyTypeFields(node, source);
    return node;
}

// TNode forbids copying, so a new base field must be added here by hand or clones lose it.
void CopyNodeBaseFields(TNode& to, const TNode& from) {
    to.renderLayer = from.renderLayer;
    to.manipulator = from.manipulator;
    to.activeOnStartUp = from.activeOnStartUp;
    to.showOnStartUp = from.showOnStartUp;
    to.shown = from.shown;
    to.active = from.active;
    to.position = from.position;
    to.localMatrix = from.localMatrix;
    to.scale = from.scale;
    to.rotation = from.rotation;
    to.dirty = from.dirty;
    std::copy(std::begin(from.treePath), std::end(from.treePath), to.treePath);
    std::copy(std::begin(from.name), std::end(from.name), to.name);
    to.meshOption = from.meshOption;
    to.hasSelectionBox = from.hasSelectionBox;
    to.boxMax = from.boxMax;
    to.boxMin = from.boxMin;
    to.world = from.world;
    to.hiddenInEditor = from.hiddenInEditor;
    to.movable = from.movable;
    to.selected = from.selected;
    // Copies the pointers, not the nodes: both nodes then list the same children.
    to.children = from.children;
}
