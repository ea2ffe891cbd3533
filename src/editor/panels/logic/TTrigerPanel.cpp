/*
 * Edits a trigger's delay and its command records. The fields belong to the selected record:
 * FillFields loads them when the selection changes, and RefreshPanel stores their text back each
 * frame. The delay takes a separate path and is read only when the text of its box differs from
 * shownDelay.
 */
#include "editor/panels/logic/TTrigerPanel.h"

#include <string>
#include <vector>

#include "editor/panels/PanelControls.h"
#include "editor/panels/logic/PanelListRows.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "platform/TextUtil.h"
#include "scene/TNode_Triger.h"

namespace {
constexpr const char* kDialog = "IDD_Triger";
constexpr const char* kList = "IDTRG_CList";
// One id for each parameter. If kCommandParamCount grew without an id added here, the last entries
// would be null pointers, which the loops below would hand to the GUI.
constexpr const char* kParamIds[kCommandParamCount] = {"IDTRG_P1", "IDTRG_P2", "IDTRG_P3", "IDTRG_P4", "IDTRG_P5"};
}  // namespace

void TTrigerPanel::RefreshCommandList(TNode_Triger& t) {
    std::vector<std::string> rows;
    for (const CommandRecord& r : t.commands) rows.emplace_back(TargetListText(r.target));
    ShowListRows(kList, rows, t.selectedCommand);
}

void TTrigerPanel::FillFields(TNode_Triger& t) {
    const CommandRecord* r = t.SelectedCommand();
    g_GUI.SetText("IDTRG_Node", r ? r->target : "");
    g_GUI.SetText("IDTRG_Cmd", r ? r->command : "");
    // With no record selected the fields are blanked, so they do not keep the text of an earlier
    // one.
    for (int i = 0; i < kCommandParamCount; ++i) g_GUI.SetText(kParamIds[i], r ? r->params[i] : "");
}

void TTrigerPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    if (!on) return;
    auto& t = static_cast<TNode_Triger&>(node);
    g_GUI.SetStyle("IDTRG_Delay", GUI_EditBox::kUnsignedReal);
    SetNumberText("IDTRG_Delay", t.timeToSend, "%4.3f");
    // Taken from the box after writing, so the first refresh sees no change. A delay of 1.23456 is
    // written as "1.235", yet the node keeps 1.23456 until the text is edited.
    shownDelay = g_GUI.GetText("IDTRG_Delay");
    g_GUI.ResetContent(kList);
    RefreshCommandList(t);
    g_GUI.SetCurSel(kList, t.SelectedCommand() ? t.selectedCommand : -1);
    FillFields(t);
}

void TTrigerPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_Triger&>(node);
    // Any code that changes selectedCommand must call FillFields before this runs again, or the
    // old record's text is stored in the new one.
    if (CommandRecord* r = t.SelectedCommand()) {
        CopyText(r->target, FieldText("IDTRG_Node", sizeof r->target).c_str());
        CopyText(r->command, FieldText("IDTRG_Cmd", sizeof r->command).c_str());
        for (int i = 0; i < kCommandParamCount; ++i)
            CopyText(r->params[i], FieldText(kParamIds[i], sizeof r->params[i]).c_str());
    }
    if (shownDelay != g_GUI.GetText("IDTRG_Delay")) {
        shownDelay = g_GUI.GetText("IDTRG_Delay");
        t.timeToSend = ReadNumberText("IDTRG_Delay", 0, kMaxDelay, 0);
    }
    // Runs after the fields are stored, so an edited target name reaches its row in the same
    // frame.
    RefreshCommandList(t);
}

void TTrigerPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& t = static_cast<TNode_Triger&>(node);
    // The row click is handled before the buttons, so Add and Delete start from the selection it
    // made.
    if (g_GUI.IsCommand(kList, 9)) {
        const int row = g_GUI.GetCurSel(kList);
        t.selectedCommand = row >= 0 && row < static_cast<int>(t.commands.size()) ? row : -1;
        FillFields(t);
    }
    if (PanelClicked("IDTRG_Add")) {
        t.AddCommand();
        RefreshCommandList(t);
        g_GUI.SetCurSel(kList, t.selectedCommand);
        FillFields(t);
    }
    if (PanelClicked("IDTRG_Del")) {
        t.DeleteSelectedCommand();
        RefreshCommandList(t);
        g_GUI.SetCurSel(kList, -1);
        FillFields(t);
    }
}
