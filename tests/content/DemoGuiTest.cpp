// The generated GUI data: a complete skin whose pieces lie inside its
// texture, and a gallery dialog that reads without a fault and holds every
// kind of widget a file can declare.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "DemoData.h"
#include "common/TestUtil.h"
#include "gui/GUI_Manager.h"
#include "gui/GUI_Skin.h"
#include "gui/GuiDescription.h"
#include "gui/GuiTextFile.h"

// Each test generates the GUI files into its own temporary folder and passes a text file from
// there through the engine's own reader. The skin is parsed into a local object, while the
// gallery's widgets are built under the global g_GUI, which the test must empty again.
TEST(DemoGui, SkinHasEveryElementInsideItsTexture) {
    TempDir dir;
    TContentReport report;
    GenerateGui(dir.Path().string(), report);
    ASSERT_TRUE(report.errors.empty());
    GUI_Skin skin;
    std::vector<std::string> problems;
    std::string text;
    ASSERT_TRUE(ReadGuiTextFile(dir.File("GUI/Skin.txt").c_str(), text));
    EXPECT_EQ(skin.Parse(text.data(), text.size(), &problems), 49);
    EXPECT_TRUE(problems.empty());
    for (int e = 0; e < skin.ElementCount(); ++e)
        for (const GUI_SkinPart& p : skin.Element(e)->parts) {
            // Touching the texture's edge is allowed, but a piece with no area or with swapped
            // edges fails.
            EXPECT_TRUE(p.u0 >= 0 && p.u1 <= 1 && p.v0 >= 0 && p.v1 <= 1 && p.u0 < p.u1 && p.v0 < p.v1)
                << "element " << e;
        }
    // A missing file fails here too, because ReadWholeFile returns an empty string when it cannot
    // open one.
    for (const char* f : {"GUI/gui_skin.tga", "GUI/Pallete.jpg", "GUI/Pointer.tga", "GUI/ColorArrow.tga", "GUI/Cur.BMP",
                          "GUI/Cur_alpha.BMP"})
        EXPECT_GT(ReadWholeFile(dir.File(f)).size(), 100u) << f;
}

TEST(DemoGui, GalleryReadsCleanlyWithEveryKind) {
    TempDir dir;
    TContentReport report;
    GenerateGui(dir.Path().string(), report);
    std::string text;
    ASSERT_TRUE(ReadGuiTextFile(dir.File("Editor/Gallery_GUI.txt").c_str(), text));
    GuiDescription reader(g_GUI);
    reader.loadPictures = false;
    EXPECT_EQ(reader.Read(text.data(), text.size(), false, &g_GUI), 1);
    // The message is built only on failure, so problems[0] is not touched when the list is empty.
    EXPECT_TRUE(reader.problems.empty()) << reader.problems[0].line << ": " << reader.problems[0].message;
    std::set<std::string> kinds, ids;
    // A std::function, captured by reference, lets the lambda call itself for each child.
    std::function<void(Base_Widget*)> walk = [&](Base_Widget* w) {
        kinds.insert(w->GetKindName());
        for (int i = 0; i < w->GetChildCount(); ++i) walk(w->GetChild(i));
    };
    walk(g_GUI.FindByID("IDD_GALLERY"));
    for (const char* k : {"Window", "Static", "Button", "WinButton", "Slider", "ScrollBar", "ListBox", "EditBox",
                          "TabControl", "Panel", "Rollout", "RolloutCollector"})
        EXPECT_TRUE(kinds.count(k)) << k;
    // insert reports false in second when the id is already in the set.
    for (const TGuiIdUse& use : reader.ids) EXPECT_TRUE(ids.insert(use.id).second) << use.id << " used twice";
    // g_GUI outlives this test, so widgets left in it would still be there for later ones.
    g_GUI.DestroyChildren();
}
