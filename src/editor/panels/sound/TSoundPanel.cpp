/*
 * Edits a sound node's file, toggles, distances and volume. ShowPanel writes the distance boxes
 * once and remembers their texts; RefreshPanel takes a distance back when its text has changed and
 * redraws the slider and check marks from the node. OnPanelEvent changes the node alone for
 * toggles and volume, leaving their display to the next refresh.
 */
#include "editor/panels/sound/TSoundPanel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "audio/TNode_Sound.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/sound/SoundFileChoice.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "platform/TextUtil.h"

namespace {
constexpr const char* kVolume = "IDDSND_Volume";
constexpr const char* kDistance = "IDDSND_Dist";
constexpr const char* kFallDistance = "IDDSND_FallDist";

const char* Caption(const char* file) { return file[0] ? file : "Load"; }
}  // namespace

void TSoundPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_Sound", on);
    if (!on) return;
    auto& s = static_cast<TNode_Sound&>(node);
    g_GUI.SetText("IDDSND_SFX", Caption(s.soundFile));
    g_GUI.SetStyle(kDistance, GUI_EditBox::kUnsignedReal);
    g_GUI.SetStyle(kFallDistance, GUI_EditBox::kUnsignedReal);
    SetNumberText(kDistance, s.distance, "%4.3f");
    SetNumberText(kFallDistance, s.distToFall, "%4.3f");
    // Read back from the box instead of formatted again, so the comparison in RefreshPanel starts
    // from exactly what the box holds.
    shownDistance = g_GUI.GetText(kDistance);
    shownFallDistance = g_GUI.GetText(kFallDistance);
}

void TSoundPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& s = static_cast<TNode_Sound&>(node);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", double(s.volume));
    SetSlider(kVolume, 100, int(std::lround(s.volume * 100)), text);
    g_GUI.SetCheck("IDDSND_3D", s.is3D);
    g_GUI.SetCheck("IDDSND_Looped", s.looped);
    if (shownFallDistance != g_GUI.GetText(kFallDistance)) {
        // Remembered before the number is read, so one edit is taken once, and text that gives no
        // new number is not tried again on each refresh.
        shownFallDistance = g_GUI.GetText(kFallDistance);
        s.distToFall = ReadNumberText(kFallDistance, 0, kMaxDistance, 0);
    }
    if (shownDistance != g_GUI.GetText(kDistance)) {
        shownDistance = g_GUI.GetText(kDistance);
        s.distance = ReadNumberText(kDistance, 0, kMaxDistance, 0);
    }
}

void TSoundPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& s = static_cast<TNode_Sound&>(node);
    std::string stored;
    // The click is tested first, so the file dialog opens for this button alone; a cancelled or
    // refused choice changes nothing.
    if (PanelClicked("IDDSND_SFX") && ChooseSoundFile("Select Sound", sizeof s.soundFile, stored)) {
        CopyText(s.soundFile, stored.c_str());
        g_GUI.SetText("IDDSND_SFX", Caption(s.soundFile));
        // Loaded once and let go, as the scene reader does: the sample
        // table then names the file for the export.
        const std::string who = std::string("Sound \"") + s.GetName() + "\"";
        // The name is already stored by now: an absent file costs the loading, not the choice.
        if (SoundFileExists(who.c_str(), stored)) {
            int once = g_Sound.LoadSample(s.soundFile, 0);
            g_Sound.StopSample(once);
            g_Sound.FreeSample(once);
        }
    }
    if (PanelClicked("IDDSND_3D")) s.is3D = !s.is3D;
    if (PanelClicked("IDDSND_Looped")) s.looped = !s.looped;
    if (g_GUI.IsCommand(kVolume, 8)) s.volume = float(SliderPos(kVolume, 100)) * 0.01f;
}
