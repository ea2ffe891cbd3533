/*
 * Edits a trigger's list of target names through a list box and one name field. ShowPanel and
 * OnPanelEvent fill the field from the selected target, and RefreshPanel copies the field's text
 * back into that target each frame, so the selection and the field must change together.
 */
#include "editor/panels/logic/TDualTrigerPanel.h"

#include <string>
#include <vector>

#include "editor/panels/PanelControls.h"
#include "editor/panels/logic/PanelListRows.h"
#include "gui/GUI_Manager.h"
#include "platform/TextUtil.h"
#include "scene/TNode_DualTriger.h"

namespace {
constexpr const char* kDialog = "IDD_DualTriger";
constexpr const char* kList = "IDDTRG_CList";
constexpr const char* kName = "IDDTRG_Node";
constexpr const char* kSendBoth = "IDDTRG_SendBoth";
}  // namespace

void TDualTrigerPanel::RefreshTargetList(TNode_DualTriger& t) {
    std::vector<std::string> rows;
    for (const auto& target : t.targets) rows.emplace_back(TargetListText(target.data()));
    ShowListRows(kList, rows, t.selectedTarget);
}

void TDualTrigerPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    if (!on) return;
    auto& t = static_cast<TNode_DualTriger&>(node);
    g_GUI.SetStyle(kSendBoth, 2);
    g_GUI.SetCheck(kSendBoth, t.sendBoth);
    // An emptied list differs from any rows the node has, so they are added anew even if the last
    // node shown had the same names.
    g_GUI.ResetContent(kList);
    RefreshTargetList(t);
    g_GUI.SetCurSel(kList, t.SelectedTarget() ? t.selectedTarget : -1);
    const char* name = t.SelectedTarget();
    g_GUI.SetText(kName, name ? name : "");
}

void TDualTrigerPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_DualTriger&>(node);
    // The field overwrites the name here. If selectedTarget moved without the field being
    // refilled, the newly selected target would take the previous one's name.
    if (char* name = t.SelectedTarget()) CopyText(name, kTargetNameSize, FieldText(kName, kTargetNameSize).c_str());
    g_GUI.SetCheck(kSendBoth, t.sendBoth);
    // Comes after the copy, so a name being typed shows in its row in the same frame.
    RefreshTargetList(t);
}

void TDualTrigerPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_DualTriger&>(node);
    bool refill = false;
    if (g_GUI.IsCommand(kList, 9)) {
        const int row = g_GUI.GetCurSel(kList);
        t.selectedTarget = row >= 0 && row < static_cast<int>(t.targets.size()) ? row : -1;
        refill = true;
    }
    if (PanelClicked(kSendBoth)) t.sendBoth = !t.sendBoth;
    if (PanelClicked("IDDTRG_Add")) {
        t.AddTarget();
        refill = true;
    }
    if (PanelClicked("IDdTRG_Del")) {
        t.DeleteSelectedTarget();
        refill = true;
    }
    if (!refill) return;
    RefreshTargetList(t);
    // Needed besides the refresh: clicking another row changes no text, so ShowListRows returns
    // without setting the selection.
    g_GUI.SetCurSel(kList, t.selectedTarget);
    const char* name = t.SelectedTarget();
    g_GUI.SetText(kName, name ? name : "");
}
