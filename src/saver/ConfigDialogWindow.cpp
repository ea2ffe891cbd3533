#include "saver/ConfigDialogWindow.h"

#include "platform/gtk/NativeDialog.h"

namespace {
constexpr int kPictureId = 9001;
constexpr int kAboutCreditsId = 1117;
constexpr int kAboutOkId = 1;

using K = DialogControlKind;

// The dialog without graphics controls (380 x 198 units).
const std::vector<DialogControl> kLayout = {
    {kPictureId, K::Picture, 5, 5, 168, 110},
    {IDC_VideoGroup, K::Group, 184, 3, 195, 67},
    {IDC_VideoModeList, K::DropDown, 195, 15, 168, 14},
    {IDC_UseDesktop, K::Check, 198, 36, 130, 10},
    {IDC_SoundGroup, K::Group, 183, 73, 196, 43},
    {IDC_MasterVolumeLabel, K::Label, 195, 85, 48, 8},
    {IDC_MasterVolume, K::Trackbar, 249, 82, 128, 13},
    {IDC_EnableMusic, K::Check, 197, 97, 73, 11},
    {IDC_EnableSFX, K::Check, 293, 98, 71, 9},
    {IDC_MiscGroup, K::Group, 183, 119, 196, 56},
    {IDC_ShowFPS, K::Check, 197, 133, 80, 10},
    {IDC_ShowTime, K::Check, 295, 132, 80, 10},
    {IDC_Style12h, K::Radio, 305, 143, 68, 10},
    {IDC_Style24h, K::Radio, 305, 155, 70, 10},
    {IDC_ExitMouseMove, K::Check, 197, 151, 81, 12},
    {IDC_ProductsGroup, K::Group, 7, 119, 168, 76},
    {IDC_VisitLabel, K::Label, 14, 161, 146, 8},
    {IDC_Visit, K::Button, 21, 172, 59, 13},
    {IDC_About, K::Button, 93, 172, 59, 13},
    {IDC_RestoreDefaults, K::Button, 185, 180, 70, 13},
    {IDC_OK, K::Button, 262, 180, 54, 13},
    {IDC_Cancel, K::Button, 323, 180, 54, 13},
};

// The variant with the graphics controls (350 x 255 units).
const std::vector<DialogControl> kGraphicsLayout = {
    {kPictureId, K::Picture, 5, 5, 160, 105},
    {IDC_VideoGroup, K::Group, 172, 3, 173, 60},
    {IDC_VideoModeList, K::DropDown, 180, 15, 158, 14},
    {IDC_UseDesktop, K::Check, 182, 36, 150, 10},
    {IDC_GraphicsGroup, K::Group, 172, 66, 173, 52},
    {IDC_GammaLabel, K::Label, 180, 78, 60, 8},
    {IDC_Gamma, K::Trackbar, 242, 75, 98, 13},
    {IDC_FullscreenAALabel, K::Label, 180, 98, 60, 8},
    {IDC_MultisampleList, K::DropDown, 242, 95, 96, 14},
    {IDC_SoundGroup, K::Group, 172, 121, 173, 43},
    {IDC_MasterVolumeLabel, K::Label, 180, 133, 55, 8},
    {IDC_MasterVolume, K::Trackbar, 238, 130, 102, 13},
    {IDC_EnableMusic, K::Check, 182, 146, 73, 11},
    {IDC_EnableSFX, K::Check, 262, 146, 71, 11},
    {IDC_MiscGroup, K::Group, 172, 167, 173, 60},
    {IDC_ShowFPS, K::Check, 182, 180, 80, 10},
    {IDC_ShowTime, K::Check, 265, 180, 75, 10},
    {IDC_Style12h, K::Radio, 272, 192, 68, 10},
    {IDC_Style24h, K::Radio, 272, 204, 68, 10},
    {IDC_ExitMouseMove, K::Check, 182, 200, 85, 12},
    {IDC_ProductsGroup, K::Group, 5, 150, 160, 77},
    {IDC_VisitLabel, K::Label, 12, 165, 146, 8},
    {IDC_Visit, K::Button, 15, 200, 60, 13},
    {IDC_About, K::Button, 90, 200, 60, 13},
    {IDC_RestoreDefaults, K::Button, 5, 235, 80, 13},
    {IDC_OK, K::Button, 200, 235, 68, 13},
    {IDC_Cancel, K::Button, 277, 235, 68, 13},
};

const std::vector<DialogControl> kAboutLayout = {
    {kPictureId, K::Picture, 122, 11, 100, 60},
    {kAboutCreditsId, K::Label, 8, 80, 220, 60},
    {kAboutOkId, K::Button, 88, 148, 60, 14},
};

DialogControlState Picture(const TDialogPicture& p) {
    DialogControlState s;
    s.pictureWidth = p.width;
    s.pictureHeight = p.height;
    s.pictureRGBA = p.rgba;
    return s;
}

class AboutModel : public IDialogModel {
public:
    AboutModel(const TDialogTexts& t, const TDialogPicture& l) : texts(t), logo(l) {}
    std::string Title() override { return texts.Get("AboutCaption"); }
    DialogControlState State(int id) override {
        if (id == kPictureId) return Picture(logo);
        DialogControlState s;
        s.text = texts.Get(id == kAboutCreditsId ? "AboutCredits" : "AboutButton");
        return s;
    }
    bool OnCommand(int id) override { return id == kAboutOkId; }
    void OnSelect(int, int) override {}
    void OnScroll(int, int, int) override {}

private:
    const TDialogTexts& texts;
    const TDialogPicture& logo;
};

class ConfigModel : public IDialogModel {
public:
    ConfigModel(TConfigDialog& d, const TDialogPicture& p) : dialog(d), picture(p) {}
    std::string Title() override { return dialog.Title(); }
    DialogControlState State(int id) override {
        if (id == kPictureId) return Picture(picture);
        const TConfigDialog::Control& c = dialog.Get(id);
        DialogControlState s;
        s.text = c.text;
        s.checked = c.checked;
        s.enabled = c.enabled;
        s.position = c.position;
        s.rangeMin = c.rangeMin;
        s.rangeMax = c.rangeMax;
        s.pageSize = c.pageSize;
        s.items = c.items;
        s.selected = c.selected;
        return s;
    }
    bool OnCommand(int id) override { return dialog.Command(id) != TConfigDialog::kContinue; }
    void OnSelect(int id, int index) override { dialog.SelectItem(id, index); }
    void OnScroll(int id, int code, int position) override { dialog.Scroll(id, code, position); }

private:
    TConfigDialog& dialog;
    const TDialogPicture& picture;
};
}  // namespace

int ShowConfigDialogWindow(TConfigDialog& dialog, const TDialogTexts& texts, const TDialogPicture& settingsPicture,
                           const TDialogPicture& logo, const std::function<void(IDialogDriver&)>& script) {
    if (!NativeDialogsAvailable()) return -1;
    auto previousAbout = dialog.showAbout;
    auto previousUrl = dialog.openUrl;
    dialog.showAbout = [&] {
        AboutModel about(texts, logo);
        RunNativeDialog(kAboutLayout, 236, 170, about, kAboutOkId);
    };
    if (!dialog.openUrl) dialog.openUrl = [](const std::string& url) { OpenWebAddress(url); };
    ConfigModel model(dialog, settingsPicture);
    bool graphics = dialog.HasGraphics();
    int ended = RunNativeDialog(graphics ? kGraphicsLayout : kLayout, graphics ? 350 : 384, graphics ? 255 : 198,
                                model, IDC_Cancel, script);
    dialog.showAbout = previousAbout;
    dialog.openUrl = previousUrl;
    if (ended < 0) return -1;
    return ended == IDC_OK ? IDOK : IDCANCEL;
}
