// Every panel that opens the colour picker on a node's colour: the node
// deleted, or the scene loaded again, while the picker is open leaves the
// picker nothing of the node to write into (the sanitizer build sees any
// write into a node that is gone), and the picker still closes as usual.
#include <string>

#include <gtest/gtest.h>

#include "PanelTestSteps.h"

namespace {
class ColourPickerTest : public PanelTest {};

struct PickerCase {
    const char* type;
    const char* swatch;
};

const PickerCase kPickerCases[] = {
    {"Model", "IDEMD_CLR"},     {"PointLight", "IDPL_CLR"}, {"Fade", "IDFade_CLR"},
    {"FlatOcean", "IDFOC_CLR"}, {"Ocean", "IDOC_CLR1"},     {"Ocean", "IDOC_CLR2"},
    {"Terrain", "IDTR_FGCLR"},
};
}  // namespace

TEST_F(ColourPickerTest, ANodeDeletedOrReloadedUnderTheOpenPickerIsNotWrittenInto) {
    const std::string path = dir.File("picker.xml");
    for (const PickerCase& c : kPickerCases)
        for (bool reload : {false, true}) {
            SCOPED_TRACE(std::string(c.type) + " " + c.swatch + (reload ? ", scene loaded again" : ", node deleted"));
            app->editing.NewScene();
            Frame();
            AddNode(c.type);
            TNode* node = g_Scene.selectedNode;
            ASSERT_TRUE(node);
            if (reload) {
                ASSERT_NO_FATAL_FAILURE(SaveAs(path));
            }
            ASSERT_NO_FATAL_FAILURE(DoubleClickOn(c.swatch));
            ASSERT_EQ(g_GUI.BuiltInMode(), 1) << "the swatch opens the picker";
            if (reload) {
                app->editing.NewScene();
                ASSERT_TRUE(app->editing.LoadSceneFile(path));
            } else {
                app->editing.DeleteNode(node);
            }
            Frame();
            ClickOn("IDD_CPKR_PALLETE");
            Frames(2);
            ClickOn("IDD_CPKR_OK");
            EXPECT_EQ(g_GUI.BuiltInMode(), 0);
            Frames(2);
        }
}
