#include "editor/panels/water/TOceanPanel.h"

#include <string>

#include "editor/ValueRollouts.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/particles/PanelTextureFile.h"
#include "editor/panels/water/CubeMapChoice.h"
#include "gui/GUI_Manager.h"
#include "nodes/water/TNode_Ocean.h"
#include "scene/TValueContainer.h"

namespace {
TNode_Ocean* Ocean(TNode& node) { return dynamic_cast<TNode_Ocean*>(&node); }

// The foam as the scene file keeps it: the name alone, read from the
// textures folder, except the default list in its own folder.
void ChooseFoam(TNode_Ocean& o) {
    const TPanelFileChoice choice = TextureFileChoice(TNode_Ocean::kTextureFolder);
    std::string path;
    if (!ChoosePanelFile(choice, path)) return;
    const std::string relative = ProjectRelative(path);
    if (relative == std::string(TNode_Ocean::kDefaultFoamFolder) + TNode_Ocean::kDefaultFoam) {
        o.LoadFoamTexture(TNode_Ocean::kDefaultFoam, TNode_Ocean::kDefaultFoamFolder);
        return;
    }
    TPanelTextureName chosen;
    if (TextureNameFor(path, TNode_Ocean::kTextureFolder, sizeof o.wtsplashTexName, chosen))
        o.LoadFoamTexture(chosen.name.c_str(), TNode_Ocean::kTextureFolder);
}
}  // namespace

TOceanPanel::TOceanPanel()
    : colour1("IDOC_R1", "IDOC_G1", "IDOC_B1", "IDOC_CLR1"), colour2("IDOC_R2", "IDOC_G2", "IDOC_B2", "IDOC_CLR2") {}

void TOceanPanel::ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_Ocean", on);
    if (!on) {
        colour1.Forget(&node);
        colour2.Forget(&node);
        return;
    }
    RefreshPanel(ctx, node, nullptr);
}

void TOceanPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_Ocean* o = Ocean(node);
    if (!o) return;
    g_GUI.SetText("IDOC_Load", o->cubeTexName);
    g_GUI.SetText("IDOCPena_Load", o->wtsplashTexName);
    colour1.Refresh(&node, o->R1, o->G1, o->B1);
    colour2.Refresh(&node, o->R2, o->G2, o->B2);
    // A wave value typed into a rollout is held as the scene file's reader
    // holds it (one log line), and its box shows what was kept.
    if (o->SanitizeValues())
        if (TValueContainer* values = TNode_Ocean_Desc::Instance().GetValueContainer()) RefreshRollouts(*values);
}

void TOceanPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    TNode_Ocean* o = Ocean(node);
    if (!o) return;
    if (PanelClicked("IDOC_Load")) {
        std::string name;
        if (ChooseCubeMap(sizeof o->cubeTexName, name)) o->LoadCubeTexture(name.c_str());
    } else if (PanelClicked("IDOCPena_Load")) {
        ChooseFoam(*o);
    } else if (!colour1.Event(&node, o->R1, o->G1, o->B1)) {
        colour2.Event(&node, o->R2, o->G2, o->B2);
        return;
    }
    RefreshPanel(ctx, node, nullptr);
}
