/*
 * Shows one mesh with a tint, an opacity that can fade and an optional animation graph. The mesh
 * is reached through a handle and may be shared, so each node keeps its own world matrix and graph
 * and lends them to the mesh for a draw. While dirty counts down, Update places the mesh and reads
 * the matrix and bounds back; Render then uses that matrix, with shader handles cached by
 * ResolveEffect. Start remembers the opacity and Stop restores it.
 */
#include "nodes/TNode_Model.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>

#include "log/SceneWriter.h"
#include "engine/MathHelpers.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "engine/TCamera.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/PropertyIO.h"
#include "scene/RenderLayerList.h"
#include "scene/TScene.h"

namespace {
// Shared by WriteProperties and ReadProperties, so both use the same names for the rotation cells.
const char* const kRotationNames[3][3] = {{"m11", "m12", "m13"}, {"m21", "m22", "m23"}, {"m31", "m32", "m33"}};

// "appear" and "vanish" take their duration in seconds; 0 fades at once.
float FadeSpeedFor(const char* text) {
    float seconds = 0;
    // Written as a negated test so that NaN also counts as no duration. A text of "2" gives 0.5
    // per second, a full fade in two seconds.
    if (std::sscanf(text, "%f", &seconds) != 1 || !(seconds > 0)) return std::numeric_limits<float>::infinity();
    return 1.0f / seconds;
}
}  // namespace

TNode_Model_Desc& TNode_Model_Desc::Instance() {
    static TNode_Model_Desc desc;
    return desc;
}

void TNode_Model_Desc::CopyTypeFields(TNode* to, TNode* from) {
    auto* t = static_cast<TNode_Model*>(to);
    auto* f = static_cast<TNode_Model*>(from);
    t->mesh = f->mesh;
    CopyText(t->AnimGraphName, f->AnimGraphName);
    t->R = f->R;
    t->G = f->G;
    t->B = f->B;
    t->Alpha = f->Alpha;
    t->AlphaRef = f->AlphaRef;
    t->fadeSpeed = f->fadeSpeed;
    t->targetAlpha = f->targetAlpha;
    t->savedAlpha = f->savedAlpha;
    CopyText(t->Techique, f->Techique);
    // The graph is owned by one node, so the copy builds its own from the name. The mesh and the
    // name must be copied before this.
    t->LoadAnimGraph();
}

TNode_Model::TNode_Model() = default;
TNode_Model::~TNode_Model() = default;

TNode_Desc* TNode_Model::GetDesc() { return &TNode_Model_Desc::Instance(); }

TMesh* TNode_Model::Mesh() const { return g_Meshes.Get(mesh.index); }

void TNode_Model::Init() {
    renderLayer = 1;
    RegisterRender(this, RenderNodeCallback, nullptr, renderLayer);
    LoadMesh(kDefaultMesh, kEditorMeshFolder);
    AddToTypeIndex(this, "Model");
    dirty = 2;
}

void TNode_Model::Release() {
    animGraph.reset();
    UnregisterRender(this, RenderNodeCallback, nullptr);
    RemoveFromTypeIndex(this, "Model");
}

void TNode_Model::LoadMesh(const char* name, const char* folder) {
    mesh = g_Meshes.Load(name, folder);
    // The bounds of the previous mesh no longer apply; WorldBounds reports nothing until Update
    // has placed the new one.
    placed = false;
    dirty = 2;
}

void TNode_Model::LoadAnimGraph() {
    animGraph.reset();
    TMesh* m = Mesh();
    // An empty name means no graph; the old one is already gone by then.
    if (!m || !AnimGraphName[0]) return;
    animGraph = std::make_unique<TAnimGraph>();
    g_AnimGraphs.LoadGraph(AnimGraphName, kMeshFolder, *animGraph);
    m->SetAnimGraph(animGraph.get());
}

void TNode_Model::WriteProperties(SceneWriter& w) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) w.WriteFloat(5, kRotationNames[r][c], rotation.m[r][c]);
    w.WriteString(5, "FileName", mesh.name);
    w.WriteString(5, "Path", mesh.folder);
    w.WriteString(5, "AnimGraphName", AnimGraphName);
    w.WriteString(5, "Techique", Techique);
    w.WriteFloat(5, "R", R);
    w.WriteFloat(5, "G", G);
    w.WriteFloat(5, "B", B);
    w.WriteFloat(5, "Alpha", Alpha);
    w.WriteFloat(5, "AlphaRef", AlphaRef);
}

void TNode_Model::ReadProperties(const TiXmlElement* props) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) ReadFloat(props, kRotationNames[r][c], rotation.m[r][c]);
    char fileName[kMeshResourceNameLength];
    char folder[kMeshResourceNameLength];
    // A missing FileName keeps the current mesh's name, but a missing Path falls back to
    // kMeshFolder, not to the current folder.
    CopyText(fileName, mesh.name);
    CopyText(folder, kMeshFolder);
    ReadString(props, "FileName", fileName);
    ReadString(props, "Path", folder);
    LoadMesh(fileName, folder);
    animGraph.reset();
    // Cleared so that properties without a graph name do not keep the earlier graph. The mesh is
    // loaded before this because LoadAnimGraph needs it.
    AnimGraphName[0] = '\0';
    if (Mesh() && ReadString(props, "AnimGraphName", AnimGraphName)) LoadAnimGraph();
    ReadString(props, "Techique", Techique);
    ReadFloat(props, "R", R);
    ReadFloat(props, "G", G);
    ReadFloat(props, "B", B);
    ReadFloat(props, "Alpha", Alpha);
    ReadFloat(props, "AlphaRef", AlphaRef);
    // All three agree after loading, so no fade starts by itself.
    targetAlpha = savedAlpha = Alpha;
}

void TNode_Model::PlaceMesh(TMesh& m) {
    m.FitHeight(scale.y);
    m.SetRotationMatrix(rotation);
    m.SetPosition(position.x, position.y, position.z);
}

void TNode_Model::Update(float dt) {
    TMesh* m = Mesh();
    if (!m) return;
    if (dirty > 0) {
        --dirty;
        PlaceMesh(*m);
        // Read straight after placing: another node sharing the mesh may place it elsewhere, and
        // Render needs this node's own matrix.
        world = m->World();
        TBox box;
        box.min = m->Data().boxMin;
        box.max = m->Data().boxMax;
        placed = true;
        // Only the rotation is applied here, so boxMin and boxMax are relative to the node's
        // position; WorldBounds uses the whole matrix instead.
        box = TransformBox(box, rotation);
        boxMin = box.min;
        boxMax = box.max;
    }
    if (g_Scene.playing) {
        // Handled apart because infinity times a dt of 0 is NaN, which would end up in Alpha.
        if (std::isinf(fadeSpeed)) {
            Alpha = targetAlpha;
        } else if (Alpha < targetAlpha) {
            // Clamped to the target so that a long frame cannot overshoot. At speed 0.5 a dt of
            // 0.1 adds 0.05.
            Alpha = std::min(Alpha + dt * fadeSpeed, targetAlpha);
        } else {
            Alpha = std::max(Alpha - dt * fadeSpeed, targetAlpha);
        }
    }
    if (animGraph) animGraph->Update(dt);
}

void TNode_Model::Render() {
    TMesh* m = Mesh();
    if (!m || Alpha < kInvisibleAlpha) return;
    // Several nodes may share the mesh: it takes this node's settings for
    // the draw and gives them back afterwards.
    m->SetWorldMatrix(world);
    // The clamp keeps the cast within 0 to 255; 0.5 gives 127.
    m->alphaRef = static_cast<uint32_t>(std::clamp(AlphaRef, 0.0f, 1.0f) * 255);
    m->SetAnimGraph(animGraph.get());
    m->texturesEnabled = true;
    if (Alpha < 1) {
        m->alphaBlend = true;
        m->customAlphaRef = true;
    }

    const EffectHandles& h = ResolveEffect(*m);
    // The index is negative when neither the requested effect nor the default one was found.
    if (h.effect.index >= 0) {
        const float colour[4] = {R, G, B, Alpha};
        const float eye[4] = {g_Camera.xc, g_Camera.yc, g_Camera.zc, 1};
        g_Shaders.SetFloatArray(h.colour, colour, 4);
        g_Shaders.SetFloatArray(h.eye, eye, 4);
        g_Device.SetWorld(world);
        // Row vectors are used, with the translation in the last row, so the order is world, view,
        // projection.
        g_Shaders.SetMatrix(h.wvp, world * g_Device.GetView() * g_Device.GetProjection());
        g_Shaders.SetMatrix(h.rotation, rotation);
        g_Shaders.SetMatrix(h.world, world);
        g_Shaders.SetMatrix(h.view, g_Device.GetView());
        g_Shaders.SetMatrix(h.invView, g_Device.GetInvView());
        g_Device.SetWorld(Matrix());
        m->alphaFollowsTexture = h.alphaFollowsTexture;
        m->DrawWithEffect(h.effect, kTechnique);
        m->alphaFollowsTexture = false;
    } else {
        // Without the model effects (a data tree that lacks them) the mesh
        // still shows, untinted, through the fixed stage.
        m->Draw();
    }

    m->alphaBlend = false;
    m->customAlphaRef = false;
    // The mesh must not keep a pointer to this node's graph, since another node may draw it next
    // or the graph may be destroyed.
    m->SetAnimGraph(nullptr);
}

bool TNode_Model::EffectAlphaFollowsTexture(const char* effectName) {
    static const char* const kNames[] = {"Single", "Unlit", "DynamicLighting"};
    for (const char* name : kNames) {
        const size_t n = std::strlen(name);
        // The name must end after the match or go on with the animation suffix alone, so "single"
        // passes and "SingleX" does not. The match also proves that effectName has at least n
        // characters, so reading index n stays inside it.
        if (strncasecmp(effectName, name, n) == 0 &&
            (effectName[n] == 0 || strcasecmp(effectName + n, TMesh::kAnimSuffix) == 0))
            return true;
    }
    return false;
}

bool TNode_Model::DrawsOpaque() const {
    const TMesh* m = Mesh();
    // The cached name is empty until the first ResolveEffect, so a model not yet drawn through
    // Render is reported as not opaque.
    if (!m || Alpha < 1 || !handles.name[0]) return false;
    return m->DrawsOpaque(handles.effect.index >= 0 ? handles.alphaFollowsTexture
                                                    : !g_Device.GetRenderState(D3DRS_LIGHTING));
}

const TNode_Model::EffectHandles& TNode_Model::ResolveEffect(TMesh& m) {
    char effectName[sizeof Techique + 8];
    CopyText(effectName, Techique);
    m.AppendAnimSuffix(effectName);
    // The cache holds while the shader generation and the requested name, suffix included, stay
    // the same. Changing Techique is therefore noticed at the next draw.
    if (handles.generation == g_Shaders.Generation() && std::strcmp(handles.name, effectName) == 0) return handles;
    // The requested name is stored, not the fallback's, so a model drawn with the default effect
    // also hits the cache instead of searching again each draw.
    CopyText(handles.name, effectName);
    handles.generation = g_Shaders.Generation();
    handles.effect = g_Shaders.FindEffect(effectName);
    if (handles.effect.index < 0 || !g_Device.SupportsPixelShader(2, 0)) {
        CopyText(effectName, kDefaultEffect);
        m.AppendAnimSuffix(effectName);
        handles.effect = g_Shaders.FindEffect(effectName);
    }
    // After a fallback effectName holds the default effect's name, so the answer fits the effect
    // really used.
    handles.alphaFollowsTexture = handles.effect.index >= 0 && EffectAlphaFollowsTexture(effectName);
    handles.colour = g_Shaders.FindParameter(handles.effect, "Color");
    handles.eye = g_Shaders.FindParameter(handles.effect, "view_position");
    handles.wvp = g_Shaders.FindParameter(handles.effect, "matWorldViewProj");
    handles.rotation = g_Shaders.FindParameter(handles.effect, "mRot");
    handles.world = g_Shaders.FindParameter(handles.effect, "mWorld");
    handles.view = g_Shaders.FindParameter(handles.effect, "mView");
    handles.invView = g_Shaders.FindParameter(handles.effect, "mInvView");
    return handles;
}

void TNode_Model::Start() {
    // Setting the target too stops a fade left from before, which would otherwise go on once
    // playing.
    savedAlpha = targetAlpha = Alpha;
    if (animGraph) animGraph->ResetGraph();
}

void TNode_Model::Stop() {
    // Undoes what fades did during play, so the edited opacity returns.
    Alpha = targetAlpha = savedAlpha;
    Show(true);
    if (animGraph) animGraph->ResetGraph();
}

void TNode_Model::Command(const char* command, int count, const TCommandParams params) {
    // Without a parameter "appear", "vanish" and "Link" are swallowed: they do nothing and do not
    // reach the base class.
    const bool hasParam = count > 0 && params && params[0][0] != '\0';
    if (EqualsNoCase(command, "appear") || EqualsNoCase(command, "vanish")) {
        if (!hasParam) return;
        // "appear" with "2" sets target 1 and speed 0.5; Update does the fading, and only while
        // the scene plays.
        targetAlpha = EqualsNoCase(command, "appear") ? 1.0f : 0.0f;
        fadeSpeed = FadeSpeedFor(params[0]);
        return;
    }
    if (EqualsNoCase(command, "Link")) {
        if (hasParam && animGraph) animGraph->SendCommand(params[0]);
        return;
    }
    TNode::Command(command, count, params);
}

bool TNode_Model::WorldBounds(Vec3& lo, Vec3& hi) const {
    const TMesh* m = Mesh();
    // No bounds are given before the first placing or for a model with a graph, since the box used
    // here is the mesh's stored one; callers must handle false, which leaves lo and hi untouched.
    if (!placed || animGraph || !m) return false;
    TBox box;
    box.min = m->Data().boxMin;
    box.max = m->Data().boxMax;
    // From world itself, so a borrowed model (a model emitter's copies)
    // is judged where it is drawn.
    box = TransformBox(box, world);
    lo = box.min;
    hi = box.max;
    return true;
}

void TNode_Model::ApplyManipulator() { TakeManipulatorTransform(true, true); }

void TNode_Model::SyncManipulator() { GiveManipulatorTransform(true, true); }
