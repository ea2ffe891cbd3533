#include "editor/panels/particles/TSpriteEmitterPanel.h"

#include "editor/ValueRollouts.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/particles/PanelTextureFile.h"
#include "gui/GUI_Manager.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "scene/TScene.h"
#include "scene/TValueContainer.h"

namespace {
TNode_ParticaleEmmiter* Sprites(TNode& node) { return dynamic_cast<TNode_ParticaleEmmiter*>(&node); }

bool SameSpawn(const TParticleSpawn& a, const TParticleSpawn& b) {
    for (const TSpawnField& f : TParticleSimulation::Fields())
        if (TParticleSimulation::Get(a, f) != TParticleSimulation::Get(b, f)) return false;
    return true;
}
}  // namespace

TSpriteEmitterPanel::TSpriteEmitterPanel(const char* typeName, const char* prefix)
    : type(typeName),
      dialog(std::string("IDD_") + typeName),
      load(std::string(prefix) + "_Load"),
      tex(std::string(prefix) + "_Tex"),
      alpha(std::string(prefix) + "_Alpha") {}

void TSpriteEmitterPanel::ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(dialog.c_str(), on);
    TNode_ParticaleEmmiter* e = Sprites(node);
    if (!on || !e) return;
    // The box's three sides are scaled one by one.
    if (e->IsBox()) ctx.scene.manipulator.scaleMode = 2;
    RefreshPanel(ctx, node, nullptr);
}

void TSpriteEmitterPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_ParticaleEmmiter* e = Sprites(node);
    if (!e) return;
    g_GUI.SetText(load.c_str(), e->TexName);
    g_GUI.SetPicture(tex.c_str(), e->texture);
    g_GUI.SetCheck(alpha.c_str(), e->UseAlpha);
    // A value typed into a rollout is held to the range the scene file's
    // reader holds it to (one log line), and the box shows what was kept.
    const TParticleSpawn before = e->sim.spawn;
    e->SanitizeValues();
    if (!SameSpawn(before, e->sim.spawn))
        if (TNode_Desc* d = e->GetDesc())
            if (TValueContainer* values = d->GetValueContainer()) RefreshRollouts(*values);
}

void TSpriteEmitterPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    TNode_ParticaleEmmiter* e = Sprites(node);
    if (!e) return;
    if (PanelClicked(load.c_str())) {
        TPanelTextureName chosen;
        // A refusal is said on the status line and in the log; the node keeps its texture.
        if (ChooseTextureIn(TNode_ParticaleEmmiter::kTextureFolder, sizeof e->TexName, chosen))
            e->LoadTexture(chosen.name.c_str());
        RefreshPanel(ctx, node, nullptr);
    } else if (PanelClicked(alpha.c_str())) {
        e->UseAlpha = !e->UseAlpha;
        g_GUI.SetCheck(alpha.c_str(), e->UseAlpha);
    }
}
