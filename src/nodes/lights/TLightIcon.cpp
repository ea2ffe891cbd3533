/*
 * Places a shared icon mesh at a node and draws it in the editor. Update borrows the mesh to work
 * out the node's world matrix and box while the dirty count lasts, and Render puts that saved
 * matrix back into the mesh, since other users may have moved it in between.
 */
#include "nodes/lights/TLightIcon.h"

#include "engine/MathHelpers.h"
#include "engine/mesh/TMesh.h"
#include "scene/TNode.h"
#include "scene/TScene.h"

void TLightIcon::Load(const char* file) { mesh = g_Meshes.Load(file, kFolder); }

void TLightIcon::Update(TNode& node, bool turnBox) {
    if (node.dirty <= 0) return;
    --node.dirty;
    TMesh* m = g_Meshes.Get(mesh.index);
    if (!m) {
        // Without a mesh the scale is left out and the node's box stays as it was.
        node.world = node.rotation * MatrixTranslation(node.position.x, node.position.y, node.position.z);
        return;
    }
    m->FitHeight(node.scale.y);
    m->SetRotationMatrix(node.rotation);
    m->SetPosition(node.position.x, node.position.y, node.position.z);
    node.world = m->World();
    TBox box;
    box.min = m->Data().boxMin;
    box.max = m->Data().boxMax;
    if (turnBox) box = TransformBox(box, node.rotation);
    node.boxMin = box.min;
    node.boxMax = box.max;
}

bool TLightIcon::Shows(const TNode& node) {
    return !g_Scene.playing && (g_Scene.showAllIcons || node.selected);
}

void TLightIcon::Render(TNode& node) {
    TMesh* m = g_Meshes.Get(mesh.index);
    if (!m || !Shows(node)) return;
    m->SetWorldMatrix(node.world);
    m->texturesEnabled = true;
    m->Draw();
}
