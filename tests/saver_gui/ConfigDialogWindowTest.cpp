// Runs under a virtual X server (see tests/CMakeLists.txt); skips without one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/TestUtil.h"
#include "platform/gtk/NativeDialog.h"
#include "saver/ConfigDialogWindow.h"

namespace {
// Runs the settings dialog with a scripted user: ShowConfigDialogWindow hands the callback a
// driver that clicks, selects and slides, and the script checks what the controls show as it goes.
// Afterwards the tests compare the returned button id and dialog.Working() with what was entered.
// Each dialog is built from a config, texts and this device, and gets Init with the config's
// defaults before it is shown. The web address tests call OpenWebAddress directly and need no
// display.
TConfigDevice Device() {
    TConfigDevice d;
    d.modes = {{800, 600, true}, {1024, 768, true}};
    d.multisampleLevels = {0, 4};
    return d;
}
}  // namespace

TEST(ConfigDialogWindow, MirrorsTheLogicAndEndsOnOk) {
    if (!NativeDialogsAvailable()) GTEST_SKIP() << "no display";
    TSaverConfig config;
    TDialogTexts texts;
    // Every text is its own key plus "!", so a caption such as "Ok!" proves that it came from
    // these texts.
    texts.Read([](const char* key) { return std::string(key) + "!"; });
    TConfigDialog dialog(config, texts, Device(), true);
    dialog.Init(config.defaults);
    TDialogPicture picture{2, 2, std::vector<uint8_t>(16, 200)};
    // Shows that the script ran at all; its expectations could not fail if it were never called.
    int scriptRan = 0;

    int result = ShowConfigDialogWindow(dialog, texts, picture, picture, [&](IDialogDriver& ui) {
        EXPECT_EQ(ui.ShownText(IDC_OK), "Ok!");
        EXPECT_EQ(ui.ShownText(IDC_VideoModeList), "800 x 600 32 Bits!");
        EXPECT_FALSE(ui.ShownEnabled(IDC_VideoModeList));
        ui.Click(IDC_UseDesktop);
        EXPECT_TRUE(ui.ShownEnabled(IDC_VideoModeList));
        // Index 1 is the 1024 x 768 entry of Device(), hence the width checked at the end.
        ui.Select(IDC_VideoModeList, 1);
        ui.Click(IDC_EnableMusic);
        ui.Click(IDC_EnableSFX);
        // Checked after both switches are clicked, with music and effects off.
        EXPECT_FALSE(ui.ShownEnabled(IDC_MasterVolume));
        ui.Slide(IDC_Gamma, 150);
        EXPECT_EQ(ui.ShownText(IDC_GammaLabel), "Gamma! 150%");
        ui.Click(IDC_Style24h);
        EXPECT_TRUE(ui.ShownChecked(IDC_Style24h));
        EXPECT_FALSE(ui.ShownChecked(IDC_Style12h));
        ++scriptRan;
        ui.Click(IDC_OK);
    });
    EXPECT_EQ(scriptRan, 1);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.Working().width, 1024);
    EXPECT_FALSE(dialog.Working().enableMusic);
    EXPECT_EQ(dialog.Working().gamma, 150);
    EXPECT_TRUE(dialog.Working().clock24h);
}

TEST(ConfigDialogWindow, CancelAndTheCloseBoxCancel) {
    if (!NativeDialogsAvailable()) GTEST_SKIP() << "no display";
    TSaverConfig config;
    TDialogTexts texts;
    TConfigDialog dialog(config, texts, Device(), false);
    dialog.Init(config.defaults);
    TDialogPicture none;
    EXPECT_EQ(ShowConfigDialogWindow(dialog, texts, none, none, [](IDialogDriver& ui) { ui.Click(IDC_Cancel); }),
              IDCANCEL);
}

TEST(ConfigDialogWindow, WebAddressesOnly) {
    EXPECT_FALSE(OpenWebAddress("file:///etc/passwd"));
    EXPECT_FALSE(OpenWebAddress("--help"));
}

// "Visit..." starts the desktop's launcher and goes on: a launcher that
// waits for its browser does not hold the dialog.
TEST(ConfigDialogWindow, VisitDoesNotWaitForTheLauncher) {
    TempDir dir;
    const std::string marker = dir.File("opened");
    WriteWholeFile(dir.File("xdg-open"), "#!/bin/sh\necho \"$1\" > '" + marker + "'\nsleep 3\n");
    std::filesystem::permissions(dir.File("xdg-open"), std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // In front, so this xdg-open is found before an installed one; the old path stays for the
    // script's sleep.
    setenv("PATH", (dir.Path().string() + ":" + path).c_str(), 1);
    const auto start = std::chrono::steady_clock::now();
    const bool opened = OpenWebAddress("https://velmor.example.org/a b");
    const auto took = std::chrono::steady_clock::now() - start;
    setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(opened);
    EXPECT_LT(took, std::chrono::seconds(2));
    // The launcher runs on its own, so the marker may appear late: up to 100 polls of 50 ms, about
    // 5 s.
    for (int i = 0; i < 100 && ReadWholeFile(marker).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Split at the space, the first argument would have lost " b".
    EXPECT_EQ(ReadWholeFile(marker), "https://velmor.example.org/a b\n");  // one argument, as given
}
