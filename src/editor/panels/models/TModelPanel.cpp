/*
 * Turns the panel's controls into changes of one model node and says refusals through the scene
 * editing. A chosen mesh file goes to TakeMeshFile, which imports it or splits its path; both
 * routes end in LoadOrKeep, which goes back to the former mesh when the new one does not load.
 * Refresh copies node values to the controls and events copy them back, with the colour left to
 * the TColourSliders member. The size, position and rotation buttons write the transform and then
 * place the model at once.
 */
#include "editor/panels/models/TModelPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "contentio/ModelImporter.h"
#include "editor/TSceneEditing.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/PanelFiles.h"
#include "engine/mesh/TMesh.h"
#include "gui/GUI_Manager.h"
#include "nodes/TNode_Model.h"
#include "platform/TextUtil.h"

namespace {
constexpr int kRange = 100;
// Rounded: a value set from a position (x 0.01 in float) gives that
// position back, where truncating would put the thumb a step lower.
int SliderOf(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * kRange)); }
// Processor seconds an import may take inside the editor.
constexpr int kImportSeconds = 120;
// Lower case with the dot, because IsImportable compares them with what LowerExtension returns.
const char* const kImportable[] = {".gltf", ".glb", ".fbx", ".obj", ".dae"};

std::string Who(const TNode_Model& m) { return std::string("Model ") + m.GetName(); }

// Only the thumb is clamped: a value of 1.5 puts it at 100 while the text still reads "1.50".
void ShowValue(const char* id, float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(v));
    SetSlider(id, kRange, SliderOf(v), text);
}

// Placed now, not a frame later, so what the panel shows is where it stands.
void PlaceNow(TNode_Model& m) {
    m.dirty = 2;
    m.SyncManipulator();
    m.Update(0);
}

bool LoadOrKeep(TPanelContext& ctx, TNode_Model& model, const std::string& folder, const std::string& name) {
    // A copy, taken before LoadMesh changes model.mesh; the message and the way back below both
    // need the former name and folder.
    const TMeshRef old = model.mesh;
    model.LoadMesh(name.c_str(), folder.c_str());
    // Success is judged by the mesh being there after the load. The graph comes after the mesh it
    // animates, and placing comes last.
    if (model.Mesh()) {
        model.LoadAnimGraph();
        PlaceNow(model);
        return true;
    }
    // The mesh cache has logged the file already.
    ctx.editing.Say(Who(model) + ": the mesh " + folder + name + " does not load; the model keeps " + old.name + ".", false);
    model.LoadMesh(old.name, old.folder);
    return false;
}

bool ImportAndLoad(TPanelContext& ctx, TNode_Model& model, const std::string& path) {
    TImportOptions options;
    options.seconds = kImportSeconds;
    TImportedModel imported;
    std::string error;
    const std::string shown = std::filesystem::path(path).filename().string();
    // The import is written to disk only if reading it succeeded, and whichever step fails leaves
    // its reason in error.
    if (!ImportModel(path, options, imported, error) || !WriteImportedModel(imported, "Data", error)) {
        ctx.editing.Say(Who(model) + ": " + shown + " was not imported: " + error + "; the model keeps " +
                        model.mesh.name + ".");
        return false;
    }
    const std::string name = imported.name + ".emd";
    // The 1 is for the closing zero. This is tested before the model is touched, so a name that is
    // too long leaves its mesh and graph as they were.
    if (name.size() + 1 > sizeof model.mesh.name) {
        ctx.editing.Say(Who(model) + ": the imported mesh's name " + name + " is too long for a model.");
        return false;
    }
    // The imported model brings its own graph (or none): the old one is
    // not put on the new mesh, unless the mesh does not load.
    char oldGraph[sizeof model.AnimGraphName];
    CopyText(oldGraph, model.AnimGraphName);
    // The graph name must be settled before LoadOrKeep, which loads the graph by it. An import
    // named "fox" with clips gives "fox.emd" and "fox.eap"; without clips the name stays empty.
    model.AnimGraphName[0] = '\0';
    if (!imported.clips.empty()) CopyText(model.AnimGraphName, (imported.name + ".eap").c_str());
    if (!LoadOrKeep(ctx, model, TNode_Model::kMeshFolder, name)) {
        // LoadOrKeep has brought the old mesh back by now, so the old graph can be named and
        // loaded on it again.
        CopyText(model.AnimGraphName, oldGraph);
        model.LoadAnimGraph();
        return false;
    }
    std::string text = "Imported " + shown + " as " + TNode_Model::kMeshFolder + name;
    if (!imported.warnings.empty()) {
        text += " (" + std::to_string(imported.warnings.size()) + " warning" +
                (imported.warnings.size() > 1 ? "s" : "") + ":";
        for (const std::string& w : imported.warnings) text += " " + w + ";";
        // The last warning's ';' turns into the closing bracket: one warning "no normals" reads "
        // (1 warning: no normals)".
        text.back() = ')';
    }
    ctx.editing.Say(text + ".");
    return true;
}
}  // namespace

bool TModelPanel::IsImportable(const std::string& path) {
    const std::string ext = LowerExtension(path);
    return std::find(std::begin(kImportable), std::end(kImportable), ext) != std::end(kImportable);
}

bool TModelPanel::TakeMeshFile(TPanelContext& ctx, TNode_Model& model, const std::string& path) {
    std::error_code ec;
    // With the error code this test does not throw for a path that cannot be read; it gives false,
    // and the file counts as missing.
    if (!std::filesystem::is_regular_file(path, ec)) {
        ctx.editing.Say(Who(model) + ": there is no mesh file " + path + "; the model keeps " + model.mesh.name + ".");
        return false;
    }
    // Importable files branch off before the path is split, since the mesh that gets loaded is the
    // one written under Data, not the chosen file.
    if (IsImportable(path)) return ImportAndLoad(ctx, model, path);
    std::string folder, name, why;
    // One limit, the size of the mesh name field, is applied to both the folder and the name.
    if (!SplitProjectPath(path, sizeof model.mesh.name, folder, name, why)) {
        ctx.editing.Say(Who(model) + ": " + why + "; the model keeps " + model.mesh.name + ".");
        return false;
    }
    return LoadOrKeep(ctx, model, folder, name);
}

bool TModelPanel::TakeGraphFile(TPanelContext& ctx, TNode_Model& model, const std::string& path) {
    std::string name, why;
    // Tested before the file is taken into the project, so a model without a mesh causes no copy.
    if (!model.Mesh()) {
        ctx.editing.Say(Who(model) + ": a graph needs the model's mesh, which is missing.");
        return false;
    }
    if (!TakeIntoProjectFolder(path, TNode_Model::kMeshFolder, sizeof model.AnimGraphName, "graph", name, why)) {
        ctx.editing.Say(Who(model) + ": " + why + "; the graph stays.");
        return false;
    }
    // Only the name is stored, as the file now lies in the mesh folder.
    CopyText(model.AnimGraphName, name.c_str());
    model.LoadAnimGraph();
    return true;
}

void TModelPanel::OriginalSize(TNode_Model& model) {
    TMesh* m = model.Mesh();
    if (!m) return;
    // The height alone sets all three axes, so the proportions stay even. A box from y -0.5 to 1.5
    // gives a scale of 2.
    const float h = m->Data().boxMax.y - m->Data().boxMin.y;
    // Written as a negation so that a NaN height is turned away along with zero and negative ones;
    // a flat mesh keeps its present scale.
    if (!(h > 0)) return;
    model.scale = {h, h, h};
    PlaceNow(model);
}

void TModelPanel::OriginalPosition(TNode_Model& model) {
    TMesh* m = model.Mesh();
    if (!m) return;
    const Vec3 lo = m->Data().boxMin, hi = m->Data().boxMax;
    // The middle of the box on each axis: x from -1 to 3 gives 1.
    model.position = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
    PlaceNow(model);
}

void TModelPanel::ResetRotation(TNode_Model& model) {
    model.rotation = Matrix();
    PlaceNow(model);
}

void TModelPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    if (!on) {
        // Without this an open picker would go on feeding its colour to whichever model the panel
        // shows next.
        colour.Detach();
        return;
    }
    // Set here and not in RefreshPanel, which would overwrite the text while the user is typing
    // it.
    g_GUI.SetText("ID_EMD_Th", static_cast<TNode_Model&>(node).Techique);
}

void TModelPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& m = static_cast<TNode_Model&>(node);
    g_GUI.SetText("ID_EMD_EMD", m.mesh.name);
    g_GUI.SetText("ID_EMD_ESA", m.AnimGraphName[0] ? m.AnimGraphName : "(no graph)");
    // This may also change the node: a running picker's colour is written into R, G and B before
    // the sliders show it.
    colour.Refresh(m.R, m.G, m.B);
    ShowValue("IDEMD_Alpha", m.Alpha);
    ShowValue("IDEMD_AlphaRef", m.AlphaRef);
}

void TModelPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    auto& m = static_cast<TNode_Model&>(node);
    colour.Events(m.R, m.G, m.B);
    // The three alphas are set together so that they agree on the new value; position 50 gives 0.5
    // in each.
    if (g_GUI.IsCommand("IDEMD_Alpha", 8)) m.Alpha = m.targetAlpha = m.savedAlpha = SliderPos("IDEMD_Alpha", kRange) * 0.01f;
    if (g_GUI.IsCommand("IDEMD_AlphaRef", 8)) m.AlphaRef = SliderPos("IDEMD_AlphaRef", kRange) * 0.01f;
    // Read on every call without waiting for a command, so the field must already hold this node's
    // text, which ShowPanel puts there.
    CopyText(m.Techique, FieldText("ID_EMD_Th", sizeof m.Techique).c_str());

    std::string path;
    if (PanelClicked("ID_EMD_EMDLoad")) {
        TPanelFileChoice c;
        c.title = "Select Model";
        c.filterLabel = "Velmor Model (*.emd), glTF, FBX, OBJ, Collada";
        c.pattern = "*.emd;*.EMD;*.gltf;*.glb;*.fbx;*.FBX;*.obj;*.dae";
        c.folderUnderProject = "Data/Meshes/";
        c.defaultExtension = ".emd";
        // A cancelled dialog changes nothing. The result of TakeMeshFile can be ignored because it
        // has already said why a file was refused.
        if (ChoosePanelFile(c, path)) TakeMeshFile(ctx, m, path);
    } else if (PanelClicked("ID_EMD_ESALoad")) {
        TPanelFileChoice c;
        c.title = "Select Model";
        c.filterLabel = "Velmor Model (*.eap)";
        c.pattern = "*.eap";
        c.folderUnderProject = "Data/Meshes/";
        c.defaultExtension = ".eap";
        if (ChoosePanelFile(c, path)) TakeGraphFile(ctx, m, path);
    } else if (PanelClicked("ID_EMD_ReloadTex")) {
        if (TMesh* mesh = m.Mesh()) {
            // The old textures are released first, so that the load after it fetches them anew.
            mesh->ReleaseTextures();
            mesh->LoadTextures();
        }
    } else if (PanelClicked("ID_EMD_OrgSize")) {
        OriginalSize(m);
    } else if (PanelClicked("ID_EMD_ResetRot")) {
        ResetRotation(m);
    } else if (PanelClicked("ID_EMD_OrgPos")) {
        OriginalPosition(m);
    }
}
