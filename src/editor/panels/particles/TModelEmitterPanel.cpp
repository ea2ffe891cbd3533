/*
 * Edits the spawn settings of a model particle emitter and the name of the model its particles
 * copy. One table, kSliders, describes the sliders, and both refresh and events walk it, joining
 * the panel's prefix to the entry's suffix to get the control's id. A moved slider is written to
 * the emitter and the panel refreshed from it at once, so the controls show the stored value. The
 * model list is compared with the scene's models at each refresh and rebuilt only when the names
 * differ.
 */
#include "editor/panels/particles/TModelEmitterPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TScene.h"

namespace {
// Null for a node of another type; the panel's entry points then leave without touching the
// emitter.
TNode_ParticaleModelEmmiter* Models(TNode& node) { return dynamic_cast<TNode_ParticaleModelEmmiter*>(&node); }

// Positions from values, truncated toward zero as the slider shows them;
// the float error of the value's own step (0.75 is 0.7499999) is not
// enough to drop the thumb one stop below where it was put.
int Trunc(float v) { return v >= 0 ? int(v + 1e-3f) : 0; }

// Three significant digits: 0.75 reads "0.75" and 12.345 reads "12.3".
void Real(char* out, size_t size, float v) { std::snprintf(out, size, "%.3g", double(v)); }

// In each entry set turns a position into a value and pos turns it back, so a change to one
// formula needs the matching change in the other. For TMSP_SL position 13 gives 13 x 0.05 + 0.1 =
// 0.75, and (0.75 - 0.1) x 20 leads back to 13. The cone and lifetime pairs hold each other in
// order: with a maximum cone of 90, moving the minimum to 120 stores 90.
const std::vector<TModelEmitterPanel::Slider> kSliders = {
    {"TMSP_SL", 100, [](TParticleSpawn& s, int p) { s.TimeToSpawn = float(p) * 0.05f + 0.1f; },
     [](const TParticleSpawn& s) { return Trunc((s.TimeToSpawn - 0.1f) * 20); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.TimeToSpawn); }},
    {"SPNM_SL", 40, [](TParticleSpawn& s, int p) { s.NumPerSpawn = p + 1; },
     [](const TParticleSpawn& s) { return std::max(0, s.NumPerSpawn - 1); },
     [](const TParticleSpawn& s, char* o, size_t n) { std::snprintf(o, n, "%i", int(s.NumPerSpawn)); }},
    {"MINCONE_SL", 180, [](TParticleSpawn& s, int p) { s.SpawnMinConus = std::min(float(p), s.SpawnMaxConus); },
     [](const TParticleSpawn& s) { return Trunc(s.SpawnMinConus); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.SpawnMinConus); }},
    {"MAXCONE_SL", 180, [](TParticleSpawn& s, int p) { s.SpawnMaxConus = std::max(float(p), s.SpawnMinConus); },
     [](const TParticleSpawn& s) { return Trunc(s.SpawnMaxConus); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.SpawnMaxConus); }},
    {"ISZ_SL", 40, [](TParticleSpawn& s, int p) { s.InitSize = float(p) * 0.25f + 0.1f; },
     [](const TParticleSpawn& s) { return Trunc((s.InitSize - 0.1f) * 4); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.InitSize); }},
    {"FSZ_SL", 40, [](TParticleSpawn& s, int p) { s.FinalSize = float(p) * 0.25f + 0.1f; },
     [](const TParticleSpawn& s) { return Trunc((s.FinalSize - 0.1f) * 4); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.FinalSize); }},
    {"MnSP_SL", 100, [](TParticleSpawn& s, int p) { s.MinSpeed = float(p) * 0.15f + 0.1f; },
     [](const TParticleSpawn& s) { return Trunc((s.MinSpeed - 0.1f) * 6.6666665f); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.MinSpeed); }},
    {"MxSP_SL", 100, [](TParticleSpawn& s, int p) { s.MaxSpeed = float(p) * 0.15f + 0.1f; },
     [](const TParticleSpawn& s) { return Trunc((s.MaxSpeed - 0.1f) * 6.6666665f); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.MaxSpeed); }},
    {"MnLf_SL", 100,
     [](TParticleSpawn& s, int p) { s.MinTimeLife = std::min(float(p) * 0.1f + 0.1f, s.MaxTimeLife); },
     [](const TParticleSpawn& s) { return Trunc((s.MinTimeLife - 0.1f) * 10); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.MinTimeLife); }},
    {"MxLf_SL", 100,
     [](TParticleSpawn& s, int p) { s.MaxTimeLife = std::max(float(p) * 0.1f + 0.1f, s.MinTimeLife); },
     [](const TParticleSpawn& s) { return Trunc((s.MaxTimeLife - 0.1f) * 10); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.MaxTimeLife); }},
    {"GRAV_SL", 50, [](TParticleSpawn& s, int p) { s.Gravity = float(p) * 0.2f; },
     [](const TParticleSpawn& s) { return Trunc(s.Gravity * 5); },
     [](const TParticleSpawn& s, char* o, size_t n) { Real(o, n, s.Gravity); }},
};

// Names come in the order of the type index, repeats included; with no index for the type the list
// is empty.
std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    if (std::vector<TNode*>* models = FindTypeIndex("Model"))
        for (TNode* m : *models) names.emplace_back(m->GetName());
    return names;
}
}  // namespace

const std::vector<TModelEmitterPanel::Slider>& TModelEmitterPanel::Sliders() { return kSliders; }

// The ids are built once from the two strings: the prefix "IDPRMD" gives the list "IDPRMD_MDName".
TModelEmitterPanel::TModelEmitterPanel(const char* typeName, const char* prefix)
    : type(typeName), prefix(prefix), dialog(std::string("IDD_") + typeName), list(std::string(prefix) + "_MDName") {}

void TModelEmitterPanel::ShowPanel(TPanelContext& ctx, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(dialog.c_str(), on);
    TNode_ParticaleModelEmmiter* e = Models(node);
    if (!on || !e) return;
    if (e->IsBox()) ctx.scene.manipulator.scaleMode = 2;
    // The rows of the emitter shown before go; the list is made afresh.
    listed.clear();
    g_GUI.ResetContent(list.c_str());
    // Forgetting the last reported name lets a missing model be logged again each time the panel
    // is shown.
    missingFor.clear();
    // The cleared listed makes this refresh fill the list again, unless the scene has no models
    // and the list rightly stays empty.
    RefreshPanel(ctx, node, nullptr);
}

void TModelEmitterPanel::FillModels(TNode& node) {
    // Not tested for null: RefreshPanel, which calls this, has already made sure of the node's
    // type.
    TNode_ParticaleModelEmmiter* e = Models(node);
    std::vector<std::string> names = ModelNames();
    // Resetting only on a difference keeps an unchanged list from being rebuilt at every refresh.
    if (names != listed) {
        // Models come, go and are renamed while the emitter is selected.
        listed = std::move(names);
        g_GUI.ResetContent(list.c_str());
        for (const std::string& n : listed) g_GUI.AddString(list.c_str(), n.c_str());
    }
    const auto at = std::find(listed.begin(), listed.end(), std::string(e->ModelName));
    // -1 selects no row, both for an emitter without a model name and for a name not in the list.
    // Of several models with the same name the first is shown.
    const int row = e->ModelName[0] && at != listed.end() ? int(at - listed.begin()) : -1;
    // The model the particles copy went away (deleted or renamed): said
    // once; the emitter goes on with its stand-in spheres.
    const bool missing = e->ModelName[0] && row < 0;
    // missingFor holds the name last logged, so repeated refreshes stay quiet while a change to
    // another missing name is logged.
    if (missing && missingFor != e->ModelName) {
        g_Log.WriteLine("%s \"%s\": no Model node is named \"%s\"; its particles show as spheres", type.c_str(),
                        e->GetName(), e->ModelName);
        missingFor = e->ModelName;
    } else if (!missing) {
        // Once the name is found again or emptied the memory goes, so a later loss is reported
        // anew.
        missingFor.clear();
    }
    // The row is set only when it differs, which leaves a list that already shows the right one
    // alone.
    if (g_GUI.GetCurSel(list.c_str()) != row) g_GUI.SetCurSel(list.c_str(), row);
}

void TModelEmitterPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_ParticaleModelEmmiter* e = Models(node);
    if (!e) return;
    for (const Slider& s : kSliders) {
        const std::string id = prefix + "_" + s.suffix;
        char text[32];
        s.text(e->sim.spawn, text, sizeof text);
        // Thumb and text both come from the stored value, so a limited cone or lifetime shows what
        // was kept and not where it was dragged.
        SetSlider(id.c_str(), s.range, s.pos(e->sim.spawn), text);
    }
    FillModels(node);
}

void TModelEmitterPanel::OnPanelEvent(TPanelContext& ctx, TNode& node, TNode_GFX*) {
    TNode_ParticaleModelEmmiter* e = Models(node);
    if (!e) return;
    for (const Slider& s : kSliders) {
        const std::string id = prefix + "_" + s.suffix;
        if (g_GUI.IsCommand(id.c_str(), 8)) {
            s.set(e->sim.spawn, SliderPos(id.c_str(), s.range));
            // The refresh moves the thumb back at once if set limited the value. The return means
            // one call handles at most one slider.
            RefreshPanel(ctx, node, nullptr);
            return;
        }
    }
    if (g_GUI.IsCommand(list.c_str(), 9) || g_GUI.IsCommand(list.c_str(), 10)) {
        const int row = g_GUI.GetCurSel(list.c_str());
        // No selection empties the name. The row's text is stored rather than its number, because
        // rows shift as models come and go.
        CopyText(e->ModelName, row >= 0 ? g_GUI.GetString(list.c_str(), row) : "");
    }
}
