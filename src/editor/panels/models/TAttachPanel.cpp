/*
 * Keeps two lists in step with one Attach modifier: the models it may follow and the locators of
 * the followed model's mesh. Showing the panel looks up the target if needed and then fills both
 * lists; choosing another target refills the locators, since they belong to its mesh. Both lists
 * open with a fixed row, so entry i sits in row i + 1 and the event code takes the 1 off again.
 */
#include "editor/panels/models/TAttachPanel.h"

#include <cstring>

#include "editor/TSceneEditing.h"
#include "editor/panels/PanelControls.h"
#include "engine/TInputDevices.h"
#include "engine/mesh/TMesh.h"
#include "gui/GUI_Manager.h"
#include "nodes/TNode_Model.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "scene/NodeTypeIndex.h"

namespace {
constexpr const char* kTargets = "IDGFAttName";
constexpr const char* kLocators = "IDGFAttLoc";
constexpr const char* kSize = "IDGFAttAttachSize";
constexpr const char* kReset = "IDGFAttResetOffset";

bool Selected(const char* id) { return g_GUI.IsCommand(id, 9) || g_GUI.IsCommand(id, 10); }

// The cast is valid only because targetIsModel is tested first. Null means no model is followed or
// its mesh is missing; FillLocators then leaves just the first row.
TMesh* TargetMesh(const TNode_GFX_Attach& a) {
    return a.target && a.targetIsModel ? static_cast<TNode_Model*>(a.target)->Mesh() : nullptr;
}
}  // namespace

std::vector<std::string> TAttachPanel::TargetNames(const TNode& owner) {
    std::vector<std::string> names;
    const std::vector<TNode*>* models = FindTypeIndex("Model");
    if (!models) return names;
    // strlen leaves out the closing zero, so the strict comparison keeps one byte of AttachName
    // free for it.
    for (TNode* n : *models)
        if (n != &owner && std::strlen(n->GetName()) < sizeof TNode_GFX_Attach::AttachName) names.push_back(n->GetName());
    return names;
}

void TAttachPanel::FillTargets(TNode_GFX_Attach& a) {
    targets = a.owner ? TargetNames(*a.owner) : std::vector<std::string>();
    g_GUI.ResetContent(kTargets);
    g_GUI.AddString(kTargets, kNoTarget);
    int row = 0;
    for (size_t i = 0; i < targets.size(); ++i) {
        g_GUI.AddString(kTargets, targets[i].c_str());
        // A saved name that is not in the list leaves row at 0, the "(none)" row. With targets A
        // and B and AttachName "B", i is 1 and row becomes 2.
        if (a.AttachName[0] && targets[i] == a.AttachName) row = int(i) + 1;
    }
    g_GUI.SetCurSel(kTargets, row);
}

void TAttachPanel::FillLocators(TNode_GFX_Attach& a) {
    g_GUI.ResetContent(kLocators);
    g_GUI.AddString(kLocators, kOwnFrame);
    int row = 0;
    if (TMesh* mesh = TargetMesh(a)) {
        const auto& locators = mesh->Data().attachments;
        for (size_t i = 0; i < locators.size(); ++i) {
            g_GUI.AddString(kLocators, locators[i].name);
            // A LocatorIndex of -1 matches no entry and so selects the first row, the target's own
            // frame.
            if (a.LocatorIndex == int(i)) row = int(i) + 1;
        }
    }
    g_GUI.SetCurSel(kLocators, row);
}

void TAttachPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX* gfx, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    if (!on || !gfx) return;
    auto& a = static_cast<TNode_GFX_Attach&>(*gfx);
    // The target is looked up now, not at the next update, for its locators.
    if (!a.target) a.ResolveTarget();
    FillTargets(a);
    FillLocators(a);
}

void TAttachPanel::RefreshPanel(TPanelContext&, TNode&, TNode_GFX* gfx) {
    if (!gfx) return;
    g_GUI.SetCheck(kSize, static_cast<TNode_GFX_Attach*>(gfx)->AttachSize);
}

void TAttachPanel::OnPanelEvent(TPanelContext& ctx, TNode&, TNode_GFX* gfx) {
    if (!gfx) return;
    auto& a = static_cast<TNode_GFX_Attach&>(*gfx);
    if (Selected(kTargets)) {
        const int row = g_GUI.GetCurSel(kTargets);
        // Row 0, or a row outside the list, gives an empty name, which clears the target.
        const std::string name = row >= 1 && row <= int(targets.size()) ? targets[size_t(row - 1)] : std::string();
        a.SetTarget(name.c_str());
        // The names were gathered when the panel was shown, so a listed model may have been
        // deleted or renamed since.
        if (!name.empty() && !a.target) ctx.editing.Say("Attach: there is no model " + name + " any more.");
        FillLocators(a);
        if (a.manipulator) a.SyncManipulator();
    } else if (Selected(kLocators)) {
        // The first row becomes -1 and row 3 becomes locator 2, the reverse of the shift in
        // FillLocators.
        a.SetLocator(g_GUI.GetCurSel(kLocators) - 1);
        if (a.manipulator) a.SyncManipulator();
    } else if (PanelClicked(kReset)) {
        a.ResetOffset();
    } else if (PanelClicked(kSize)) {
        a.AttachSize = !a.AttachSize;
    }
}

void TAttachPanel::EditorUpdate(TPanelContext&, TNode&, TNode_GFX* gfx) {
    if (gfx && g_Input.WasKeyPressed(DIK_H)) static_cast<TNode_GFX_Attach*>(gfx)->ResetOffset();
}
