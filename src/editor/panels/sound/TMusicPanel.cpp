/*
 * Sets a music node's two streams and its volume from a dialog. ShowPanel writes the button
 * captions and ChooseStream renews one after a choice, while RefreshPanel redraws the slider from
 * the node, whichever way the volume changed.
 */
#include "editor/panels/sound/TMusicPanel.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "audio/TNode_Music.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/sound/SoundFileChoice.h"
#include "gui/GUI_Manager.h"
#include "platform/TextUtil.h"

namespace {
constexpr const char* kVolume = "IDDMSC_Volume";

const char* Caption(const char* file) { return file[0] ? file : "Load"; }

// A new intro or loop: named, loaded as the scene reader loads it (the
// loop as a looping stream), and shown on its button.
void ChooseStream(TNode_Music& m, const char* buttonId, char (&file)[kSoundNameSize], int& stream, uint32_t flags) {
    std::string stored;
    // The array reference keeps the field's real size; with a plain pointer sizeof would give the
    // pointer's size as the capacity.
    if (!ChooseSoundFile("Select Music", sizeof file, stored)) return;
    CopyText(file, stored.c_str());
    const std::string who = std::string("Music \"") + m.GetName() + "\"";
    // An absent file leaves -1 as the stream, but the name chosen above stays in the node.
    stream = SoundFileExists(who.c_str(), stored) ? g_Sound.LoadStream(file, flags) : -1;
    g_GUI.SetText(buttonId, Caption(file));
}
}  // namespace

void TMusicPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_Music", on);
    if (!on) return;
    auto& m = static_cast<TNode_Music&>(node);
    g_GUI.SetText("IDDMSC_Start", Caption(m.startFile));
    g_GUI.SetText("IDDMSC_Loop", Caption(m.loopFile));
}

void TMusicPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& m = static_cast<TNode_Music&>(node);
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", double(m.volume));
    // Rounded to the nearest step: a volume of 0.556 shows as 56.
    SetSlider(kVolume, 100, int(std::lround(m.volume * 100)), text);
}

void TMusicPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    auto& m = static_cast<TNode_Music&>(node);
    if (PanelClicked("IDDMSC_Start")) ChooseStream(m, "IDDMSC_Start", m.startFile, m.startStream, 0);
    if (PanelClicked("IDDMSC_Loop")) ChooseStream(m, "IDDMSC_Loop", m.loopFile, m.loopStream, kAudioLoop);
    // Back to a fraction: position 37 becomes 0.37, which the next refresh draws.
    if (g_GUI.IsCommand(kVolume, 8)) m.volume = float(SliderPos(kVolume, 100)) * 0.01f;
}
