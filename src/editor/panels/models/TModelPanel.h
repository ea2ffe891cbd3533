// The Model's panel "IDD_EMD": the mesh and the animation graph (chosen
// in file dialogs; a glTF, FBX, OBJ or Collada file is imported into the
// project's Data folder first), the effect's name, the colour sliders and
// swatch, alpha and alpha reference, and the buttons that put the model
// back to its mesh's own size, rotation and position.
// Depends on the model node, the scene editing and the GUI manager.
#pragma once

#include <string>

#include "editor/panels/TNodePanel.h"
#include "editor/panels/models/TColourSliders.h"

class TNode_Model;

class TModelPanel : public TNodePanel {
public:
    static constexpr const char* kDialog = "IDD_EMD";

    const char* TypeName() const override { return "Model"; }
    void ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, bool on) override;
    void RefreshPanel(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;
    void OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX* gfx) override;

    // What the mesh button does with the chosen file (tests call it
    // without the dialog): an EMD is loaded, a model of another tool
    // imported and then loaded; a file that cannot be used is said and the
    // model keeps its mesh. False when the mesh did not change.
    static bool TakeMeshFile(TPanelContext& ctx, TNode_Model& model, const std::string& path);
    // The graph button's work: the file is taken into "Data/Meshes/".
    static bool TakeGraphFile(TPanelContext& ctx, TNode_Model& model, const std::string& path);
    // The mesh's own height as the scale, its box centre as the position,
    // no rotation; the manipulator follows and the model is placed at once.
    static void OriginalSize(TNode_Model& model);
    static void OriginalPosition(TNode_Model& model);
    static void ResetRotation(TNode_Model& model);
    // Whether the file is one the importer reads (by its extension).
    static bool IsImportable(const std::string& path);

private:
    TColourSliders colour{"IDEMD_R", "IDEMD_G", "IDEMD_B", "IDEMD_CLR"};
};
