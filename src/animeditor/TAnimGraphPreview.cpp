/*
 * Plays the edited graph on its model: the project is turned into an engine graph, advanced by
 * time and drawn into a rectangle of the back buffer. Start finds and frames the mesh and makes
 * the first graph; after that Show says what to play and rebuilds when the project's text has
 * changed, Update runs the clock of the round, and Draw renders the pose. The graph belongs to the
 * preview and is lent to the cached mesh for the length of one draw. Start has to succeed first,
 * since the other steps do nothing while the preview is off.
 */
#include "animeditor/TAnimGraphPreview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/MathHelpers.h"
#include "engine/mesh/TAnimGraph.h"
#include "engine/mesh/TAnimGraphManager.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TShaderManager.h"
#include "platform/GfxDevice.h"
#include "platform/TextUtil.h"

namespace {
// Only the base of the effect's name: Draw lets the mesh append its animation suffix before
// looking the effect up.
constexpr const char* kEffect = "Single";
constexpr const char* kTechnique = "RenderEMD";

// The graph as the engine reads it from the project's nodes.
TAnimGraphFile AsGraphFile(const TAnimGraphProject& p) {
    TAnimGraphFile f;
    CopyText(f.startNode, p.startNodeName);
    for (const TAnimEditNode& n : p.nodes) {
        TAnimGraphFileNode e;
        CopyText(e.node.name, n.name);
        e.node.looped = n.looped;
        e.node.startFrame = n.startFrame;
        e.node.endFrame = n.endFrame;
        // As the engine's loader reads the file: a node with links and no
        // default link leaves by its first.
        e.node.defaultLink = n.defaultLink == -1 && !n.links.empty() ? 0 : n.defaultLink;
        // The clip number is copied unchanged, so it relies on Rebuild loading the clips in the
        // project's order.
        e.node.clip = n.clip;
        e.node.logic = n.logicNode;
        e.node.randomLinkMove = n.randomLinkMove;
        for (const TAnimEditLink& l : n.links) {
            TAnimLink link;
            CopyText(link.command, l.command);
            CopyText(link.target, l.target);
            link.blendTime = l.blendTime;
            e.node.links.push_back(link);
        }
        f.nodes.push_back(std::move(e));
    }
    return f;
}

// One line per clip, folder and name together, in list order. Rebuild compares this text to tell
// whether clips must be loaded again, so a changed order counts as a change too.
std::string ClipList(const TAnimGraphProject& p) {
    std::string s;
    for (const TAnimSequence& c : p.clips) s += std::string(c.folder) + c.name + "\n";
    return s;
}
}  // namespace

// Defined here and not in the header because the unique_ptr member needs the complete TAnimGraph
// to delete it.
TAnimGraphPreview::TAnimGraphPreview() = default;
TAnimGraphPreview::~TAnimGraphPreview() = default;

std::string TAnimGraphPreview::ModelBeside(const std::string& graphPath) {
    if (graphPath.empty()) return "";
    const std::filesystem::path graph(graphPath);
    std::error_code ec;
    const std::string stem = graph.stem().string();
    // A folder that cannot be opened sets ec and gives an empty walk, which ends in the empty
    // result. Stem and extension are compared without regard to case, so Walker.EMD serves
    // walker.eap.
    for (const auto& e : std::filesystem::directory_iterator(graph.parent_path(), ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::filesystem::path p = e.path();
        if (EqualsNoCase(p.stem().string().c_str(), stem.c_str()) && EqualsNoCase(p.extension().string().c_str(), ".emd"))
            return p.string();
    }
    return "";
}

bool TAnimGraphPreview::Start(const TAnimGraphProject& project, const std::string& graphPath, std::string& why) {
    // Stopping first means that every early return below leaves the preview off, with no graph of
    // the previous model.
    Stop();
    modelPath = ModelBeside(graphPath);
    if (modelPath.empty()) {
        why = graphPath.empty() ? "the graph has no file yet: save it beside its model (NAME.emd) first"
                                : "no model " + std::filesystem::path(graphPath).stem().string() + ".emd beside " +
                                      std::filesystem::path(graphPath).filename().string();
        return false;
    }
    const std::filesystem::path model(modelPath);
    const std::string folder = model.parent_path().string() + "/";
    mesh = g_Meshes.Load(model.filename().string().c_str(), folder.c_str());
    TMesh* m = g_Meshes.Get(mesh.index);
    if (!m) {
        why = modelPath + " does not load";
        return false;
    }
    // Framed by its boxes: the centre and the largest extent.
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const TBox& b : m->GetObjectBoxes()) {
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
    }
    // With no boxes lo is still above hi, and a box from -1 to 1 stands in, giving centre 0 and
    // radius 1.
    if (lo.x > hi.x) lo = {-1, -1, -1}, hi = {1, 1, 1};
    centre = (lo + hi) * 0.5f;
    // Half the largest side: a box of 2 by 1 by 0.5 gives 1. The floor of 0.01 keeps the camera
    // distance and the clip planes in Draw above zero for a flat or empty box.
    radius = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.01f}) * 0.5f;
    // The box framing is provisional; Draw replaces it once from the first pose it can compute.
    framed = false;
    on = true;
    builtFrom.clear();
    clipsFrom.clear();
    Rebuild(project);
    return true;
}

void TAnimGraphPreview::Stop() {
    // The mesh outlives the graph in the cache and was given a plain pointer, so that is taken off
    // before the graph is freed.
    if (TMesh* m = g_Meshes.Get(mesh.index)) m->SetAnimGraph(nullptr);
    graph.reset();
    on = false;
}

void TAnimGraphPreview::Rebuild(const TAnimGraphProject& project) {
    const std::string text = project.Write();
    // The written text stands for the whole project, node positions included, so moving a box also
    // counts as a change and starts the round again.
    if (graph && text == builtFrom) return;
    builtFrom = text;
    const std::string clips = ClipList(project);
    // Clips are loaded into the graph instance itself, so a changed list needs a new instance.
    // When only nodes or links changed, the loaded clips stay and no file is read again.
    if (!graph || clips != clipsFrom) {
        clipsFrom = clips;
        graph = std::make_unique<TAnimGraph>();
        for (const TAnimSequence& c : project.clips) g_AnimGraphs.LoadClip(c.name, c.folder, *graph);
    }
    graph->SetNodes(AsGraphFile(project));
    Restart();
}

void TAnimGraphPreview::Show(const TAnimGraphProject& project, int nodeAt, int linkAt) {
    if (!on) return;
    std::string name, cmd;
    if (nodeAt >= 0 && size_t(nodeAt) < project.nodes.size()) {
        const TAnimEditNode& n = project.nodes[size_t(nodeAt)];
        name = n.name;
        if (linkAt >= 0 && size_t(linkAt) < n.links.size()) cmd = n.links[size_t(linkAt)].command;
    } else {
        linkAt = -1;
    }
    // Indices are compared as well as texts, because two links of one node may carry the same
    // command and a node may be renamed in place.
    const bool changed = name != node || cmd != command || nodeAt != nodeIndex || linkAt != linkIndex;
    node = name, command = cmd, nodeIndex = nodeAt, linkIndex = linkAt;
    const std::string before = builtFrom;
    Rebuild(project);
    // Rebuild has already restarted the round if the text differed, so this covers a new choice in
    // an unchanged project.
    if (changed && before == builtFrom) Restart();
}

void TAnimGraphPreview::Restart() {
    roundTime = 0;
    sent = false;
    if (!graph) return;
    // The reset comes before the chosen node is set, as it would otherwise undo the choice. A name
    // the graph does not know leaves the node the reset picked.
    graph->ResetGraph();
    if (!node.empty()) {
        const int i = graph->FindNodeIndex(node.c_str());
        // A logic node is passed through at once: its first link's target plays.
        if (i >= 0) graph->currentNode = i;
    }
    graph->currentTime = 0;
    graph->blendRemaining = 0;
}

void TAnimGraphPreview::Update(float dtMs) {
    if (!on || !graph) return;
    // A frame that stalled (a file dialog, a slow load) moves the preview
    // on by a tenth of a second at most, so it never jumps past the blend
    // an author is watching for.
    const float dt = std::min(dtMs, kMaxStepMs) * 0.001f;
    roundTime += dt;
    graph->Update(dt);
    // While a link is followed, its command goes out once per round at 0.6 s and the round ends at
    // 3.5 s, leaving about 2.9 s to see the blend and the target. With no link chosen neither
    // happens and the graph plays on.
    if (linkIndex >= 0 && !sent && roundTime >= kCommandDelay) {
        sent = true;
        if (!command.empty()) graph->SendCommand(command.c_str());
    }
    if (linkIndex >= 0 && roundTime >= kRound) Restart();
}

std::string TAnimGraphPreview::CurrentNodeName() const {
    if (!graph || !graph->CurrentNode()) return "";
    return graph->CurrentNode()->name;
}

void TAnimGraphPreview::Draw(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    TMesh* m = g_Meshes.Get(mesh.index);
    if (!on || !m || !graph || w == 0 || h == 0) return;
    // Done once per Start, and put off until there are bones and a current node to pose.
    if (!framed && !graph->bones.empty() && graph->CurrentNode()) {
        // A skinned mesh stands where its pose puts it, which its boxes
        // (of the bind pose) need not say: framed by the posed joints.
        graph->ComputePose();
        Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (const TAnimBone& b : graph->bones) {
            // The fourth row of the matrix holds the translation, here the joint's position.
            const Vec3 p{b.localPose.m[3][0], b.localPose.m[3][1], b.localPose.m[3][2]};
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        const float extent = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
        // A single joint has no extent and a broken pose may give one that is not finite; both
        // keep the framing by boxes.
        if (std::isfinite(extent) && extent > 0.001f) {
            centre = (lo + hi) * 0.5f;
            // Half the extent would just touch the outermost joints; 0.6 leaves room for the skin
            // around them.
            radius = extent * 0.6f;
        }
        framed = true;
    }
    const GfxViewport saved = g_Device.GetViewport();
    const Matrix savedView = g_Device.GetView(), savedProjection = g_Device.GetProjection();
    g_Device.SetViewport(x, y, w, h);
    // With the field of view of 0.75 radians, 2.8 radii show about 1.1 radii above and below the
    // centre, so the model fits with a small margin.
    const float distance = radius * 2.8f;
    const Vec3 eye{centre.x, centre.y + radius * 0.15f, centre.z - distance};
    Matrix view;
    if (!LookAtMatrix(view, eye, centre, Vec3{0, 1, 0})) view = Matrix();
    g_Device.SetView(view);
    const Matrix projection = MatrixPerspectiveFovLH(0.75f, float(w) / float(h), distance * 0.05f, distance * 4);
    g_Device.SetProjection(projection);
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    g_Device.SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    const Matrix world;
    m->SetWorldMatrix(world);
    // The graph has to be attached before the draw calls below, and it is taken off again after
    // them so that the cached mesh keeps no pointer to it.
    m->SetAnimGraph(graph.get());
    m->texturesEnabled = true;
    // A writable copy, because the suffix is appended in place.
    char effectName[64];
    CopyText(effectName, kEffect);
    m->AppendAnimSuffix(effectName);
    const TShaderRef effect = g_Shaders.FindEffect(effectName);
    if (effect.index >= 0) {
        const float colour[4] = {1, 1, 1, 1};
        const float at[4] = {eye.x, eye.y, eye.z, 1};
        g_Shaders.SetFloatArray(effect, "Color", colour, 4);
        g_Shaders.SetFloatArray(effect, "view_position", at, 4);
        // Matrices multiply from the left: world first, then view, then projection.
        g_Shaders.SetMatrix(effect, "matWorldViewProj", world * view * projection);
        g_Shaders.SetMatrix(effect, "mRot", Matrix());
        g_Shaders.SetMatrix(effect, "mWorld", world);
        g_Shaders.SetMatrix(effect, "mView", view);
        g_Shaders.SetMatrix(effect, "mInvView", g_Device.GetInvView());
        m->DrawWithEffect(effect, kTechnique);
    } else {
        // Without a matching effect the mesh draws itself by its own means.
        m->Draw();
    }
    m->SetAnimGraph(nullptr);
    g_Shaders.SetShaders(nullptr, nullptr);
    // Depth and alpha test are set to off, not to what they were before; only the viewport, view
    // and projection are truly restored.
    g_Device.SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    g_Device.SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    g_Device.SetViewport(saved.X, saved.Y, saved.Width, saved.Height);
    g_Device.SetView(savedView);
    g_Device.SetProjection(savedProjection);
}
