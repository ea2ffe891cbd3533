/*
 * Edits one Track modifier through a dialog: the name of the track to follow, the trigger text,
 * the rotation and a test run. ShowPanel fills the controls, RefreshPanel keeps the slider and the
 * test button in step with the modifier, and OnPanelEvent writes the user's changes back. A list
 * row is only a position in the "Track" type index, which is fetched anew on each use, so filling
 * and choosing must see the same order.
 */
#include "editor/panels/tracks/TGFXTrackPanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "log/TLogFile.h"
#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "nodes/tracks/TNode_GFX_Track.h"
#include "platform/TextUtil.h"
#include "scene/NodeTypeIndex.h"
#include "scene/TNode.h"

namespace {
constexpr const char* kDialog = "IDD_GFXTrack";
constexpr const char* kList = "IDGFTRName";
constexpr const char* kTriger = "IDGFTRTrg";
constexpr const char* kRotate = "IDGFTRRot";
constexpr const char* kTest = "IDGFTR_Tst";
constexpr int kToggleStyle = 2;

std::vector<TNode*> Tracks() {
    std::vector<TNode*>* tracks = FindTypeIndex("Track");
    return tracks ? *tracks : std::vector<TNode*>{};
}
}  // namespace

void TGFXTrackPanel::FillTrackList(const char* selectedName) {
    g_GUI.ResetContent(kList);
    int selected = -1, row = 0;
    for (TNode* t : Tracks()) {
        g_GUI.AddString(kList, t->GetName());
        // The first of several tracks with the same name is taken; without a match the selection
        // passed on is -1.
        if (selected < 0 && std::strcmp(t->GetName(), selectedName) == 0) selected = row;
        ++row;
    }
    g_GUI.SetCurSel(kList, selected);
}

void TGFXTrackPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX* gfx, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    auto* g = static_cast<TNode_GFX_Track*>(gfx);
    if (!g) return;
    if (!on) {
        // The owner goes back to its place before anything else sees it.
        g->StopTestRun();
        return;
    }
    FillTrackList(g->TrackName);
    g_GUI.SetText(kTriger, g->TrigerName);
    // Read back instead of copied, so a change the box itself makes to the text is not mistaken
    // for typing.
    shownTriger = g_GUI.GetText(kTriger);
    g_GUI.SetStyle(kTest, kToggleStyle);
    ShowRotate(*g);
    g_GUI.SetCheck(kTest, g->testRun);
}

void TGFXTrackPanel::ShowRotate(TNode_GFX_Track& g) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", double(g.Rotate));
    // A Rotate of 90 puts the thumb at 90 / 3.6 = 25; OnPanelEvent turns 25 back into 90.
    SetSlider(kRotate, kRotateRange, int(std::lround(g.Rotate / kDegreesPerStep)), text);
}

void TGFXTrackPanel::RefreshPanel(TPanelContext&, TNode&, TNode_GFX* gfx) {
    auto* g = static_cast<TNode_GFX_Track*>(gfx);
    if (!g) return;
    // While the slider reports a move, writing the old Rotate could put the thumb back before
    // OnPanelEvent reads it.
    if (!g_GUI.IsCommand(kRotate, 8)) ShowRotate(*g);
    g_GUI.SetCheck(kTest, g->testRun);
}

void TGFXTrackPanel::OnPanelEvent(TPanelContext&, TNode&, TNode_GFX* gfx) {
    auto* g = static_cast<TNode_GFX_Track*>(gfx);
    if (!g) return;
    if (g_GUI.IsCommand(kList, 9)) {
        const std::vector<TNode*> tracks = Tracks();
        const int row = g_GUI.GetCurSel(kList);
        // No selection, or a row beyond the tracks just fetched, clears the name.
        if (row < 0 || row >= int(tracks.size())) {
            g->TrackName[0] = '\0';
        } else if (std::strlen(tracks[size_t(row)]->GetName()) < sizeof g->TrackName) {
            CopyText(g->TrackName, tracks[size_t(row)]->GetName());
        } else {
            // The modifier's field could not hold the name: it would find nothing.
            g_Log.WriteLine("Track modifier: the track name %s is longer than %d characters; not taken",
                            tracks[size_t(row)]->GetName(), int(sizeof g->TrackName) - 1);
            FillTrackList(g->TrackName);
        }
    }
    const std::string typed = FieldText(kTriger, sizeof g->TrigerName);
    if (typed != shownTriger) {
        CopyText(g->TrigerName, typed.c_str());
        shownTriger = typed;
    }
    if (g_GUI.IsCommand(kRotate, 8)) {
        g->Rotate = float(SliderPos(kRotate, kRotateRange)) * kDegreesPerStep;
        ShowRotate(*g);
    }
    if (PanelClicked(kTest)) {
        if (g->testRun)
            g->StopTestRun();
        else if (!g->StartTestRun())
            g_Log.WriteLine("Track modifier: no track named \"%s\" with two points or more to run along", g->TrackName);
        // Set from testRun and not from the click, so the button shows the state reached even when
        // the start failed.
        g_GUI.SetCheck(kTest, g->testRun);
    }
}
