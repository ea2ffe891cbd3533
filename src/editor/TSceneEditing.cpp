/*
 * Ties the scene editor's input, panels and files to one live scene. Mouse, keys and dialog
 * commands act on the scene's selected node or on a modifier chosen from that node's list, and
 * SelectNode moves the name field, lists, rollouts and type panels along with that selection.
 * RefreshEditorPanels ends in RecordFrame, which tells the history whether the frame's changes may
 * be closed as a step. Code that removes a node or modifier has to deselect it first, while it is
 * still alive. During a play test most editing commands are held back, and the fly camera gets its
 * old place back afterwards.
 */
#include "editor/TSceneEditing.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "log/TLogFile.h"
#include "editor/TFlyCamera.h"
#include "editor/TypedText.h"
#include "editor/ValueRollouts.h"
#include "engine/MathHelpers.h"
#include "engine/TCamera.h"
#include "export/SceneFileList.h"
#include "engine/TInputDevices.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "gui/GUI_Manager.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "gui/widgets/GUI_EditBox.h"
#include "gui/widgets/GUI_TabControl.h"
#include "platform/PlatformWindow.h"
#include "platform/TextUtil.h"
#include "platform/gtk/FileChooser.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TScene.h"
#include "scene/TValueContainer.h"
#include "scene/TypeTables.h"

namespace {
constexpr const char* kNodePanel = "IDD_NODEED";
constexpr const char* kTypePanel = "IDCP_TypePanel";
// This caption fills row 0 of the modifier list, and NodePanel takes row 0 as no choice.
constexpr const char* kNoModifier = "Modificators";
// Distance in world units from the camera to a newly added node.
constexpr float kAhead = 7.0f;
// Measured in window fractions, where 0 to 1 spans the window: clicks at x 0.500 and 0.505 are the
// same spot, 0.500 and 0.512 are not.
constexpr float kSamePickSpot = 0.01f;

// Two command codes count as a click. Code 4 is left out on purpose of the callers: ControlPanel
// reads it separately to open the transform dialog.
bool Clicked(const char* id) { return g_GUI.IsCommand(id, 2) || g_GUI.IsCommand(id, 5); }

// Tests the left Ctrl key alone, while the Shift tests further down accept either side.
bool Ctrl() { return g_Input.IsKeyDown(DIK_LCONTROL); }

// A key stroke of the editing table; plain keys do not count while a text
// field has the keyboard (Delete there edits the text, not the scene).
bool TextFieldFocused() { return dynamic_cast<GUI_EditBox*>(Base_Widget::Focused()) != nullptr; }

// The name typed in the node panel, for the node's field.
std::string TypedName(const char* text) { return WholeCharacters(text, kNodeNameSize - 1); }

// The error_code form keeps a failed lookup from throwing; the relative "." then stands in, so
// paths built on it still resolve against the working folder.
std::string CurrentFolder() {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::current_path(ec);
    return ec ? std::string(".") : p.string();
}

// The world box of a node for picking: its own when it tells one, else its
// box about its position, scaled.
bool PickBox(const TNode* n, Vec3& lo, Vec3& hi) {
    // Bounds the node reports itself are already in world space and are used as they are; the
    // selection box below is local and still needs scale and position.
    if (n->WorldBounds(lo, hi)) return true;
    if (!n->hasSelectionBox) return false;
    const Vec3 a{n->boxMin.x * n->scale.x, n->boxMin.y * n->scale.y, n->boxMin.z * n->scale.z};
    const Vec3 b{n->boxMax.x * n->scale.x, n->boxMax.y * n->scale.y, n->boxMax.z * n->scale.z};
    // A negative scale swaps the two corners, so each axis is sorted again. With x from -1 to 2
    // and scale -2 the corners become 2 and -4, and lo gets -4, hi gets 2. RayBox relies on lo not
    // exceeding hi.
    lo = n->position + Vec3{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    hi = n->position + Vec3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    return true;
}

// Distance along the ray to the box (0 inside it); false for a miss.
bool RayBox(const Vec3& o, const Vec3& d, const Vec3& lo, const Vec3& hi, float& t) {
    // t0 to t1 is the stretch of the ray inside the slabs tested so far. Starting at 0 rules out
    // boxes behind the origin. If x gives 2 to 4 and y gives 5 to 6, t0 becomes 5 and t1 stays 4,
    // which is a miss.
    float t0 = 0, t1 = 1e30f;
    const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
    const float los[3] = {lo.x, lo.y, lo.z}, his[3] = {hi.x, hi.y, hi.z};
    for (int a = 0; a < 3; ++a) {
        // A ray parallel to this pair of planes never crosses them, and dividing by its near-zero
        // component would give useless values. It misses if it starts outside the slab; otherwise
        // the axis sets no limit.
        if (std::fabs(ds[a]) < 1e-12f) {
            if (os[a] < los[a] || os[a] > his[a]) return false;
            continue;
        }
        float n = (los[a] - os[a]) / ds[a], f = (his[a] - os[a]) / ds[a];
        // A ray running towards the negative side meets the higher plane first, so entry and exit
        // are swapped.
        if (n > f) std::swap(n, f);
        t0 = std::max(t0, n);
        t1 = std::min(t1, f);
        if (t0 > t1) return false;
    }
    // From inside the box each entry distance is zero or negative, so t0 is still 0. The unit is
    // the length of d, which makes distances comparable between boxes tested with the same ray.
    t = t0;
    return true;
}
}  // namespace

namespace {
// The keys of the scene editor, for the shortcuts overlay.
std::vector<TShortcutsOverlay::Entry> SceneKeys() {
    // These lines are display text and bind nothing. Undo, for instance, is read in EditorKeys, so
    // a changed key has to be changed in both places.
    return {{"Ctrl+Z", "undo"},
            {"Ctrl+Y, Ctrl+Shift+Z", "redo"},
            {"? or Ctrl+H", "show or hide these keys"},
            {"F1", "start the play test"},
            {"Escape", "end the play test"},
            {"Ctrl+Q, Ctrl+W, Ctrl+E", "move, rotate, scale mode"},
            {"F11", "the transform dialog of the mode"},
            {"right click Move/Rotate/Scale", "the transform dialog"},
            {"Ctrl+A", "the node list"},
            {"Ctrl+L", "load a scene"},
            {"Ctrl+S", "save the scene"},
            {"Ctrl+J", "capture a cube map"},
            {"Ctrl+P", "show or hide the node panel"},
            {"Ctrl+O", "every icon or the selected one's"},
            {"Delete", "delete the selected node"},
            {"Ctrl+click", "pick (again: the next one behind)"},
            {"Shift+drag a handle", "copy the node and move the copy"},
            {"Left Alt", "GUI mode or fly mode"},
            {"W, A, S, D", "fly (Left Shift: faster)"},
            {"wheel", "flying speed"},
            {"F9", "wireframe"}};
}
}  // namespace

TSceneEditing::TSceneEditing(TScene& s, TFlyCamera& c)
    : scene(s), camera(c), nodeList(s), transforms(s), shortcuts(SceneKeys()) {}

// The scene must outlive this object, as it is asked here. It is detached only if it still points
// to this editor, so another one set in the meantime stays in place.
TSceneEditing::~TSceneEditing() {
    if (scene.Editing() == this) scene.SetEditing(nullptr);
}

// May run more than once: each call returns to move mode and renews the title, but the panels,
// type buttons, grid and recovery offer belong to the first call.
void TSceneEditing::EditorReset() {
    SetTransformMode(1);
    if (!panelsBuilt) {
        // Panels, rollouts and type buttons are made once a run: the GUI keeps them.
        panelsBuilt = true;
        for (int i = 0; i < GetNodeDescCount(); ++i) {
            TNode_Desc* d = GetNodeDesc(i);
            g_GUI.LoadPanel(d->GetPanelFile(), kNodePanel);
            if (TValueContainer* vc = d->GetValueContainer()) BuildRollouts(*vc, d->GetValuePanelName());
        }
        for (int i = 0; i < GetGFXDescCount(); ++i) {
            const char* file = GetGFXDesc(i)->GetPanelFile();
            // A modifier type may have no panel of its own, told by a null or empty file name.
            if (file && *file) g_GUI.LoadPanel(file, kNodePanel);
        }
        typeButtons.clear();
        // Each category gets one tab, in the order in which the node types first mention it. The
        // count beside it tells where the next button on that tab goes.
        std::vector<std::pair<std::string, int>> sheets;  // caption, buttons in it
        for (int i = 0; i < GetNodeDescCount(); ++i) {
            TNode_Desc* d = GetNodeDesc(i);
            const std::string category = d->GetCategory();
            auto at = std::find_if(sheets.begin(), sheets.end(), [&](const auto& s) { return s.first == category; });
            if (at == sheets.end()) {
                char sheetId[64];
                std::snprintf(sheetId, sizeof sheetId, "NDPTabSheet%i", int(sheets.size()));
                if (Base_Widget* sheet = g_GUI.AddTabSheet(kTypePanel, sheetId, 0, 0, 0, 0)) sheet->SetText(category.c_str());
                sheets.push_back({category, 0});
                // push_back may move the vector's storage and leave the old iterator dangling, so
                // it is taken afresh.
                at = sheets.end() - 1;
            }
            char sheetId[64];
            std::snprintf(sheetId, sizeof sheetId, "NDPTabSheet%i", int(at - sheets.begin()));
            TypeButton b;
            // Buttons are numbered across all tabs, not per tab, which keeps the ids unique for
            // the lookup in ControlPanel.
            std::snprintf(b.id, sizeof b.id, "NDP_Button%i", int(typeButtons.size()));
            CopyText(b.typeName, d->GetTypeName());
            // The layout is in pixels of a 1024 by 768 screen, turned into fractions. The third
            // button of a tab has at->second = 2, so its left edge is (10 + 160) / 1024, about
            // 0.166.
            Base_Widget* button = g_GUI.AddWidget(GUI_Manager::K_Button, sheetId, b.id, (10.0f + 80.0f * float(at->second)) / 1024,
                                                  4.0f / 768, 75.0f / 1024, 26.0f / 768);
            if (button) {
                button->SetText(d->GetButtonCaption());
                button->SetCentred(true);
            }
            // Counted even when the widget could not be made, so a failed button leaves a gap
            // instead of shifting the later ones.
            ++at->second;
            typeButtons.push_back(b);
        }
        grid.Build();
        work.OfferRecovery();
    }
    UpdateTitle();
}

// Modes are 1 move, 2 rotate and 3 scale; other values change nothing. The three toggle buttons
// are set together so that one is on, and the manipulator counts the same modes from 0.
void TSceneEditing::SetTransformMode(int mode) {
    if (mode < 1 || mode > 3) return;
    transformMode = mode;
    g_GUI.SetCheck("IDCP_Move", mode == 1);
    g_GUI.SetCheck("IDCP_Rotate", mode == 2);
    g_GUI.SetCheck("IDCP_Scale", mode == 3);
    scene.manipulator.SetMode(mode - 1);
}

// ---- selection ---------------------------------------------------------

void TSceneEditing::SelectNode(TNode* node, TNode_GFX* gfx) {
    // The old selection is finished while it is still the selected one: a name typed but not
    // confirmed goes to it, the history is flushed, and its panels are closed. An empty field
    // leaves the old name alone.
    if (TNode* old = scene.selectedNode) {
        const std::string typed = TypedName(g_GUI.GetText("IDNE_NAME"));
        if (!typed.empty()) old->SetName(typed.c_str());
        history.Flush();
        ShowTypePanel(old, nullptr, false);
        if (scene.selectedGFX) ShowTypePanel(old, scene.selectedGFX, false);
    }
    // Nothing is selected while the lists are emptied and refilled; the new selection is set
    // further down, once they are complete.
    scene.SelectWithoutPanels(nullptr, nullptr);
    g_GUI.ResetContent("IDNE_GFXSel");
    g_GUI.ResetContent("IDNE_GFXLIST");
    if (!node) {
        g_GUI.SetText("IDNE_NAME", "");
        g_GUI.SetCheck("IDNE_Active", 0);
        g_GUI.SetCheck("IDNE_Show", 0);
        history.Rebase();
        return;
    }
    TNode_Desc* desc = node->GetDesc();
    TValueContainer* values = desc ? desc->GetValueContainer() : nullptr;
    if (values) {
        // The value container belongs to the type and is shared by its nodes, so it has to be
        // pointed at this node before RefreshRollouts shows its values.
        values->SetNode(node);
        values->BindValues();
    }
    const char* typeName = desc ? desc->GetTypeName() : "";
    g_GUI.AddString("IDNE_GFXSel", kNoModifier);
    for (int i = 0; i < GetGFXDescCount(); ++i)
        if (IsGFXCompatible(typeName, GetGFXDesc(i)->GetTypeName())) g_GUI.AddString("IDNE_GFXSel", GetGFXDesc(i)->GetTypeName());
    g_GUI.SetCurSel("IDNE_GFXSel", 0);
    // The list shows the last modifier first and the node itself at the bottom. With three
    // modifiers, gfx[2] is row 0, gfx[0] is row 2 and the node is row 3, which is also the row
    // chosen when no modifier matches. NodePanel turns rows back into indexes by the same rule.
    int selectedRow = int(node->gfx.size());
    for (size_t i = node->gfx.size(); i-- > 0;) {
        TNode_GFX* g = node->gfx[i];
        TNode_GFX_Desc* gd = g->GetDesc();
        if (g == gfx) selectedRow = int(node->gfx.size() - 1 - i);
        g_GUI.AddString("IDNE_GFXLIST", gd ? gd->GetTypeName() : "?");
    }
    g_GUI.AddString("IDNE_GFXLIST", typeName);
    g_GUI.SetCurSel("IDNE_GFXLIST", selectedRow);
    // A modifier is accepted only if this node owns it; otherwise the node itself is selected.
    const bool gfxOfNode = gfx && std::find(node->gfx.begin(), node->gfx.end(), gfx) != node->gfx.end();
    scene.SelectWithoutPanels(node, gfxOfNode ? gfx : nullptr);
    if (scene.selectedGFX)
        ShowTypePanel(node, scene.selectedGFX, true);
    else {
        ShowTypePanel(node, nullptr, true);
        if (values) RefreshRollouts(*values);
    }
    g_GUI.SetText("IDNE_NAME", node->GetName());
    g_GUI.SetCheck("IDNE_Active", node->activeOnStartUp);
    g_GUI.SetCheck("IDNE_Show", node->showOnStartUp);
    // Done last, after binding and refilling, and also on the early way out for an empty
    // selection, so the history starts again from the settled state.
    history.Rebase();
}

// A panel has two sides that must be switched together: the one the node or modifier handles
// itself, and the editor's panel object, which may not exist for a type. With a modifier given,
// the node's own ShowPanel is not called.
void TSceneEditing::ShowTypePanel(TNode* node, TNode_GFX* gfx, bool on) {
    if (gfx)
        gfx->ShowPanel(on);
    else
        node->ShowPanel(on);
    if (TNodePanel* p = panels.For(node, gfx)) {
        TPanelContext ctx = PanelContext();
        p->ShowPanel(ctx, *node, gfx, on);
    }
}

// Drops the editor's remaining pointers to a node. DeleteNode calls it after taking the node out
// of its list and before destroying it, so the pointer can still be compared here.
void TSceneEditing::ForgetNode(TNode* node) {
    nodeList.Forget(node);
    // Attach modifiers that follow the node let go of it (they look for a
    // model of that name again, which is gone with it).
    for (const std::vector<TNode*>* list : {&scene.controllers, &scene.objects})
        for (TNode* n : *list)
            for (TNode_GFX* g : n->gfx)
                if (auto* a = dynamic_cast<TNode_GFX_Attach*>(g); a && a->target == node) a->target = nullptr;
    pickHits.erase(std::remove_if(pickHits.begin(), pickHits.end(), [&](const PickHit& h) { return h.node == node; }),
                   pickHits.end());
    // Keeps the index inside the shortened list. With three hits and index 2, losing one leaves
    // two, so the index goes back to 0; with no hits left it is -1.
    if (pickIndex >= int(pickHits.size())) pickIndex = pickHits.empty() ? -1 : 0;
}

// ---- creating, copying, deleting ----------------------------------------

std::string TSceneEditing::FreeName(const std::vector<TNode*>& list, const char* typeName) {
    // Counting starts at the list's size, which is usually free at once: with three nodes the
    // first try for type "Box" is "Box_3". After deletions that name may still be in use, and the
    // number then goes up until one is free.
    for (size_t n = list.size();; ++n) {
        char name[kNodeNameSize];
        std::snprintf(name, sizeof name, "%s_%i", typeName, int(n));
        const bool taken =
            std::any_of(list.begin(), list.end(), [&](const TNode* o) { return std::strcmp(o->GetName(), name) == 0; });
        if (!taken) return name;
    }
}

// Returns null for an unknown type or when the descriptor creates nothing; in the second case the
// old selection has already been given up.
TNode* TSceneEditing::AddNodeOfType(const char* typeName) {
    TNode_Desc* desc = FindNodeDesc(typeName);
    if (!desc) return nullptr;
    scene.SelectNode(nullptr);
    TNode* node = desc->Create();
    if (!node) return nullptr;
    node->dirty = 2;
    // With the camera at (0, 2, 0) and a forward vector of (0, 0, 1), the node lands at (0, 2, 7).
    const Vec3 at = camera.position + camera.Forward() * kAhead;
    node->SetPosition(at.x, at.y, at.z);
    // The descriptor's kind decides which list owns the node. Names are made unique within that
    // list, not across both.
    const bool controller = std::strcmp(desc->GetKind(), "SceneController") == 0;
    std::vector<TNode*>& list = controller ? scene.controllers : scene.objects;
    node->SetName(FreeName(list, desc->GetTypeName()).c_str());
    list.push_back(node);
    // The history is told once the node is placed, named and in its list, and before the selection
    // moves to it.
    history.NodeInserted(node);
    scene.SelectNode(node);
    return node;
}

// Copies nodes of the objects list alone; a selected controller gives null, as does a type that is
// not cloneable. On success the copy is the new selection, which the Shift drag in EditorMouse
// relies on.
TNode* TSceneEditing::CopySelectedNode() {
    TNode* source = scene.selectedNode;
    if (!source || std::find(scene.objects.begin(), scene.objects.end(), source) == scene.objects.end()) return nullptr;
    TNode_Desc* desc = source->GetDesc();
    if (!desc || !desc->IsCloneable()) return nullptr;
    // The name being typed belongs to the source, not to the copy.
    const std::string typed = TypedName(g_GUI.GetText("IDNE_NAME"));
    if (!typed.empty()) source->SetName(typed.c_str());
    TNode* copy = desc->Clone(source);
    if (!copy) return nullptr;
    // Modifiers are cloned one by one in their old order and attached to the copy. One without a
    // descriptor, or whose clone fails, is left out and the copy is still made.
    for (TNode_GFX* g : source->gfx) {
        TNode_GFX_Desc* gd = g->GetDesc();
        TNode_GFX* c = gd ? gd->Clone(g) : nullptr;
        if (!c) continue;
        c->Attach(copy);
        copy->gfx.push_back(c);
    }
    copy->SetName(FreeName(scene.objects, desc->GetTypeName()).c_str());
    copy->dirty = 2;
    scene.objects.push_back(copy);
    history.NodeInserted(copy);
    scene.SelectNode(copy);
    return copy;
}

// The order matters: deselect, tell the history while the node is still in its list, erase it,
// clear the remaining pointers, and destroy it last. A node found in neither list is not
// destroyed.
void TSceneEditing::DeleteNode(TNode* node) {
    if (!node) return;
    if (scene.selectedNode == node) scene.SelectNode(nullptr);
    for (std::vector<TNode*>* list : {&scene.controllers, &scene.objects}) {
        auto at = std::find(list->begin(), list->end(), node);
        if (at == list->end()) continue;
        history.NodeRemoving(node);
        list->erase(at);
        ForgetNode(node);
        DestroyNode(node);
        return;
    }
}

void TSceneEditing::DeleteSelectedNode() {
    if (scene.selectedNode) DeleteNode(scene.selectedNode);
}

// ---- play test ----------------------------------------------------------

void TSceneEditing::StartPlay() {
    if (scene.playing) return;
    // The order is x, y, z, yaw, pitch, and StopPlay reads the values back by the same positions.
    savedCamera[0] = camera.position.x, savedCamera[1] = camera.position.y, savedCamera[2] = camera.position.z;
    savedCamera[3] = camera.yaw, savedCamera[4] = camera.pitch;
    // The scene starts from where the editor looks.
    g_Camera.xc = camera.position.x, g_Camera.yc = camera.position.y, g_Camera.zc = camera.position.z;
    g_Camera.alpha = camera.yaw, g_Camera.betta = camera.pitch;
    scene.Play();
}

// Does nothing unless a test is running, so the stored camera is used only after StartPlay has
// filled it.
void TSceneEditing::StopPlay() {
    if (!scene.playing) return;
    scene.Stop();
    camera.position = {savedCamera[0], savedCamera[1], savedCamera[2]};
    camera.yaw = savedCamera[3], camera.pitch = savedCamera[4];
}

// Draws the scene six times from the fly camera's position into a 256 by 256 cube and writes it to
// path. The device's view, projection and viewport and the icon switch are saved first and put
// back afterwards. The result tells whether the file was written.
bool TSceneEditing::CaptureCubeMap(const char* path) {
    constexpr uint32_t kSide = 256;
    if (!g_Device.GetDevice()) return false;
    const TTextureRef cube = g_Textures.Create(kSide, kSide, TK_RenderTargetCube, D3DFMT_A8R8G8B8, false);
    const TTextureRef depth = g_Textures.Create(kSide, kSide, TK_DepthSurface, D3DFMT_D24S8, false);
    if (cube.index < 0 || depth.index < 0) {
        Say("The cube map cannot be made: the device refused its targets.");
        return false;
    }
    const bool icons = scene.showAllIcons;
    // Switched off so that the setting for showing all icons does not carry into the picture; the
    // old setting comes back after the last face.
    scene.showAllIcons = false;
    const Matrix view = g_Device.GetView(), projection = g_Device.GetProjection();
    const GfxViewport viewport = g_Device.GetViewport();
    g_Textures.PushRenderTarget();
    // The angle is 90 degrees in radians with an aspect of 1. Six such square views meet at their
    // edges and cover every direction; another angle would leave gaps or overlaps.
    g_Device.SetProjection(MatrixPerspectiveFovLH(1.5707963f, 1.0f, 0.01f, 2000.0f));
    for (uint32_t face = 0; face < 6; ++face) {
        g_Textures.SetRenderTarget(cube, face, depth);
        // Set after the target, because in Direct3D 9 a change of render target resets the
        // viewport. The same holds after PopRenderTarget below.
        g_Device.SetViewport(0, 0, kSide, kSide);
        g_Device.SetView(CubeFaceView(int(face), camera.position));
        g_Device.Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        g_Device.BeginScene();
        scene.RenderPass(false);
        g_Device.EndScene();
    }
    g_Textures.PopRenderTarget();
    g_Device.SetViewport(viewport.X, viewport.Y, viewport.Width, viewport.Height);
    g_Device.SetView(view);
    g_Device.SetProjection(projection);
    scene.showAllIcons = icons;
    const bool ok = g_Textures.Save(cube, path);
    g_Textures.Release(cube);
    g_Textures.Release(depth);
    Say(ok ? std::string("Cube map saved as ") + path + "." : std::string("The cube map was NOT saved to ") + path + ".");
    return ok;
}

// ---- the frame ----------------------------------------------------------

std::vector<TSceneEditing::PickHit> TSceneEditing::Pick(const Vec3& origin, const Vec3& direction) const {
    std::vector<PickHit> hits;
    for (TNode* n : scene.objects) {
        // What the user cannot see cannot be picked. Controllers are not tested at all and are
        // reached by other ways than a click.
        if (!n->IsShown() || n->hiddenInEditor) continue;
        Vec3 lo, hi;
        float t = 0;
        if (PickBox(n, lo, hi) && RayBox(origin, direction, lo, hi, t)) hits.push_back({n, t});
    }
    // Nearest first. The stable sort keeps nodes at equal distance in scene order, for instance
    // two boxes around the camera, both at 0, so repeated clicks step through them predictably.
    std::stable_sort(hits.begin(), hits.end(), [](const PickHit& a, const PickHit& b) { return a.distance < b.distance; });
    return hits;
}

void TSceneEditing::PickAt(float nx, float ny) {
    // A repeated click at the same spot casts no new ray but steps through the earlier hits: with
    // three of them the index goes 0, 1, 2, 0. The stored spot is not moved here, so the tolerance
    // is counted from the first click.
    if (std::fabs(nx - lastPickX) < kSamePickSpot && std::fabs(ny - lastPickY) < kSamePickSpot && !pickHits.empty()) {
        pickIndex = (pickIndex + 1) % int(pickHits.size());
        scene.SelectNode(pickHits[size_t(pickIndex)].node);
        return;
    }
    lastPickX = nx, lastPickY = ny;
    const Matrix& proj = g_Device.GetProjection();
    Matrix inverse;
    // Without an inverse view, or with a zero projection scale, no ray can be built; the test also
    // protects the divisions below.
    if (!MatrixInverse(inverse, g_Device.GetView()) || proj(0, 0) == 0 || proj(1, 1) == 0) return;
    // Window fractions become a view-space ray at depth 1, with y turned over because ny grows
    // downwards. The centre (0.5, 0.5) gives (0, 0, 1); with a projection scale of 1 the right
    // edge gives x = 1.
    const Vec3 v{(2 * nx - 1) / proj(0, 0), -(2 * ny - 1) / proj(1, 1), 1};
    const Vec3 origin = Vec3TransformCoord({0, 0, 0}, inverse);
    // The origin is transformed as a point and so ends at the camera's position; the direction is
    // transformed without the translation.
    const Vec3 direction = Vec3TransformNormal(v, inverse);
    pickHits = Pick(origin, direction);
    pickIndex = pickHits.empty() ? -1 : 0;
    // A click that hits nothing keeps the current selection.
    if (pickIndex >= 0) scene.SelectNode(pickHits[0].node);
}

// Sends the mouse in a fixed order: to the controllers during play, else to picking, then the
// manipulator, then the selected modifier or node, and last its editor panel.
void TSceneEditing::EditorMouse(float nx, float ny, float px, float py, float width, float height, float factor) {
    const bool left = g_Input.IsMouseButtonDown(0);
    const bool pressed = left && !leftWasDown;
    // Updated before any early return, so a button held through a play test or a pick does not
    // look like a new press later.
    leftWasDown = left;
    // Allows one copy for each press; without it, holding Shift during a drag would make a copy
    // every frame.
    if (!left) copyDragDone = false;
    if (scene.playing) {
        for (TNode* n : scene.controllers) n->OnMouse(nx, ny, px, py, width, height, factor);
        return;
    }
    // Also true in fly mode and while a dialog or question is open, so neither picking nor the
    // handles react then.
    const bool overGui =
        !guiMode || appDialogOpen || work.IsAsking() || g_GUI.IsMouseOverGUI(nx, ny) || nodeList.IsOpen() || transforms.OpenMode();
    Manipulator& man = scene.manipulator;
    // Ctrl+click picks unless the pointer has hold of the selected node's handles; then the press
    // goes on to the manipulator.
    if (!overGui && pressed && Ctrl() && !(scene.selectedNode && man.IsEngaged())) {
        PickAt(nx, ny);
        return;
    }
    if (!scene.selectedNode) return;
    if (!overGui) {
        if (pressed && man.IsEngaged() && !copyDragDone &&
            (g_Input.IsKeyDown(DIK_LSHIFT) || g_Input.IsKeyDown(DIK_RSHIFT))) {
            copyDragDone = true;
            // Comes before the manipulator sees this press. The copy is selected by then, so the
            // drag below moves it and the source stays where it is.
            CopySelectedNode();
        }
        man.OnMouse(nx, ny, px, py, width, height, factor);
        if (man.dragging && man.IsEngaged()) {
            if (scene.selectedGFX)
                scene.selectedGFX->ApplyManipulator();
            else
                scene.selectedNode->ApplyManipulator();
        }
    }
    // Reached even over the GUI; the editor's panel learns that from the overGui field, since the
    // manipulator's block is already behind.
    if (scene.selectedGFX)
        scene.selectedGFX->OnMouse(nx, ny, px, py, width, height, factor);
    else
        scene.selectedNode->OnMouse(nx, ny, px, py, width, height, factor);
    if (TNodePanel* p = panels.For(scene.selectedNode, scene.selectedGFX)) {
        TPanelContext ctx = PanelContext();
        TPanelMouse mouse{nx, ny, px, py, width, height, factor, overGui};
        p->OnMouse(ctx, *scene.selectedNode, scene.selectedGFX, mouse);
    }
}

void TSceneEditing::EditorKeys() {
    const bool ctrl = Ctrl();
    if (scene.playing) {
        if (g_Input.WasKeyPressed(DIK_ESCAPE)) StopPlay();
        // The view switches work while playing; saving and deleting wait
        // for the end of the play test, which changes shown and active
        // flags and positions the file must not take.
        if (ctrl && g_Input.WasKeyPressed(DIK_P)) g_GUI.ShowWidget(kNodePanel, !g_GUI.IsWidgetShown(kNodePanel));
        // shortcuts.Poll stands last in the condition, so it runs only when nothing else has the
        // keyboard. When it returns true, the editing keys below are skipped for this frame.
        if (ctrl && g_Input.WasKeyPressed(DIK_O)) scene.showAllIcons = !scene.showAllIcons;
    } else if (!nodeList.IsOpen() && !transforms.OpenMode() && !appDialogOpen && !g_GUI.BuiltInMode() &&
               !work.IsAsking() && !shortcuts.Poll(TextFieldFocused())) {
        // An open text dialog writes into the selected node, and the colour
        // picker's colour goes into it each frame: nothing deletes or
        // replaces it before the dialog closes.
        if (g_Input.WasKeyPressed(DIK_F1)) StartPlay();
        if (ctrl && g_Input.WasKeyPressed(DIK_Q)) SetTransformMode(1);
        if (ctrl && g_Input.WasKeyPressed(DIK_W)) SetTransformMode(2);
        if (ctrl && g_Input.WasKeyPressed(DIK_E)) SetTransformMode(3);
        if (ctrl && g_Input.WasKeyPressed(DIK_A)) nodeList.Open();
        // Loading replaces the scene, so it goes through the unsaved-work handling instead of
        // opening the file dialog directly.
        if (ctrl && g_Input.WasKeyPressed(DIK_L)) work.Then(TUnsavedWork::Action::Load);
        if (ctrl && g_Input.WasKeyPressed(DIK_J)) CaptureCubeMap();
        if (ctrl && g_Input.WasKeyPressed(DIK_S)) SaveWithDialog(false);
        if (ctrl && g_Input.WasKeyPressed(DIK_P)) g_GUI.ShowWidget(kNodePanel, !g_GUI.IsWidgetShown(kNodePanel));
        if (ctrl && g_Input.WasKeyPressed(DIK_O)) scene.showAllIcons = !scene.showAllIcons;
        if (g_Input.WasKeyPressed(DIK_DELETE) && !TextFieldFocused()) DeleteSelectedNode();
        if (g_Input.WasKeyPressed(DIK_F11) && scene.selectedNode) OpenTransformDialog(transformMode);
        const bool shift = g_Input.IsKeyDown(DIK_LSHIFT) || g_Input.IsKeyDown(DIK_RSHIFT);
        // Shift turns Ctrl+Z into redo; Ctrl+Y redoes with or without it.
        if (ctrl && g_Input.WasKeyPressed(DIK_Z)) shift ? Redo() : Undo();
        if (ctrl && g_Input.WasKeyPressed(DIK_Y)) Redo();
    }
    // Runs whether or not a key was taken. During play the controllers are updated; otherwise a
    // selected modifier goes before its node, and just one of the two is called.
    if (scene.playing) {
        for (TNode* n : scene.controllers) n->EditorUpdate();
    } else if (scene.selectedGFX) {
        scene.selectedGFX->EditorUpdate();
    } else if (scene.selectedNode) {
        scene.selectedNode->EditorUpdate();
    }
    // The panel's own keys have no Ctrl in common to tell them from typing, so they also wait
    // while a text field has the keyboard.
    const bool keysFree =
        !nodeList.IsOpen() && !transforms.OpenMode() && !appDialogOpen && !g_GUI.BuiltInMode() && !TextFieldFocused();
    if (!scene.playing && scene.selectedNode && keysFree)
        if (TNodePanel* p = panels.For(scene.selectedNode, scene.selectedGFX)) {
            TPanelContext ctx = PanelContext();
            p->EditorUpdate(ctx, *scene.selectedNode, scene.selectedGFX);
        }
}

// The dialog needs a node to work on and does not open above the node list. The mode is not
// checked here; callers pass 1 to 3.
void TSceneEditing::OpenTransformDialog(int mode) {
    if (scene.selectedNode && !nodeList.IsOpen()) transforms.Open(mode);
}

// One dialog has the input at a time, in the order question, node list, transform dialog. The
// control and node panels are read only when none of them was open at the start.
void TSceneEditing::EditorDialogs() {
    if (work.IsAsking()) {
        work.Poll();
        return;
    }
    if (nodeList.IsOpen()) {
        nodeList.Poll(*this);
        return;
    }
    if (transforms.OpenMode()) {
        transforms.Poll();
        return;
    }
    ControlPanel();
    NodePanel();
    // Polled at the end as well, because ControlPanel may just have handed over a New or Load
    // action in this same frame.
    work.Poll();
}

// The chain of else branches carries out at most one of these commands per frame. Nothing is taken
// during a play test.
void TSceneEditing::ControlPanel() {
    if (scene.playing) return;
    if (Clicked("IDCP_New")) {
        work.Then(TUnsavedWork::Action::New);
    } else if (Clicked("IDCP_Undo")) {
        Undo();
    } else if (Clicked("IDCP_Redo")) {
        Redo();
    } else if (Clicked("IDCP_Load")) {
        work.Then(TUnsavedWork::Action::Load);
    } else if (Clicked("IDCP_Save")) {
        SaveWithDialog(false);
    } else if (Clicked("IDCP_SaveAs")) {
        SaveWithDialog(true);
    } else if (Clicked("IDCP_NodeList")) {
        nodeList.Open();
    } else if (Clicked("IDCP_CopyNode")) {
        CopySelectedNode();
    } else if (Clicked("IDCP_DelNode")) {
        DeleteSelectedNode();
    } else if (Clicked("IDCP_HidePanel")) {
        g_GUI.ShowWidget(kNodePanel, !g_GUI.IsWidgetShown(kNodePanel));
    } else if (Clicked("IDCP_Additional")) {
        scene.showAllIcons = !scene.showAllIcons;
    } else if (Clicked("IDCP_Start")) {
        StartPlay();
    } else if (Clicked("IDCP_Export")) {
        ExportWithDialog();
    } else if (Clicked("IDCP_ExportData")) {
        ExportData();
    } else {
        const char* modes[3] = {"IDCP_Move", "IDCP_Rotate", "IDCP_Scale"};
        for (int i = 0; i < 3; ++i) {
            // The button index is one less than the mode, so IDCP_Rotate at index 1 sets mode 2.
            // Command code 4 opens that mode's dialog without changing the mode.
            if (Clicked(modes[i])) SetTransformMode(i + 1);
            else if (g_GUI.IsCommand(modes[i], 4)) OpenTransformDialog(i + 1);
            // A toggle button flips itself; the mode says which one is on.
            g_GUI.SetCheck(modes[i], transformMode == i + 1);
        }
        for (const TypeButton& b : typeButtons)
            if (Clicked(b.id)) {
                AddNodeOfType(b.typeName);
                break;
            }
    }
}

void TSceneEditing::NodePanel() {
    TNode* node = scene.selectedNode;
    if (!node) {
        // Flags of no node: the boxes stay off.
        if (g_GUI.GetCheck("IDNE_Active")) g_GUI.SetCheck("IDNE_Active", 0);
        if (g_GUI.GetCheck("IDNE_Show")) g_GUI.SetCheck("IDNE_Show", 0);
        return;
    }
    if (scene.selectedGFX)
        scene.selectedGFX->OnPanelEvent();
    else
        node->OnPanelEvent();
    if (TNodePanel* p = panels.For(node, scene.selectedGFX)) {
        TPanelContext ctx = PanelContext();
        p->OnPanelEvent(ctx, *node, scene.selectedGFX);
        // The panel may have deleted or replaced the selection.
        node = scene.selectedNode;
        if (!node) return;
    }
    TNode_Desc* desc = node->GetDesc();
    // Values are read from the rollouts each frame, without waiting for a command, and from the
    // descriptor of the node that is selected now.
    if (TValueContainer* values = desc ? desc->GetValueContainer() : nullptr) ReadRollouts(*values);

    if (g_GUI.IsCommand("IDNE_NAME", 5)) {
        const std::string typed = TypedName(g_GUI.GetText("IDNE_NAME"));
        if (!typed.empty()) node->SetName(typed.c_str());
        // Written back from the node, so the field shows the old name after an empty entry and the
        // shortened one after an entry that was too long.
        g_GUI.SetText("IDNE_NAME", node->GetName());
    } else if (g_GUI.IsCommand("IDNE_GFXSel", 10)) {
        const int sel = g_GUI.GetCurSel("IDNE_GFXSel");
        const std::string type = sel > 0 ? g_GUI.GetString("IDNE_GFXSel", sel) : "";
        TNode_GFX_Desc* gd = type.empty() ? nullptr : FindGFXDesc(type.c_str());
        if (!gd) return;
        const bool attached = std::any_of(node->gfx.begin(), node->gfx.end(),
                                          [&](TNode_GFX* g) { return g->GetDesc() == gd; });
        // A second modifier of the same type is refused unless the type allows several; the list
        // then returns to its caption row.
        if (attached && !gd->AllowsSeveral()) {
            g_GUI.SetCurSel("IDNE_GFXSel", 0);
            return;
        }
        TNode_GFX* g = gd->Create();
        if (!g) return;
        g->Attach(node);
        node->gfx.push_back(g);
        // Selecting the new modifier refills the list with it and opens its panel.
        SelectNode(node, g);
    } else if (Clicked("IDNE_GFXDel")) {
        TNode_GFX* g = scene.selectedGFX;
        if (!g) return;
        // The modifier is deselected while it still exists, because SelectNode closes the panel of
        // the selected modifier by calling it.
        SelectNode(node, nullptr);
        auto at = std::find(node->gfx.begin(), node->gfx.end(), g);
        if (at != node->gfx.end()) {
            g->Release();
            node->gfx.erase(at);
            delete g;
        }
        // The first call filled the list with the doomed modifier still in it; this one builds it
        // again without that entry.
        SelectNode(node, nullptr);
    } else if (g_GUI.IsCommand("IDNE_GFXLIST", 9)) {
        const int row = g_GUI.GetCurSel("IDNE_GFXLIST");
        const int count = int(node->gfx.size());
        // Undoes the reversed order made in SelectNode: with three modifiers row 0 is gfx[2] and
        // row 2 is gfx[0], while row 3 or no row means the node.
        if (row < 0 || row >= count)
            SelectNode(node, nullptr);
        else
            SelectNode(node, node->gfx[size_t(count - 1 - row)]);
    } else if (Clicked("IDNE_Active")) {
        node->activeOnStartUp = !node->activeOnStartUp;
    } else if (Clicked("IDNE_Show")) {
        node->showOnStartUp = !node->showOnStartUp;
    }
    // The boxes follow the node's flags, not the other way round, which also corrects a box that
    // flipped itself when clicked.
    g_GUI.SetCheck("IDNE_Active", node->activeOnStartUp);
    g_GUI.SetCheck("IDNE_Show", node->showOnStartUp);
}

// Fills the panels from the scene. The node's editor panel is refreshed even when a modifier is
// selected, and RecordFrame comes last so that it sees the changes made before it.
void TSceneEditing::RefreshEditorPanels() {
    if (scene.selectedNode) scene.selectedNode->RefreshPanel();
    if (scene.selectedGFX) scene.selectedGFX->RefreshPanel();
    if (TNode* node = scene.selectedNode) {
        TPanelContext ctx = PanelContext();
        if (TNodePanel* p = panels.For(node, nullptr)) p->RefreshPanel(ctx, *node, nullptr);
        if (scene.selectedGFX)
            if (TNodePanel* p = panels.For(node, scene.selectedGFX)) p->RefreshPanel(ctx, *node, scene.selectedGFX);
    }
    transforms.ReadBack();
    RecordFrame();
}

// True while a mouse button is held or a dialog or question is open. RecordFrame then holds the
// step open, so a whole drag does not break into one step per frame, and Undo and Redo refuse to
// run.
bool TSceneEditing::ChangeGoingOn() const {
    for (int b = 0; b < 3; ++b)
        if (g_Input.IsMouseButtonDown(b)) return true;
    return transforms.OpenMode() || nodeList.IsOpen() || appDialogOpen || g_GUI.BuiltInMode() != 0 ||
           work.IsAsking();
}

void TSceneEditing::RecordFrame() {
    int buttons = 0;
    // One bit per button: the first and third held together give 1 + 4 = 5. Comparing with the
    // last frame makes a release count as interaction as well as a press.
    for (int b = 0; b < 3; ++b)
        if (g_Input.IsMouseButtonDown(b)) buttons |= 1 << b;
    bool interaction = buttons != lastButtons || g_GUI.LastCommandId()[0] != 0 || g_Input.MouseWheel() != 0;
    lastButtons = buttons;
    // Index 0 is passed over, and the loop ends at the first key found, or at once when the mouse
    // or a command already counts.
    for (int k = 1; k < 256 && !interaction; ++k) interaction = g_Input.WasKeyPressed(k);
    // Typing goes on until Enter or until the field loses the keyboard.
    const bool typing = TextFieldFocused() && !g_Input.WasKeyPressed(DIK_RETURN);
    history.EndFrame(!ChangeGoingOn() && !typing, interaction, nodeList.IsOpen());
    // The caption is touched only when the modified state changes, not on each frame; UpdateTitle
    // stores the state compared here.
    if (history.IsModified() != titleModified) UpdateTitle();
}

// Refused during a play test and in the middle of a change, such as a drag that is not finished.
// The result tells whether a step was taken back.
bool TSceneEditing::Undo() {
    if (scene.playing || ChangeGoingOn()) return false;
    // The name field would otherwise rename the node on the way out.
    if (scene.selectedNode) g_GUI.SetText("IDNE_NAME", scene.selectedNode->GetName());
    const bool done = history.Undo();
    if (done) Say("Undone.");
    UpdateTitle();
    return done;
}

bool TSceneEditing::Redo() {
    if (scene.playing || ChangeGoingOn()) return false;
    // As in Undo, a half-typed name is dropped here so that it cannot be written into the node
    // when the selection changes.
    if (scene.selectedNode) g_GUI.SetText("IDNE_NAME", scene.selectedNode->GetName());
    const bool done = history.Redo();
    if (done) Say("Redone.");
    UpdateTitle();
    return done;
}

// Deselecting comes first, while the nodes still exist, and the history is emptied after the scene
// is. With no file name the next save asks for one.
void TSceneEditing::NewScene() {
    scene.SelectNode(nullptr);
    scene.ClearScene();
    scene.folders.clear();
    sceneFileName.clear();
    history.Clear();
    UpdateTitle();
}

void TSceneEditing::RenderOverlays() {
    // Looking through a camera of the scene shows what the saver will.
    if (!cameraPreview) grid.Draw();
    // The grid may stay during a play test, but the drawing of the selected node's panel may not.
    if (scene.playing || !scene.selectedNode) return;
    if (TNodePanel* p = panels.For(scene.selectedNode, scene.selectedGFX)) {
        TPanelContext ctx = PanelContext();
        p->RenderEditor(ctx, *scene.selectedNode, scene.selectedGFX);
    }
}

// ---- files --------------------------------------------------------------

std::string TSceneEditing::ScenesFolder() const { return CurrentFolder() + "/Data/Scenes/"; }

// The old scene is cleared before the new file is read, so a failed load does not bring it back;
// name, path and history are then empty too. Callers have to settle unsaved work beforehand.
bool TSceneEditing::LoadSceneFile(const std::string& path) {
    scene.SelectNode(nullptr);
    scene.ClearScene();
    scene.folders.clear();
    TSceneLoadReport report;
    const int loaded = scene.LoadScene(path.c_str(), &report);
    history.Clear();
    if (loaded != 0) {
        sceneFileName.clear();
        scenePath.clear();
        Say("Cannot read the scene " + path + ".");
        UpdateTitle();
        return false;
    }
    sceneFileName = std::filesystem::path(path).filename().string();
    // Stored absolute and without "." or ".." parts, so it stays valid if the working folder
    // changes and compares cleanly.
    scenePath = std::filesystem::absolute(path).lexically_normal().string();
    // The fly camera starts where the scene's camera was stored.
    camera.position = {g_Camera.xc, g_Camera.yc, g_Camera.zc};
    // A stored pitch may lie beyond what the fly camera allows, so it is limited to that range;
    // the yaw is taken as it is.
    camera.yaw = g_Camera.alpha, camera.pitch = std::clamp(g_Camera.betta, -TFlyCamera::kMaxPitch, TFlyCamera::kMaxPitch);
    Say("Loaded " + sceneFileName + ".");
    UpdateTitle();
    return true;
}

bool TSceneEditing::SaveSceneFile(const std::string& path) {
    // The name being typed is part of the scene.
    if (scene.selectedNode) {
        const std::string typed = TypedName(g_GUI.GetText("IDNE_NAME"));
        if (!typed.empty()) scene.selectedNode->SetName(typed.c_str());
    }
    history.Flush();
    // The scene keeps the fly camera as its camera.
    g_Camera.xc = camera.position.x, g_Camera.yc = camera.position.y, g_Camera.zc = camera.position.z;
    g_Camera.alpha = camera.yaw, g_Camera.betta = camera.pitch;
    std::error_code ec;
    // The error is not looked at here: if the folder cannot be made, the save below fails and
    // reports why.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string why;
    if (scene.SaveSceneSafely(path.c_str(), why) != 0) {
        Say("The scene was NOT saved to " + path + ": " + why + ".");
        return false;
    }
    sceneFileName = std::filesystem::path(path).filename().string();
    scenePath = std::filesystem::absolute(path).lexically_normal().string();
    // Closes the step in progress before the saved mark is set, so the mark falls on the state
    // just written. During an unfinished change this is left out.
    if (!ChangeGoingOn()) history.EndFrame(true, true, false);
    history.MarkSaved();
    work.Opened(scenePath);
    // The recovery copy goes only after the save has succeeded; on the failure path above it
    // stays.
    work.Recovery().Remove();
    Say("Saved " + sceneFileName + ".");
    UpdateTitle();
    return true;
}

// Copies the fly camera into the scene's camera first, as saving does, so the text holds the
// current view.
std::string TSceneEditing::SceneText() {
    g_Camera.xc = camera.position.x, g_Camera.yc = camera.position.y, g_Camera.zc = camera.position.z;
    g_Camera.alpha = camera.yaw, g_Camera.betta = camera.pitch;
    return scene.SceneText();
}

// Reads the content from file but keeps documentPath as the scene's identity, since LoadSceneFile
// has just set name and path to the recovery file. The scene is marked unsaved because the
// document on disk does not hold these changes. An empty documentPath restores an untitled scene.
bool TSceneEditing::RestoreScene(const std::string& file, const std::string& documentPath) {
    if (!LoadSceneFile(file)) return false;
    sceneFileName = documentPath.empty() ? std::string() : std::filesystem::path(documentPath).filename().string();
    scenePath = documentPath;
    history.Steps().MarkUnsaved();
    Say("Restored the unsaved changes" + (sceneFileName.empty() ? std::string(".") : " to " + sceneFileName + "."));
    UpdateTitle();
    return true;
}

bool TSceneEditing::LoadWithDialog() {
    FileChooserRequest r;
    r.title = "Select Scene to Load";
    r.folder = ScenesFolder();
    r.filterLabel = "Scene file (*.xml)";
    r.pattern = "*.*";
    r.defaultExtension = ".xml";
    r.mustExist = true;
    std::string path;
    // Cancelling and a failed load both return false, and work.Opened is then not called.
    if (!ChooseFile(r, path) || !LoadSceneFile(path)) return false;
    work.Opened(scenePath);
    return true;
}

bool TSceneEditing::SaveWithDialog(bool askName) {
    // askName forces the dialog; without it the dialog opens only while the scene has no name yet.
    if (!askName && !sceneFileName.empty()) return SaveSceneFile(ScenesFolder() + sceneFileName);
    FileChooserRequest r;
    r.save = true;
    r.title = "Select Scene to save";
    r.folder = ScenesFolder();
    r.filterLabel = "Scene file (*.xml)";
    r.pattern = "*.*";
    r.defaultExtension = ".xml";
    std::string path;
    return ChooseFile(r, path) && SaveSceneFile(path);
}

void TSceneEditing::ExportWithDialog() {
    FileChooserRequest r;
    r.title = "Select Saver INI";
    r.folder = CurrentFolder() + "/SaverData/";
    r.filterLabel = "Scene file (*.ini)";
    r.pattern = "*.*";
    r.defaultExtension = ".ini";
    r.mustExist = true;
    std::string path;
    if (ChooseFile(r, path)) ExportSaver(path);
}

// Needs a scene that has a file: with an empty scenePath the exporter is not run and the report
// carries the reason. settingsFile is the chosen INI.
TExportReport TSceneEditing::ExportSaver(const std::string& settingsFile) {
    TSaverExport exporter(CurrentFolder());
    exporter.sceneFile = scenePath;
    exporter.sceneFiles = CollectSceneFiles();
    exporter.fallbackRoot = ownDataRoot;
    TExportReport r = scenePath.empty() ? TExportReport{} : exporter.ExportSaver(settingsFile);
    if (scenePath.empty()) r.error = "no scene is loaded or saved";
    SayExport(r, "the saver");
    return r;
}

// Works like ExportSaver but without a settings file, and reports the scene's files instead of a
// program.
TExportReport TSceneEditing::ExportData() {
    TSaverExport exporter(CurrentFolder());
    exporter.sceneFile = scenePath;
    exporter.sceneFiles = CollectSceneFiles();
    exporter.fallbackRoot = ownDataRoot;
    TExportReport r = scenePath.empty() ? TExportReport{} : exporter.ExportData();
    if (scenePath.empty()) r.error = "no scene is loaded or saved";
    SayExport(r, "the scene's files");
    return r;
}

// One line on the status line: what was written where, or why not, and
// each missing file (every one also in the log).
void TSceneEditing::SayExport(const TExportReport& r, const char* what) {
    if (!r.ok) {
        Say(std::string("Export of ") + what + " failed: " + r.error + ".");
        return;
    }
    for (const std::string& m : r.missing) g_Log.WriteLine("missing: %s", m.c_str());
    // An empty program name means that files alone were exported, so their number and folder are
    // given instead.
    std::string text = r.program.empty() ? "Exported " + std::to_string(r.written.size()) + " files to " + r.outFolder
                                         : "Exported " + r.program;
    if (!r.missing.empty()) {
        // Each name is added with a semicolon and the last one is taken off again: for a and b the
        // text ends in "; 2 missing: a; b" and then gets its full stop.
        text += "; " + std::to_string(r.missing.size()) + " missing:";
        for (const std::string& m : r.missing) text += " " + m + ";";
        text.pop_back();
    }
    Say(text + ".");
}

// The latest message is kept, shown on the status line and, if toLog is set, logged. It is passed
// through "%s" so that a percent sign in a path is not read as a format.
void TSceneEditing::Say(const std::string& text, bool toLog) {
    lastMessage = text;
    if (toLog) g_Log.WriteLine("%s", text.c_str());
    g_GUI.SetText("IDCP_SceneName", text.c_str());
}

void TSceneEditing::UpdateTitle() {
    if (!window) {
        // Stored even without a window; otherwise RecordFrame would see a difference and call this
        // again each frame.
        titleModified = history.IsModified();
        return;
    }
    titleModified = history.IsModified();
    std::string title = sceneFileName.empty() ? std::string("Velmor - untitled") : "Velmor - " + sceneFileName;
    if (titleModified) title += " *";
    window->SetCaption(title.c_str());
}
