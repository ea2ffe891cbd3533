// The configuration dialog's behaviour, apart from any window toolkit: the
// controls by their ids, their state (text, checked, enabled, position,
// list items) and the commands they send. The dialog window only mirrors
// this state and forwards its events, so tests drive it without a display.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "saver/TSaverSettings.h"

// Control ids of the dialog (the graphics ids exist only in the variant
// with graphics controls).
enum ConfigControlId {
    IDC_OK = 1,
    IDC_VideoModeList = 1011,
    IDC_UseDesktop = 1012,
    IDC_MasterVolume = 1020,
    IDC_EnableMusic = 1021,
    IDC_EnableSFX = 1022,
    IDC_ShowTime = 1043,
    IDC_ShowFPS = 1044,
    IDC_ExitMouseMove = 1045,
    IDC_Gamma = 1046,
    IDC_MultisampleList = 1047,
    IDC_RenderScaleList = 1048,
    IDC_Visit = 1061,
    IDC_About = 1062,
    IDC_RestoreDefaults = 1063,
    IDC_GammaLabel = 1106,
    IDC_Style24h = 1110,
    IDC_Style12h = 1111,
    IDC_MasterVolumeLabel = 1120,
    IDC_Cancel = 1125,
    IDC_VideoGroup = 1132,
    IDC_SoundGroup = 1133,
    IDC_GraphicsGroup = 1134,
    IDC_MiscGroup = 1135,
    IDC_ProductsGroup = 1136,
    IDC_FullscreenAALabel = 1137,
    IDC_VisitLabel = 1138,
    IDC_RenderScaleLabel = 1139,
};

// Trackbar notification codes.
enum TrackbarCode { TB_LINEUP = 0, TB_LINEDOWN = 1, TB_PAGEUP = 2, TB_PAGEDOWN = 3, TB_THUMBPOSITION = 4,
                    TB_THUMBTRACK = 5, TB_ENDTRACK = 8 };

struct TVideoModeEntry {
    int width = 0;
    int height = 0;
    bool is32Bit = true;
};

// What the dialog needs from the render device.
struct TConfigDevice {
    // Makes the settings' mode one the adapter has (what the device keeps).
    std::function<void(TSaverSettings&)> normaliseVideoMode;
    std::vector<TVideoModeEntry> modes;
    // Supported multisample levels: 0, then sample counts.
    std::vector<int> multisampleLevels{0};
};

class TConfigDialog {
public:
    struct Control {
        std::string text;
        bool checked = false;
        bool enabled = true;
        int position = 0, rangeMin = 0, rangeMax = 0, pageSize = 0;
        std::vector<std::string> items;
        std::vector<int> itemData;
        int selected = -1;
    };
    enum Result { kContinue, kOk, kCancel };

    TConfigDialog(const TSaverConfig& config, const TDialogTexts& texts, TConfigDevice device, bool withGraphics);

    // WM_INITDIALOG: the working copy from the starting settings (registry
    // already applied), lists filled, controls set, texts put in.
    void Init(const TSaverSettings& starting);
    // A button or check box click. OK and Cancel end the dialog.
    Result Command(int id);
    // The end of a selection in a drop-down list.
    void SelectItem(int id, int index);
    // A trackbar moved to position with the given notification code.
    void Scroll(int id, int code, int position);

    const TSaverSettings& Working() const { return working; }
    const Control& Get(int id) { return controls[id]; }
    std::string Title() const { return texts.Get("OptionsCaption"); }
    bool HasGraphics() const { return withGraphics; }

    // Called for "Visit..." with the site address; "About..." opens the About box.
    std::function<void(const std::string& url)> openUrl;
    std::function<void()> showAbout;

private:
    void FillLists();
    void SetControls();
    void SetTexts();
    void UpdateGammaLabel();

    TSaverConfig config;
    TDialogTexts texts;
    TConfigDevice device;
    bool withGraphics;
    TSaverSettings working;
    std::map<int, Control> controls;
};
