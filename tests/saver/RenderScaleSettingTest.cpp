// The render scale as a stored quality choice: from the settings file and
// the per-user store, held in range, offered and chosen in the
// configuration dialog; files written before it existed keep working.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "common/TestUtil.h"
#include "platform/TRegistryStore.h"
#include "saver/TConfigDialog.h"
#include "saver/TSaverSettings.h"

namespace {
ProfileLookup FileWith(std::map<std::string, std::string> keys) {
    return [keys](const char* key, const char* fallback) {
        auto it = keys.find(key);
        return it == keys.end() ? std::string(fallback) : it->second;
    };
}
}  // namespace

TEST(RenderScaleSetting, SettingsFileAndStoreHoldItInRange) {
    const struct {
        const char* file;  // nullptr: the key is missing
        int expected;
    } files[] = {{nullptr, 100}, {"50", 50}, {"75", 75}, {"60", 60}, {"5", 25}, {"900", 100}, {"-40", 25},
                 {"half", 100}, {"0", 100}, {"99999999999999", 100}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file ? f.file : "(missing)");
        std::map<std::string, std::string> keys;
        if (f.file) keys["RenderScale"] = f.file;
        EXPECT_EQ(ReadSettingsProfile(FileWith(keys), "K").defaults.renderScale, f.expected);
    }

    TempDir dir;
    const struct {
        const char* stored;  // a line of the store's file; nullptr: none
        int expected;        // starting from the file's 50
    } stored[] = {{nullptr, 50}, {"RenderScale=75", 75}, {"RenderScale=0", 50}, {"RenderScale=10", 25},
                  {"RenderScale=4000000000", 100}, {"RenderScale=lots", 50}};
    for (const auto& s : stored) {
        SCOPED_TRACE(s.stored ? s.stored : "(a store from before the choice)");
        // A store written before the choice existed has the other values only.
        WriteWholeFile((dir.Path() / TRegistryKey::KeyFileName("Old")).string(),
                       std::string("Width=1024\nHeight=768\n") + (s.stored ? s.stored : "") + "\n");
        TRegistryKey key;
        ASSERT_TRUE(key.Open("Old", dir.Path().string()));
        TSaverSettings settings;
        settings.renderScale = 50;
        ReadRegistrySettings(key, settings);
        EXPECT_EQ(settings.renderScale, s.expected);
        EXPECT_EQ(settings.width, 1024);
    }

    // Written and read back.
    TRegistryKey key;
    ASSERT_TRUE(key.Open("New", dir.Path().string()));
    TSaverSettings written;
    written.renderScale = 75;
    ASSERT_TRUE(WriteRegistrySettings(key, written));
    TRegistryKey again;
    ASSERT_TRUE(again.Open("New", dir.Path().string()));
    TSaverSettings back;
    ReadRegistrySettings(again, back);
    EXPECT_EQ(back.renderScale, 75);
}

TEST(RenderScaleSetting, TheDialogOffersTheScalesAndKeepsTheChoice) {
    TSaverConfig config;
    TDialogTexts texts;  // no text file: every text the placeholder
    TConfigDevice device;
    device.modes = {{800, 600, true}};
    for (bool graphics : {false, true}) {
        SCOPED_TRACE(graphics ? "with graphics controls" : "without");
        TConfigDialog dialog(config, texts, device, graphics);
        TSaverSettings starting;
        starting.renderScale = 50;
        dialog.Init(starting);
        const TConfigDialog::Control& list = dialog.Get(IDC_RenderScaleList);
        EXPECT_EQ(list.items, (std::vector<std::string>{"100 %", "75 %", "50 %", "25 %"}));
        EXPECT_EQ(list.selected, 2);
        EXPECT_EQ(dialog.Get(IDC_RenderScaleLabel).text, "Render scale");
        dialog.SelectItem(IDC_RenderScaleList, 1);
        EXPECT_EQ(dialog.Working().renderScale, 75);
        dialog.SelectItem(IDC_RenderScaleList, 9);  // no such item: nothing changes
        EXPECT_EQ(dialog.Working().renderScale, 75);
        // Restore Defaults gives the defaults' scale back.
        dialog.Command(IDC_RestoreDefaults);
        EXPECT_EQ(dialog.Working().renderScale, 100);
        EXPECT_EQ(dialog.Get(IDC_RenderScaleList).selected, 0);
    }
    // A stored scale between the offered ones is listed and selected as it is.
    TConfigDialog dialog(config, texts, device, false);
    TSaverSettings odd;
    odd.renderScale = 60;
    dialog.Init(odd);
    EXPECT_EQ(dialog.Get(IDC_RenderScaleList).items,
              (std::vector<std::string>{"100 %", "75 %", "60 %", "50 %", "25 %"}));
    EXPECT_EQ(dialog.Get(IDC_RenderScaleList).selected, 2);
    // A text file's own label stands.
    TDialogTexts own;
    own.Read([](const char* key) -> std::string { return std::string(key) == "RenderScale" ? "Qualité" : "x"; });
    TConfigDialog localised(config, own, device, false);
    localised.Init(odd);
    EXPECT_EQ(localised.Get(IDC_RenderScaleLabel).text, "Qualité");
}
