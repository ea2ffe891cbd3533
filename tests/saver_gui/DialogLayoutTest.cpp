// The dialogs as the toolkit lays them out, with the demo's texts and with
// every caption three times as long (another language, a larger font): no
// two controls overlap, none is cut off by the window or squeezed below the
// size it needs; the title, the icon, the default button and the order of
// keyboard focus. Runs under a virtual X server; skips without one.
//
// VELMOR_DIALOG_PICTURE=FILE writes the settings dialog with the demo's
// texts as a PNG file (the picture in the README).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/TestUtil.h"
#include "engine/files/DataFiles.h"
#include "platform/ImageCodec.h"
#include "platform/gtk/NativeDialog.h"
#include "saver/ConfigDialogWindow.h"

namespace {
const std::string kDemoData = std::string(VELMOR_DEMO_DIR) + "/Data";

TConfigDevice Device() {
    TConfigDevice d;
    d.modes = {{800, 600, true}, {1024, 768, true}, {1280, 1024, true}};
    d.multisampleLevels = {0, 2, 4};
    return d;
}

// The demo's dialog texts, each one given `times` times over.
TDialogTexts DemoTexts(int times) {
    const std::string file = kDemoData + "/cfg/text.txt";
    TDialogTexts texts;
    texts.Read([&](const char* key) {
        const std::string one = ReadSetting(file.c_str(), "text", "DIALOG", key);
        std::string all = one;
        for (int i = 1; i < times; ++i) all += " " + one;
        return all;
    });
    return texts;
}

// The demo's settings file: what its dialog starts with.
TSaverConfig DemoConfig() {
    const std::string file = kDemoData + "/cfg/settings.txt";
    return ReadSettingsProfile(
        [&](const char* key, const char* def) { return std::string(ReadSetting(file.c_str(), def, "settings", key)); },
        "Software\\Velmor\\Test");
}

TDialogPicture DemoPicture(const char* name) {
    TDialogPicture p;
    const std::string bytes = ReadWholeFile(kDemoData + "/Bitmap/" + name);
    TImageData image;
    if (!DecodeImage(bytes.data(), bytes.size(), image) || image.surfaces.empty() || image.surfaces[0].empty())
        return p;
    p.width = int(image.info.width);
    p.height = int(image.info.height);
    p.rgba = image.surfaces[0][0];
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4) std::swap(p.rgba[i], p.rgba[i + 2]);
    return p;
}

std::string Describe(const DialogShownControl& c) {
    return "control " + std::to_string(c.id) + " at " + std::to_string(c.x) + "," + std::to_string(c.y) + " " +
           std::to_string(c.width) + "x" + std::to_string(c.height);
}

// Every control inside the window with at least the size it asks for; no
// two overlapping, except a group and what its frame holds.
void ExpectLaidOut(IDialogDriver& ui, const std::string& what) {
    SCOPED_TRACE(what);
    int width = 0, height = 0;
    ui.ShownWindowSize(width, height);
    const std::vector<DialogShownControl> shown = ui.ShownControls();
    ASSERT_FALSE(shown.empty());
    for (const DialogShownControl& c : shown) {
        EXPECT_GT(c.width, 0) << Describe(c);
        EXPECT_GT(c.height, 0) << Describe(c);
        EXPECT_GE(c.x, 0) << Describe(c);
        EXPECT_GE(c.y, 0) << Describe(c);
        EXPECT_LE(c.x + c.width, width) << Describe(c) << " cut off by the window " << width << "x" << height;
        EXPECT_LE(c.y + c.height, height) << Describe(c) << " cut off by the window " << width << "x" << height;
        EXPECT_GE(c.width, c.minWidth) << Describe(c) << " squeezed";
        EXPECT_GE(c.height, c.minHeight) << Describe(c) << " squeezed";
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const DialogShownControl &a = shown[i], &b = shown[j];
            if (a.group == b.id || b.group == a.id) continue;
            const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                               b.y + b.height <= a.y;
            EXPECT_TRUE(apart) << Describe(a) << " overlaps " << Describe(b);
        }
}

struct LayoutCase {
    bool graphics;
    int times;
};
}  // namespace

TEST(DialogLayout, SettingsDialogFitsItsTexts) {
    if (!NativeDialogsAvailable()) GTEST_SKIP() << "no display";
    const TDialogPicture picture = DemoPicture("screen_settings.bmp");
    ASSERT_GT(picture.width, 0) << "the build's demo data";
    const LayoutCase cases[] = {{false, 1}, {false, 3}, {true, 1}, {true, 3}};
    for (const LayoutCase& c : cases) {
        const std::string what = std::string(c.graphics ? "with" : "without") + " graphics, captions x" +
                                 std::to_string(c.times);
        const TSaverConfig config = DemoConfig();
        const TDialogTexts texts = DemoTexts(c.times);
        TConfigDialog dialog(config, texts, Device(), c.graphics);
        dialog.Init(config.defaults);
        int sizes[2] = {};
        ShowConfigDialogWindow(dialog, texts, picture, picture, [&](IDialogDriver& ui) {
            ExpectLaidOut(ui, what);
            ui.ShownWindowSize(sizes[0], sizes[1]);
            const char* picturePath = std::getenv("VELMOR_DIALOG_PICTURE");
            if (picturePath && !c.graphics && c.times == 1) {
                EXPECT_TRUE(ui.SaveShownPicture(picturePath));
            }
            // Controls switched on show their captions too.
            ui.Click(IDC_UseDesktop);
            ExpectLaidOut(ui, what + ", video list enabled");
            ui.Click(IDC_Cancel);
        });
        std::printf("%s: %d x %d\n", what.c_str(), sizes[0], sizes[1]);
        // Still within the virtual screen (1280 x 1024).
        EXPECT_LE(sizes[0], 1280) << what;
        EXPECT_LE(sizes[1], 1024) << what;
    }
}

TEST(DialogLayout, AboutBoxAndMessageBoxFitTheirTexts) {
    if (!NativeDialogsAvailable()) GTEST_SKIP() << "no display";
    const TDialogPicture logo = DemoPicture("Logo.bmp");
    for (int times : {1, 3}) {
        const TDialogTexts texts = DemoTexts(times);
        int ended = ShowAboutWindow(texts, logo, [&](IDialogDriver& ui) {
            ExpectLaidOut(ui, "About, captions x" + std::to_string(times));
            EXPECT_EQ(ui.ShownTitle(), texts.Get("AboutCaption"));
            EXPECT_EQ(ui.DefaultControl(), kAboutOkId);
            ui.PressKey("Return");
        });
        EXPECT_EQ(ended, kAboutOkId);
    }
    std::string text = "The settings could not be saved to /home/someone/.config/velmor/registry.";
    for (std::string message : {text, text + " " + text + " " + text}) {
        bool ran = false;
        EXPECT_TRUE(NativeMessageBox(message.c_str(), "Settings not saved", true, [&](IDialogDriver& ui) {
            ExpectLaidOut(ui, "message box of " + std::to_string(message.size()) + " characters");
            EXPECT_EQ(ui.ShownTitle(), "Settings not saved");
            EXPECT_EQ(ui.ShownText(kMessageBoxText), message);
            EXPECT_EQ(ui.DefaultControl(), int(kMessageBoxOk));
            ran = true;
            ui.Click(kMessageBoxOk);
        }));
        EXPECT_TRUE(ran);
    }
}

// Tab goes through the settings top to bottom, then the site box, then the
// buttons, skipping what is switched off; a pair of radio buttons is one
// stop. Enter presses OK, Escape does not close the dialog.
TEST(DialogLayout, FocusInReadingOrderEnterIsOkEscapeStays) {
    if (!NativeDialogsAvailable()) GTEST_SKIP() << "no display";
    const std::vector<uint8_t> iconPixels(32 * 32 * 4, 180);
    SetNativeDialogIcon(32, 32, iconPixels);
    struct Case {
        bool graphics;
        std::vector<int> order;
    };
    const std::vector<int> tail = {IDC_MasterVolume, IDC_EnableMusic, IDC_EnableSFX, IDC_ShowFPS,
                                   IDC_ExitMouseMove, IDC_ShowTime, IDC_Style12h, IDC_Visit, IDC_About,
                                   IDC_RestoreDefaults, IDC_OK, IDC_Cancel, IDC_UseDesktop};
    std::vector<int> withGraphics = {IDC_UseDesktop, IDC_RenderScaleList, IDC_Gamma, IDC_MultisampleList};
    withGraphics.insert(withGraphics.end(), tail.begin(), tail.end());
    std::vector<int> plain = {IDC_UseDesktop, IDC_RenderScaleList};
    plain.insert(plain.end(), tail.begin(), tail.end());
    for (const Case& c : {Case{false, plain}, Case{true, withGraphics}}) {
        TSaverConfig config;
        const TDialogTexts texts = DemoTexts(1);
        TConfigDialog dialog(config, texts, Device(), c.graphics);
        dialog.Init(config.defaults);
        TDialogPicture none;
        int result = ShowConfigDialogWindow(dialog, texts, none, none, [&](IDialogDriver& ui) {
            EXPECT_EQ(ui.ShownTitle(), "Velmor Screensaver Settings");
            int iconWidth = 0, iconHeight = 0;
            ui.ShownIconSize(iconWidth, iconHeight);
            EXPECT_EQ(iconWidth, 32);
            EXPECT_EQ(iconHeight, 32);
            EXPECT_EQ(ui.DefaultControl(), IDC_OK);
            // The video list is off while the desktop's mode is used.
            std::vector<int> seen = {ui.FocusedControl()};
            for (size_t i = 1; i < c.order.size(); ++i) {
                ui.PressKey("Tab");
                seen.push_back(ui.FocusedControl());
            }
            EXPECT_EQ(seen, c.order);
            ui.PressKey("Escape");
            EXPECT_EQ(ui.ShownTitle(), "Velmor Screensaver Settings");
            ui.Click(IDC_EnableMusic);
            // Focus on the volume: Enter is the default button's.
            while (ui.FocusedControl() != IDC_MasterVolume) ui.PressKey("Tab");
            ui.PressKey("Return");
        });
        EXPECT_EQ(result, IDOK) << "Escape must not close, Enter presses OK";
        EXPECT_FALSE(dialog.Working().enableMusic) << "the dialog went on after Escape";
    }
}
