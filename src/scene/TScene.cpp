#include "scene/TScene.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/TCamera.h"
#include "engine/TFrustum.h"
#include "engine/render/TRenderDevice.h"
#include "scene/ISceneEditing.h"
#include "scene/RenderLayerList.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TValueContainer.h"
#include "scene/TypeTables.h"

TScene g_Scene;

namespace {
// A node entry is drawn when the node is shown, not hidden by the editor,
// and, while playing, only when its type is visible in play.
bool NodeDrawable(TNode* node, bool playing) {
    if (!node->IsShown() || node->hiddenInEditor) return false;
    if (!playing) return true;
    TNode_Desc* desc = node->GetDesc();
    return !desc || desc->IsVisibleWhenPlaying();
}

// False only for a node that tells its bounds and has them out of view.
bool InView(const TNode* node, const TFrustum& view) {
    TBox box;
    return !node->WorldBounds(box.min, box.max) || view.CanSee(box);
}

void DrawEntry(const RenderLayerList::Entry& e, bool playing, const TNode* only, bool withModifiers,
               const TFrustum& view) {
    if (e.nodeCallback) {
        TNode* node = static_cast<TNode*>(e.object);
        if (only && node != only) return;
        if (NodeDrawable(node, playing) && InView(node, view)) e.nodeCallback(node);
    } else if (e.gfxCallback) {
        TNode_GFX* gfx = static_cast<TNode_GFX*>(e.object);
        if (only && (!withModifiers || gfx->owner != only)) return;
        if (!gfx->owner || !gfx->owner->IsShown()) return;
        if (!gfx->DrawsWithinOwner() || InView(gfx->owner, view)) e.gfxCallback(gfx);
    }
}

// What the device's current view and projection show: every pass (the
// main one, a reflection's) culls against its own camera.
TFrustum DeviceView() { return TFrustum(g_Device.GetView() * g_Device.GetProjection()); }

void StartNode(TNode* node) {
    node->Start();
    node->Show(node->showOnStartUp);
    node->Activate(node->activeOnStartUp);
    for (TNode_GFX* g : node->gfx) g->Start();
}

void StopNode(TNode* node) {
    node->Show(true);
    node->Activate(false);
    node->Stop();
    for (TNode_GFX* g : node->gfx) g->Stop();
}

void UpdateNode(TNode* node, float dt) {
    node->Update(dt);
    for (TNode_GFX* g : node->gfx) g->Update(dt);
}
}  // namespace

TScene::~TScene() {
    // The program-wide instance dies after main; its nodes die with the
    // process. Instances made by tests clean up behind themselves.
    if (this != &g_Scene) ClearScene();
}

void TScene::Reset() {
    for (int i = 0; i < GetNodeDescCount(); ++i) {
        TValueContainer* vc = GetNodeDesc(i)->GetValueContainer();
        // Declaring appends, so a second Reset must not declare again.
        if (vc && !vc->IsDeclared()) vc->DeclareValues();
    }
    selectedNode = nullptr;
    selectedGFX = nullptr;
    controllers.clear();
    objects.clear();
    sceneFolder[0] = '\0';
    sceneFile[0] = '\0';
    showAllIcons = true;
    manipulator.CreateBuffers();
    if (editing) editing->EditorReset();
}

void TScene::Play() {
    savedCamera[0] = g_Camera.xc;
    savedCamera[1] = g_Camera.yc;
    savedCamera[2] = g_Camera.zc;
    savedCamera[3] = g_Camera.alpha;
    savedCamera[4] = g_Camera.betta;
    playing = true;
    for (TNode* n : controllers) StartNode(n);
    for (TNode* n : objects) StartNode(n);
}

void TScene::Stop() {
    playing = false;
    for (TNode* n : controllers) StopNode(n);
    for (TNode* n : objects) StopNode(n);
    g_Camera.xc = savedCamera[0];
    g_Camera.yc = savedCamera[1];
    g_Camera.zc = savedCamera[2];
    g_Camera.alpha = savedCamera[3];
    g_Camera.betta = savedCamera[4];
}

void TScene::Update(float dt) {
    for (TNode* n : controllers) UpdateNode(n, dt);
    for (TNode* n : objects) UpdateNode(n, dt);
}

void TScene::RenderPass(bool editorOverlays) {
    const TFrustum view = DeviceView();
    // Within a layer the opaque entries go first, in their order, then the
    // rest in theirs: what blends is drawn over what stands behind it, and
    // opaque pixels hidden by nearer opaque ones fail the depth test early.
    // Which entries are opaque is settled before any is drawn.
    std::vector<uint8_t> opaque;
    for (const RenderLayerList::Layer& layer : g_RenderLayers.Layers()) {
        opaque.assign(layer.entries.size(), 0);
        bool any = false;
        for (size_t i = 0; i < layer.entries.size(); ++i) {
            const RenderLayerList::Entry& e = layer.entries[i];
            opaque[i] = e.nodeCallback ? static_cast<const TNode*>(e.object)->DrawsOpaque()
                                       : static_cast<const TNode_GFX*>(e.object)->DrawsOpaque();
            any = any || opaque[i];
        }
        const size_t n = layer.entries.size();
        if (any)
            for (size_t i = 0; i < n && i < layer.entries.size(); ++i)
                if (opaque[i]) DrawEntry(layer.entries[i], playing, nullptr, false, view);
        for (size_t i = 0; i < n && i < layer.entries.size(); ++i)
            if (!opaque[i]) DrawEntry(layer.entries[i], playing, nullptr, false, view);
    }
    // The editor's aids (grid, manipulator) over the scene while editing;
    // a picture of the scene itself (a cube map) goes without them.
    if (playing || !editorOverlays) return;
    if (editing) editing->RenderOverlays();
    if (selectedNode) {
        // Dimmed through whatever hides it, then in full where it is seen.
        manipulator.Draw(0.5f);
        manipulator.Draw(1.0f);
    }
}

void TScene::EditorMouse(float nx, float ny, float px, float py, float width, float height, float factor) {
    if (editing) {
        editing->EditorMouse(nx, ny, px, py, width, height, factor);
        return;
    }
    if (playing) {
        for (TNode* n : controllers) n->OnMouse(nx, ny, px, py, width, height, factor);
        return;
    }
    if (!selectedNode) return;
    manipulator.OnMouse(nx, ny, px, py, width, height, factor);
    // Only a drag of a handle changes the node.
    if (manipulator.dragging && manipulator.IsEngaged()) {
        if (selectedGFX)
            selectedGFX->ApplyManipulator();
        else
            selectedNode->ApplyManipulator();
    }
    if (selectedGFX)
        selectedGFX->OnMouse(nx, ny, px, py, width, height, factor);
    else
        selectedNode->OnMouse(nx, ny, px, py, width, height, factor);
}

void TScene::EditorKeys() {
    if (editing) {
        editing->EditorKeys();
        return;
    }
    if (playing) {
        for (TNode* n : controllers) n->EditorUpdate();
        return;
    }
    if (selectedGFX)
        selectedGFX->EditorUpdate();
    else if (selectedNode)
        selectedNode->EditorUpdate();
}

void TScene::EditorDialogs() {
    if (editing) editing->EditorDialogs();
}

void TScene::RefreshEditorPanels() {
    if (editing) {
        editing->RefreshEditorPanels();
        return;
    }
    if (selectedNode) selectedNode->RefreshPanel();
    if (selectedGFX) selectedGFX->RefreshPanel();
}

void TScene::SelectNode(TNode* node, TNode_GFX* gfx) {
    if (editing)
        editing->SelectNode(node, gfx);
    else
        SelectWithoutPanels(node, gfx);
}

void TScene::SelectWithoutPanels(TNode* node, TNode_GFX* gfx) {
    if (selectedNode) {
        selectedNode->SetSelected(false);
        selectedNode->SetManipulator(nullptr);
    }
    if (selectedGFX) {
        selectedGFX->SetSelected(false);
        selectedGFX->SetManipulator(nullptr);
    }
    manipulator.scaleMode = 0;
    manipulator.dragging = false;
    manipulator.axis[0] = manipulator.axis[1] = manipulator.axis[2] = false;
    selectedNode = node;
    selectedGFX = node ? gfx : nullptr;
    if (!node) return;
    manipulator.visible = true;
    node->SetSelected(true);
    if (selectedGFX) {
        selectedGFX->SetSelected(true);
        selectedGFX->SetManipulator(&manipulator);
        selectedGFX->SyncManipulator();
        return;
    }
    node->SetManipulator(&manipulator);
    TNode_Desc* desc = node->GetDesc();
    if (desc && (desc->HasPosition() || desc->HasRotationMatrix()))
        node->SyncManipulator();
    else
        manipulator.visible = false;
}

void RenderNodeOnly(TNode* node, bool withModifiers) {
    if (!node) return;
    const TFrustum view = DeviceView();
    for (const RenderLayerList::Layer& layer : g_RenderLayers.Layers())
        for (const RenderLayerList::Entry& e : layer.entries) DrawEntry(e, g_Scene.playing, node, withModifiers, view);
}

TNode* TScene::FindNode(const char* name) const {
    if (!name) return nullptr;
    for (TNode* n : objects)
        if (std::strcmp(n->GetName(), name) == 0) return n;
    for (TNode* n : controllers)
        if (std::strcmp(n->GetName(), name) == 0) return n;
    return nullptr;
}

int32_t TScene::CountNodes() const {
    int32_t count = 0;
    for (const TNode* n : controllers) count += 1 + static_cast<int32_t>(n->gfx.size());
    for (const TNode* n : objects) count += 1 + static_cast<int32_t>(n->gfx.size());
    return count;
}

void TScene::ClearScene() {
    SelectNode(nullptr);
    if (editing) {
        for (TNode* n : controllers) editing->ForgetNode(n);
        for (TNode* n : objects) editing->ForgetNode(n);
    }
    for (TNode* n : controllers) DestroyNode(n);
    for (TNode* n : objects) DestroyNode(n);
    controllers.clear();
    objects.clear();
}
