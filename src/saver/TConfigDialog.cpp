/*
 * Keeps the state of the configuration dialog as plain data: a working copy of the settings, and a
 * map of controls that mirrors it. Init has to come first; it copies the starting settings and
 * builds lists, control states and texts from them. After that Command, SelectItem and Scroll take
 * the user's events and change the working copy together with the controls it affects. Nothing is
 * saved here: the caller reads Working after kOk, or drops it after kCancel. Looking up an id in
 * the map creates a default control when there is none yet.
 */
#include "saver/TConfigDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

// Settings file values, texts and device data are held as the dialog's own members, so the device
// lists that the list items index into stay the same for its whole life.
TConfigDialog::TConfigDialog(const TSaverConfig& c, const TDialogTexts& t, TConfigDevice d, bool graphics)
    : config(c), texts(t), device(std::move(d)), withGraphics(graphics) {}

void TConfigDialog::Init(const TSaverSettings& starting) {
    working = starting;
    // Has to come before FillLists, which selects a video mode only when width, height and bits
    // all equal those of an entry.
    if (device.normaliseVideoMode) device.normaliseVideoMode(working);
    FillLists();
    SetControls();
    SetTexts();
}

// Rebuilds the lists from the working settings, so it can run again after the defaults are
// restored. items and itemData grow together and must keep equal length, because SelectItem checks
// an index against items and then reads itemData. selected stays -1 when no entry matches the
// setting.
void TConfigDialog::FillLists() {
    if (withGraphics) {
        Control& ms = controls[IDC_MultisampleList];
        ms.items.clear();
        ms.itemData.clear();
        ms.selected = -1;
        for (size_t i = 0; i < device.multisampleLevels.size(); ++i) {
            int level = device.multisampleLevels[i];
            char text[300];
            // The text goes through "%s" so that a percent sign in it is printed and not taken as
            // a format.
            if (level == 0)
                std::snprintf(text, sizeof text, "%s", texts.Get("AANone"));
            else
                std::snprintf(text, sizeof text, "%i %s", level, texts.Get("AASamples"));
            ms.items.push_back(text);
            // Holds an index into multisampleLevels, not the level itself; the mode list does the
            // same with modes, while the scale list stores the percentage.
            ms.itemData.push_back(static_cast<int>(i));
            if (level == working.multisample) ms.selected = static_cast<int>(i);
        }
    }
    // The render scale, a quality choice: the offered scales, and a stored
    // one between them as it stands.
    Control& scales = controls[IDC_RenderScaleList];
    scales.items.clear();
    scales.itemData.clear();
    scales.selected = -1;
    std::vector<int32_t> offered(std::begin(kRenderScales), std::end(kRenderScales));
    if (std::find(offered.begin(), offered.end(), working.renderScale) == offered.end()) {
        offered.push_back(working.renderScale);
        // Sorting through reverse iterators gives descending order: a stored 60 makes the list
        // 100, 75, 60, 50, 25, and entry 2 is selected.
        std::sort(offered.rbegin(), offered.rend());
    }
    for (int32_t percent : offered) {
        scales.items.push_back(std::to_string(percent) + " %");
        scales.itemData.push_back(percent);
        if (percent == working.renderScale) scales.selected = static_cast<int>(scales.items.size()) - 1;
    }
    Control& modes = controls[IDC_VideoModeList];
    modes.items.clear();
    modes.itemData.clear();
    modes.selected = -1;
    for (size_t i = 0; i < device.modes.size(); ++i) {
        const TVideoModeEntry& m = device.modes[i];
        char text[300];
        // The longest result fits: two numbers of up to 11 characters, 7 characters of separators
        // and depth, a text of at most 255 and the terminator make 285 of 300.
        std::snprintf(text, sizeof text, "%ld x %ld %s%s", static_cast<long>(m.width), static_cast<long>(m.height),
                      m.is32Bit ? "32 " : "16 ", texts.Get("Bits"));
        modes.items.push_back(text);
        modes.itemData.push_back(static_cast<int>(i));
        if (m.width == working.width && m.height == working.height && (m.is32Bit ? 32 : 16) == working.bits)
            modes.selected = static_cast<int>(i);
    }
}

// Copies the working settings into the controls and derives which ones are enabled. Command
// repeats these dependencies for single clicks, so a new one has to be added in both places.
void TConfigDialog::SetControls() {
    controls[IDC_EnableMusic].checked = working.enableMusic;
    controls[IDC_EnableSFX].checked = working.enableSFX;
    controls[IDC_ShowFPS].checked = working.showFPS;
    controls[IDC_ShowTime].checked = working.showTime;
    controls[IDC_Style24h].checked = working.clock24h;
    controls[IDC_Style12h].checked = !working.clock24h;
    // The choice between 12 and 24 hours matters only while the clock is shown.
    controls[IDC_Style24h].enabled = controls[IDC_Style12h].enabled = working.showTime;
    controls[IDC_ExitMouseMove].checked = working.exitOnMouseMove;
    if (withGraphics) {
        Control& g = controls[IDC_Gamma];
        g.rangeMin = 10;
        g.rangeMax = 200;
        g.pageSize = 1;
        // Only the slider is held to 10..200; working.gamma keeps its value until Scroll sets
        // another.
        g.position = working.gamma < 10 ? 10 : (working.gamma > 200 ? 200 : working.gamma);
        UpdateGammaLabel();
    }
    controls[IDC_UseDesktop].checked = working.useDesktopSettings;
    controls[IDC_VideoModeList].enabled = !working.useDesktopSettings;
    Control& v = controls[IDC_MasterVolume];
    v.rangeMin = 1;
    v.rangeMax = 100;
    v.pageSize = 10;
    v.position = working.masterVolume;
    // One volume slider serves music and effects, so it is disabled only when both are off.
    bool sound = working.enableMusic || working.enableSFX;
    v.enabled = controls[IDC_MasterVolumeLabel].enabled = sound;
}

void TConfigDialog::SetTexts() {
    static const std::pair<int, const char*> kTexts[] = {
        {IDC_VideoGroup, "VideoModeSelection"}, {IDC_UseDesktop, "UseDesktop"},
        {IDC_SoundGroup, "SoundControl"},       {IDC_MasterVolumeLabel, "MasterVolume"},
        {IDC_EnableMusic, "EnableMusic"},       {IDC_EnableSFX, "EnableSFX"},
        {IDC_MiscGroup, "MiscOptions"},         {IDC_ShowFPS, "ShowFPS"},
        {IDC_ShowTime, "ShowTime"},             {IDC_Style12h, "style12h"},
        {IDC_Style24h, "style24h"},             {IDC_ExitMouseMove, "ExitMouseMove"},
        {IDC_ProductsGroup, "Products"},        {IDC_VisitLabel, "Visitsite"},
        {IDC_Visit, "Visit"},                   {IDC_About, "About"},
        {IDC_RestoreDefaults, "RestoreDef"},    {IDC_OK, "Ok"},
        {IDC_Cancel, "Cancel"}};
    for (const auto& [id, key] : kTexts) controls[id].text = texts.Get(key);
    // Text files older than the choice lack its label.
    const char* scale = texts.Get("RenderScale");
    // Compares the characters, since Get returns the dialog's own copy of the text and never the
    // placeholder's address.
    controls[IDC_RenderScaleLabel].text = std::strcmp(scale, TDialogTexts::kPlaceholder) == 0 ? "Render scale" : scale;
    if (withGraphics) {
        controls[IDC_GraphicsGroup].text = texts.Get("Graphics");
        controls[IDC_FullscreenAALabel].text = texts.Get("FullscreenAA");
    }
}

// Reads working.gamma, so callers have to store the new value before they call this.
void TConfigDialog::UpdateGammaLabel() {
    char text[300];
    std::snprintf(text, sizeof text, "%s %i%%", texts.Get("Gamma"), working.gamma);
    controls[IDC_GammaLabel].text = text;
}

// Expects one call per click: check boxes are flipped in the working copy and then shown from
// there, so the window should take the checked state from here and not toggle its own. Ids without
// a case change nothing and return kContinue.
TConfigDialog::Result TConfigDialog::Command(int id) {
    switch (id) {
        case IDC_OK: return kOk;
        case IDC_Cancel: return kCancel;
        case IDC_UseDesktop:
            working.useDesktopSettings = !working.useDesktopSettings;
            controls[IDC_UseDesktop].checked = working.useDesktopSettings;
            controls[IDC_VideoModeList].enabled = !working.useDesktopSettings;
            break;
        case IDC_EnableMusic:
        case IDC_EnableSFX: {
            bool& flag = id == IDC_EnableMusic ? working.enableMusic : working.enableSFX;
            flag = !flag;
            controls[id].checked = flag;
            bool sound = working.enableMusic || working.enableSFX;
            controls[IDC_MasterVolume].enabled = controls[IDC_MasterVolumeLabel].enabled = sound;
            break;
        }
        case IDC_ShowTime:
            working.showTime = !working.showTime;
            controls[IDC_ShowTime].checked = working.showTime;
            controls[IDC_Style24h].enabled = controls[IDC_Style12h].enabled = working.showTime;
            break;
        case IDC_ShowFPS:
            working.showFPS = !working.showFPS;
            controls[IDC_ShowFPS].checked = working.showFPS;
            break;
        case IDC_ExitMouseMove:
            working.exitOnMouseMove = !working.exitOnMouseMove;
            controls[IDC_ExitMouseMove].checked = working.exitOnMouseMove;
            break;
        case IDC_Style24h:
        case IDC_Style12h:
            // Both radio buttons follow from this one flag, so exactly one is checked, and
            // clicking the chosen one again changes nothing.
            working.clock24h = id == IDC_Style24h;
            controls[IDC_Style24h].checked = working.clock24h;
            controls[IDC_Style12h].checked = !working.clock24h;
            break;
        case IDC_RestoreDefaults:
            // Goes back to the settings file's defaults, not to the settings the dialog was opened
            // with. The lists are refilled because their selection, and a scale added for a stored
            // value, depend on the working copy.
            working = config.defaults;
            if (device.normaliseVideoMode) device.normaliseVideoMode(working);
            FillLists();
            SetControls();
            break;
        case IDC_Visit:
            if (openUrl && !config.siteUrl.empty()) openUrl(config.siteUrl);
            break;
        case IDC_About:
            if (showAbout) showAbout();
            break;
        default: break;
    }
    return kContinue;
}

// Takes the position in the list and turns it into a setting through itemData. An index outside
// the list, such as -1 for no selection, leaves everything as it was, and so does an id whose
// control has no items.
void TConfigDialog::SelectItem(int id, int index) {
    Control& c = controls[id];
    if (index < 0 || index >= static_cast<int>(c.items.size())) return;
    c.selected = index;
    if (id == IDC_VideoModeList) {
        const TVideoModeEntry& m = device.modes[c.itemData[index]];
        working.width = m.width;
        working.height = m.height;
        working.bits = m.is32Bit ? 32 : 16;
    } else if (id == IDC_RenderScaleList) {
        working.renderScale = ClampRenderScale(c.itemData[index]);
    } else if (id == IDC_MultisampleList && withGraphics) {
        int level = device.multisampleLevels[c.itemData[index]];
        // The first entry means no multisampling, whatever level the device lists there.
        working.multisample = index == 0 ? 0 : level;
    }
}

// Each slider accepts its own set of notification codes, and other codes are ignored. The position
// is stored without a range check, so the trackbar must keep to rangeMin and rangeMax.
void TConfigDialog::Scroll(int id, int code, int position) {
    if (id == IDC_MasterVolume && (code == TB_PAGEUP || code == TB_PAGEDOWN || code == TB_THUMBTRACK)) {
        controls[IDC_MasterVolume].position = position;
        working.masterVolume = position;
    }
    if (id == IDC_Gamma && withGraphics &&
        (code == TB_PAGEUP || code == TB_PAGEDOWN || code == TB_THUMBPOSITION || code == TB_THUMBTRACK ||
         code == TB_ENDTRACK)) {
        controls[IDC_Gamma].position = position;
        working.gamma = position;
        UpdateGammaLabel();
    }
}
