/*
 * Builds the settings and about dialogs as trees of layout items and runs them through
 * RunNativeDialog, which works with each one through an IDialogModel. The layouts carry ids and
 * arrangement but no texts or values; those come from the model's State, asked by id. The settings
 * model passes state requests and input on to the caller's TConfigDialog, while the about model
 * answers from the texts and logo it was given. During a settings run, the dialog's showAbout
 * callback leads back here to open the about window, and both callbacks are put back before the
 * result is returned.
 */
#include "saver/ConfigDialogWindow.h"

#include "platform/gtk/NativeDialog.h"

namespace {
constexpr int kPictureId = kDialogPictureId;

using K = DialogControlKind;
using L = DialogItem::Layout;

DialogItem Control(int id, K kind, bool expand = false) { return DialogControlItem(id, kind, expand); }
DialogItem Box(L layout, std::vector<DialogItem> children, int group = 0) {
    return DialogBoxItem(layout, std::move(children), group);
}

// The settings column beside the picture: video mode, the graphics
// controls of the variant that has them, sound and the other options.
DialogItem SettingsColumn(bool graphics) {
    std::vector<DialogItem> groups;
    groups.push_back(Box(L::kColumn,
                         {Control(IDC_VideoModeList, K::DropDown), Control(IDC_UseDesktop, K::Check),
                          Box(L::kForm, {Control(IDC_RenderScaleLabel, K::Label), Control(IDC_RenderScaleList, K::DropDown)})},
                         IDC_VideoGroup));
    // Without graphics the group is left out of the tree, not disabled, so none of its ids occurs
    // in the layout.
    if (graphics)
        groups.push_back(Box(L::kForm,
                             {Control(IDC_GammaLabel, K::Label), Control(IDC_Gamma, K::Trackbar),
                              Control(IDC_FullscreenAALabel, K::Label), Control(IDC_MultisampleList, K::DropDown)},
                             IDC_GraphicsGroup));
    groups.push_back(Box(L::kColumn,
                         {Box(L::kForm, {Control(IDC_MasterVolumeLabel, K::Label), Control(IDC_MasterVolume, K::Trackbar)}),
                          Box(L::kRow, {Control(IDC_EnableMusic, K::Check), Control(IDC_EnableSFX, K::Check)})},
                         IDC_SoundGroup));
    // The clock styles sit under the check box that enables them.
    groups.push_back(Box(L::kColumn,
                         {Control(IDC_ShowFPS, K::Check), Control(IDC_ExitMouseMove, K::Check),
                          Control(IDC_ShowTime, K::Check), DialogIndented(Control(IDC_Style12h, K::Radio), 1),
                          DialogIndented(Control(IDC_Style24h, K::Radio), 1)},
                         IDC_MiscGroup));
    return Box(L::kColumn, std::move(groups));
}

// The picture top left with the site box under it, the settings on the
// right, the buttons under them. Keyboard focus takes the settings first,
// then the site box, then the buttons.
DialogItem ConfigLayout(bool graphics) {
    DialogItem site = Box(L::kColumn,
                          {Control(IDC_VisitLabel, K::Label),
                           Box(L::kRow, {Control(IDC_Visit, K::Button, true), Control(IDC_About, K::Button, true)})},
                          IDC_ProductsGroup);
    DialogItem buttons = Box(L::kButtonRow, {Control(IDC_RestoreDefaults, K::Button), Control(IDC_OK, K::Button),
                                              Control(IDC_Cancel, K::Button)});
    // Cells give column, row, column span and row span. The settings fill column 1, rows 0 and 1,
    // with the buttons below in row 2; the picture takes column 0, row 0, and the site box rows 1
    // and 2 beside them. The order of this list differs from the places on screen because it sets
    // the focus order.
    return Box(L::kGrid, {DialogCell(SettingsColumn(graphics), 1, 0, 1, 2), DialogCell(site, 0, 1, 1, 2),
                          DialogCell(buttons, 1, 2), DialogCell(Control(kPictureId, K::Picture), 0, 0)});
}

DialogItem AboutLayout() {
    return Box(L::kColumn, {Control(kPictureId, K::Picture), Control(kAboutCreditsId, K::Label, true),
                            Box(L::kButtonRow, {Control(kAboutOkId, K::Button)})});
}

DialogControlState Picture(const TDialogPicture& p) {
    DialogControlState s;
    s.pictureWidth = p.width;
    s.pictureHeight = p.height;
    s.pictureRGBA = p.rgba;
    return s;
}

// Keeps references only, so the texts and the logo must outlive the model.
class AboutModel : public IDialogModel {
public:
    AboutModel(const TDialogTexts& t, const TDialogPicture& l) : texts(t), logo(l) {}
    std::string Title() override { return texts.Get("AboutCaption"); }
    DialogControlState State(int id) override {
        if (id == kPictureId) return Picture(logo);
        DialogControlState s;
        // Every id but the credits gets the button's text. That fits a layout with one control
        // left over; another one would need its own case here.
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

// Holds no settings of its own: each State call reads the TConfigDialog afresh, so changes made by
// a command, selection or scroll show up in the next answer.
class ConfigModel : public IDialogModel {
public:
    ConfigModel(TConfigDialog& d, const TDialogPicture& p) : dialog(d), picture(p) {}
    std::string Title() override { return dialog.Title(); }
    DialogControlState State(int id) override {
        // The picture is answered first because it comes from the model, not from the dialog's
        // controls, and its id must not reach dialog.Get.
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
    // Any result other than kContinue counts as the end of the dialog, whether it accepts or
    // cancels.
    bool OnCommand(int id) override { return dialog.Command(id) != TConfigDialog::kContinue; }
    void OnSelect(int id, int index) override { dialog.SelectItem(id, index); }
    void OnScroll(int id, int code, int position) override { dialog.Scroll(id, code, position); }

private:
    TConfigDialog& dialog;
    const TDialogPicture& picture;
};
}  // namespace

int ShowAboutWindow(const TDialogTexts& texts, const TDialogPicture& logo,
                    const std::function<void(IDialogDriver&)>& script) {
    AboutModel about(texts, logo);
    // The settings dialog passes Cancel and OK here; this window has a single button, which fills
    // both roles.
    return RunNativeDialog(AboutLayout(), about, kAboutOkId, kAboutOkId, script);
}

int ShowConfigDialogWindow(TConfigDialog& dialog, const TDialogTexts& texts, const TDialogPicture& settingsPicture,
                           const TDialogPicture& logo, const std::function<void(IDialogDriver&)>& script) {
    // Leaves before the callbacks are touched, so this return has nothing to restore.
    if (!NativeDialogsAvailable()) return -1;
    auto previousAbout = dialog.showAbout;
    auto previousUrl = dialog.openUrl;
    // The lambda captures this call's parameters by reference and must not stay in the dialog
    // after the return. It replaces any showAbout the caller had set, whereas openUrl is filled in
    // only when empty.
    dialog.showAbout = [&] { ShowAboutWindow(texts, logo); };
    if (!dialog.openUrl) dialog.openUrl = [](const std::string& url) { OpenWebAddress(url); };
    ConfigModel model(dialog, settingsPicture);
    bool graphics = dialog.HasGraphics();
    int ended = RunNativeDialog(ConfigLayout(graphics), model, IDC_Cancel, IDC_OK, script);
    // Restored ahead of the check on the result, so a failed run also gives the caller its
    // callbacks back. An openUrl that was empty becomes empty again.
    dialog.showAbout = previousAbout;
    dialog.openUrl = previousUrl;
    // A caller sees three outcomes: -1 when no dialog could be run, IDOK for the OK button, and
    // IDCANCEL for every other non-negative result.
    if (ended < 0) return -1;
    return ended == IDC_OK ? IDOK : IDCANCEL;
}
