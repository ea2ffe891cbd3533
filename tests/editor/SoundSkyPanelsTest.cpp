// The panels of Music, Sound, SkyBox, Sun and Fade, worked through their
// controls: files chosen in the dialogs (a missing one logs one line and
// the node goes on), toggles, distances, sliders with their values shown,
// the colour swatch and rollouts, saved and shown again after loading.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "PanelTestSteps.h"
#include "audio/TNode_Music.h"
#include "audio/TNode_Sound.h"
#include "editor/panels/sky/TFadePanel.h"
#include "engine/render/TTextureManager.h"
#include "engine/Manipulator.h"
#include "nodes/sky/TNode_Fade.h"
#include "nodes/sky/TNode_SkyBox.h"
#include "nodes/sky/TNode_Sun.h"
#include "scene/TNode_Triger.h"

namespace {
// Checks that a panel and its node agree in both directions: input goes in through the GUI, the
// node's fields are read after it, and the controls' texts and positions are compared with those
// fields. The fixture supplies demo files, dialog answers and the two-decimal text that the slider
// labels must match. Four of the tests also save the scene, empty it and load it again, so they
// copy the values they need into locals first and look the node up by name afterwards. The tests
// work on the global scene, GUI and texture manager, and on a folder that holds the scenes and the
// log.
class MediaPanelTest : public PanelTest {
protected:
    // A folder of the demo's Data tree copied into the test's.
    void CopyDemo(const char* sub) {
        const std::filesystem::path from = std::filesystem::path(VELMOR_DEMO_DIR) / "Data" / sub;
        const std::filesystem::path to = dir.Path() / "Data" / sub;
        // The nested folders must exist first: copy makes at most the last directory itself, so
        // "Textures/SkyBox" would fail without its parent.
        std::filesystem::create_directories(to);
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                             std::filesystem::copy_options::overwrite_existing);
    }
    // A file outside the project's folders (the dialog only answers files that exist).
    std::string Outside(const std::string& relative) {
        // The file really exists, so the dialog accepts it, but only at this path. The panels keep
        // just its name, so "elsewhere/gone.ogg" is later looked for as Data\Sound\gone.ogg, where
        // there is nothing.
        const std::string path = dir.File(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteWholeFile(path, "not a sound or a picture");
        return path;
    }
    // The answer is queued before the click because the click is what opens the dialog and takes
    // it. An empty path stands for a cancelled dialog.
    void Choose(const char* button, const std::string& path) {
        ScriptedFileAnswers::Push(path);
        ClickOn(button);
    }
    // Formats a value as the slider labels do, so 0.3 gives "0.30". Comparing with the node's
    // actual value keeps the label checks exact even though the slider's position is only
    // approximate.
    static std::string Two(float v) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", double(v));
        return text;
    }
};
}  // namespace

TEST_F(MediaPanelTest, MusicFilesAndVolumeAreChosenSavedAndShownAgain) {
    CopyDemo("Sound");
    AddNode("Music");
    auto* m = dynamic_cast<TNode_Music*>(g_Scene.selectedNode);
    ASSERT_TRUE(m);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Music"));
    // The button doubles as the display of the file: it reads "Load" while none is set and the
    // stored path afterwards.
    EXPECT_STREQ(g_GUI.GetText("IDDMSC_Start"), "Load");
    Choose("IDDMSC_Start", dir.File("Data/Sound/intro.ogg"));
    Choose("IDDMSC_Loop", dir.File("Data/Sound/loop.ogg"));
    // The absolute path from the dialog is stored relative to the project and with backslashes,
    // whatever separators the test passed in.
    EXPECT_STREQ(m->startFile, "Data\\Sound\\intro.ogg");
    EXPECT_STREQ(m->loopFile, "Data\\Sound\\loop.ogg");
    EXPECT_STREQ(g_GUI.GetText("IDDMSC_Loop"), "Data\\Sound\\loop.ogg");

    // A file outside the sound folder is named as if it were there (as the
    // scene stores it) and is missing there: one
    // log line, no stream, and the node goes on.
    Choose("IDDMSC_Loop", Outside("elsewhere/gone.ogg"));
    EXPECT_STREQ(m->loopFile, "Data\\Sound\\gone.ogg");
    EXPECT_EQ(m->loopStream, -1);
    Frames(2);
    // The count covers the whole log, so a load tried and logged again on each frame would show up
    // here as more than one line.
    EXPECT_EQ(LogLinesWith("gone.ogg"), 1);
    Choose("IDDMSC_Loop", "");  // cancelled: nothing changes
    EXPECT_STREQ(m->loopFile, "Data\\Sound\\gone.ogg");
    Choose("IDDMSC_Loop", dir.File("Data/Sound/loop.ogg"));

    Slide("IDDMSC_Volume", 0.3f);
    Frame();
    // Slide clicks at a fraction of the control's whole rectangle, so the value is only required
    // to lie near that fraction. Later checks use the value really reached.
    EXPECT_NEAR(m->volume, 0.3f, 0.12f);
    EXPECT_EQ(g_GUI.GetText("IDDMSC_Volume_Value"), Two(m->volume));
    // Copied now because Reload empties the scene, after which m must not be used.
    const float volume = m->volume;
    Shot("panel_music");

    const std::string path = dir.File("Data/Scenes/music.xml");
    SaveAs(path);
    auto* back = dynamic_cast<TNode_Music*>(Reload(path, "Music_0"));
    ASSERT_TRUE(back);
    EXPECT_STREQ(g_GUI.GetText("IDDMSC_Start"), "Data\\Sound\\intro.ogg");
    EXPECT_STREQ(g_GUI.GetText("IDDMSC_Loop"), "Data\\Sound\\loop.ogg");
    EXPECT_NEAR(back->volume, volume, 1e-5);
    // The slider counts in hundredths, so a volume of 0.30 belongs at position 30; lround avoids
    // an off-by-one when the float product falls just below a whole number.
    EXPECT_EQ(g_GUI.GetPos("IDDMSC_Volume"), int(std::lround(volume * 100)));
}

TEST_F(MediaPanelTest, SoundFileTogglesDistancesAndVolumeAreSavedAndShownAgain) {
    CopyDemo("Sound");
    AddNode("Sound");
    auto* s = dynamic_cast<TNode_Sound*>(g_Scene.selectedNode);
    ASSERT_TRUE(s);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Sound"));
    EXPECT_STREQ(g_GUI.GetText("IDDSND_Dist"), "30.000");
    EXPECT_STREQ(g_GUI.GetText("IDDSND_FallDist"), "10.000");

    Choose("IDDSND_SFX", Outside("nowhere/none.wav"));
    EXPECT_STREQ(s->soundFile, "Data\\Sound\\none.wav");
    Frames(2);
    EXPECT_EQ(LogLinesWith("none.wav"), 1);
    Choose("IDDSND_SFX", dir.File("Data/Sound/chime.wav"));
    EXPECT_STREQ(s->soundFile, "Data\\Sound\\chime.wav");
    EXPECT_STREQ(g_GUI.GetText("IDDSND_SFX"), "Data\\Sound\\chime.wav");

    ClickOn("IDDSND_3D");
    ClickOn("IDDSND_Looped");
    // The node's flags are checked straight after the clicks, the check boxes only after another
    // frame.
    EXPECT_FALSE(s->is3D);
    EXPECT_TRUE(s->looped);
    Frame();
    EXPECT_EQ(g_GUI.GetCheck("IDDSND_3D"), 0);
    EXPECT_EQ(g_GUI.GetCheck("IDDSND_Looped"), 1);
    // The text arrives key by key, so the box passes through "5" and "50" on its way to "50.5";
    // only the final value is checked.
    Retype("IDDSND_Dist", "50.5");
    Retype("IDDSND_FallDist", "12");
    Frame();
    EXPECT_FLOAT_EQ(s->distance, 50.5f);
    EXPECT_FLOAT_EQ(s->distToFall, 12.0f);
    Slide("IDDSND_Volume", 0.8f);
    Frame();
    EXPECT_NEAR(s->volume, 0.8f, 0.12f);
    EXPECT_EQ(g_GUI.GetText("IDDSND_Volume_Value"), Two(s->volume));
    const float volume = s->volume;
    Shot("panel_sound");

    const std::string path = dir.File("Data/Scenes/sound.xml");
    SaveAs(path);
    auto* back = dynamic_cast<TNode_Sound*>(Reload(path, "Sound_0"));
    ASSERT_TRUE(back);
    EXPECT_STREQ(g_GUI.GetText("IDDSND_SFX"), "Data\\Sound\\chime.wav");
    EXPECT_STREQ(g_GUI.GetText("IDDSND_Dist"), "50.500");
    EXPECT_STREQ(g_GUI.GetText("IDDSND_FallDist"), "12.000");
    EXPECT_EQ(g_GUI.GetCheck("IDDSND_3D"), 0);
    EXPECT_EQ(g_GUI.GetCheck("IDDSND_Looped"), 1);
    EXPECT_NEAR(back->volume, volume, 1e-5);
    EXPECT_FALSE(back->is3D);
    EXPECT_TRUE(back->looped);
}

TEST_F(MediaPanelTest, SkyBoxSidesAreChosenFromTheListSavedAndShownAgain) {
    CopyDemo("Textures/SkyBox");
    AddNode("SkyBox");
    auto* sky = dynamic_cast<TNode_SkyBox*>(g_Scene.selectedNode);
    ASSERT_TRUE(sky);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_SkyBox"));
    EXPECT_EQ(Rows("IDSB_Sides"), (std::vector<std::string>{"Front Side", "Back Side", "Right Side", "Left Side",
                                                            "Up Side", "Down Side"}));
    EXPECT_EQ(g_GUI.GetCurSel("IDSB_Sides"), 0);
    EXPECT_STREQ(g_GUI.GetText("IDSB_Load"), "Not Loaded");
    // Listed in the order of the list's rows, so one index serves the row, the file and the node's
    // side.
    const char* files[] = {"sky_front.tga", "sky_back.tga", "sky_right.tga",
                           "sky_left.tga",  "sky_up.tga",   "sky_down.tga"};
    for (int i = 0; i < TNode_SkyBox::kSides; ++i) {
        // The row comes first because the load button acts on the selected side.
        ClickRow("IDSB_Sides", i);
        EXPECT_EQ(sky->selectedSide, i);
        Choose("IDSB_Load", dir.File(std::string("Data/Textures/SkyBox/") + files[i]));
        // A side stores the bare file name, unlike the sound nodes, which store the path from Data
        // on.
        EXPECT_STREQ(sky->sides[0][i].file, files[i]);
        EXPECT_TRUE(g_Textures.IsLoaded(sky->sides[0][i].texture.index)) << files[i];
        EXPECT_STREQ(g_GUI.GetText("IDSB_Load"), files[i]);
        // The preview must show the very texture the face uses, hence the comparison of indices.
        EXPECT_EQ(g_GUI.FindByID("IDSB_Tex")->GetPicture().index, sky->sides[0][i].texture.index);
    }
    // A texture that is not in the sky-box folder: one log line, the face
    // drawn untextured, the editor goes on.
    ClickRow("IDSB_Sides", 2);
    Choose("IDSB_Load", Outside("other/missing.tga"));
    EXPECT_STREQ(sky->sides[0][2].file, "missing.tga");
    EXPECT_FALSE(g_Textures.IsLoaded(sky->sides[0][2].texture.index));
    Frames(3);
    EXPECT_EQ(LogLinesWith("missing.tga"), 1);
    // Puts the right side back, so that all six names match the list again after loading.
    Choose("IDSB_Load", dir.File("Data/Textures/SkyBox/sky_right.tga"));
    Shot("panel_skybox");

    const std::string path = dir.File("Data/Scenes/sky.xml");
    SaveAs(path);
    auto* back = dynamic_cast<TNode_SkyBox*>(Reload(path, "SkyBox_0"));
    ASSERT_TRUE(back);
    for (int i = 0; i < TNode_SkyBox::kSides; ++i) EXPECT_STREQ(back->sides[0][i].file, files[i]);
    // After the reload the first side is the selected one, so the button names the front picture
    // without a click on the list.
    EXPECT_STREQ(g_GUI.GetText("IDSB_Load"), "sky_front.tga");
    ClickRow("IDSB_Sides", 3);
    EXPECT_STREQ(g_GUI.GetText("IDSB_Load"), "sky_left.tga");
}

TEST_F(MediaPanelTest, FadeSlidersSwatchAndRolloutsKeepTheColourWithinRange) {
    AddNode("Fade");
    auto* f = dynamic_cast<TNode_Fade*>(g_Scene.selectedNode);
    ASSERT_TRUE(f);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Fade"));
    Slide("IDFade_R", 0.2f);
    Slide("IDFade_G", 0.5f);
    Slide("IDFade_B", 0.9f);
    Frame();
    EXPECT_NEAR(f->R, 0.2f, 0.12f);
    EXPECT_NEAR(f->G, 0.5f, 0.12f);
    EXPECT_NEAR(f->B, 0.9f, 0.12f);
    EXPECT_EQ(g_GUI.GetText("IDFade_G_Value"), Two(f->G));
    EXPECT_EQ(g_GUI.FindByID("IDFade_CLR")->GetColor(), TFadePanel::SwatchColour(f->R, f->G, f->B));
    // The bytes run alpha, red, green, blue. Half green is 0.5 x 255 = 127.5, which is cut to 127
    // (7F) and not rounded up to 80.
    EXPECT_EQ(TFadePanel::SwatchColour(1, 0.5f, 0), 0xFFFF7F00u);
    // The rollout of R shows what the slider set.
    char r[16];
    // The rollout shows four decimals, where the slider's label shows two, so it needs its own
    // format.
    std::snprintf(r, sizeof r, "%4.4f", double(f->R));
    EXPECT_STREQ(g_GUI.GetText("rollout_widget_IDD_Fade1"), r);

    // A value typed into a rollout is held to 0..1 as the scene reader holds it.
    Retype("rollout_widget_IDD_Fade3", "7");
    Key(DIK_RETURN);
    Frame();
    EXPECT_FLOAT_EQ(f->G, 1.0f);
    // The typed 7 has become 1, and the slider and the rollout must both follow the held value:
    // position 100 and "1.0000".
    EXPECT_EQ(g_GUI.GetPos("IDFade_G"), 100);
    EXPECT_STREQ(g_GUI.GetText("rollout_widget_IDD_Fade3"), "1.0000");
    const float red = f->R, blue = f->B;

    Shot("panel_fade");

    const std::string path = dir.File("Data/Scenes/fade.xml");
    SaveAs(path);
    auto* back = dynamic_cast<TNode_Fade*>(Reload(path, "Fade_0"));
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->R, red, 1e-5);
    EXPECT_FLOAT_EQ(back->G, 1.0f);
    EXPECT_NEAR(back->B, blue, 1e-5);
    EXPECT_EQ(g_GUI.GetPos("IDFade_B"), int(std::lround(blue * 100)));
    EXPECT_EQ(g_GUI.GetText("IDFade_R_Value"), Two(red));
}

TEST_F(MediaPanelTest, SunPanelShowsAndTheManipulatorTurnsTheSun) {
    AddNode("Sun");
    auto* sun = dynamic_cast<TNode_Sun*>(g_Scene.selectedNode);
    ASSERT_TRUE(sun);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Sun"));
    ASSERT_TRUE(sun->manipulator);
    Matrix turned;
    // A quarter turn in the y-z plane: the cosine entries become 0 and the sine entries 1 and -1,
    // which makes row 1 point along z.
    turned.m[1][1] = 0, turned.m[1][2] = 1, turned.m[2][1] = -1, turned.m[2][2] = 0;
    sun->manipulator->orientation = turned;
    sun->manipulator->position = {1, 2, 3};
    // Carries the manipulator's placement into the node; SyncManipulator below goes the other way.
    sun->ApplyManipulator();
    Frame();
    EXPECT_FLOAT_EQ(sun->rotation.m[1][2], 1.0f);
    EXPECT_FLOAT_EQ(sun->position.y, 2.0f);
    const Vec3 d = sun->Direction();
    EXPECT_NEAR(d.z, 1.0f, 1e-5);
    // The manipulator's turn is wiped first, so the 1 found after the sync can only have come from
    // the node's own rotation.
    sun->manipulator->orientation = Matrix();
    sun->SyncManipulator();
    EXPECT_FLOAT_EQ(sun->manipulator->orientation.m[1][2], 1.0f);
}

// The colour picker writes into the fade's colour every frame while it is
// open: the editing keys that delete or replace nodes wait until it closes.
TEST_F(MediaPanelTest, TheFadeOutlivesTheColourPickerOpenOnIt) {
    AddNode("Fade");
    auto* f = dynamic_cast<TNode_Fade*>(g_Scene.selectedNode);
    ASSERT_TRUE(f);
    // A failed ASSERT inside a helper only leaves the helper; this wrapper ends the test as well.
    ASSERT_NO_FATAL_FAILURE(DoubleClickOn("IDFade_CLR"));
    ASSERT_EQ(g_GUI.BuiltInMode(), 1) << "the swatch's double click opens the picker";
    Key(DIK_DELETE);
    Key(DIK_N, {DIK_LCONTROL});
    Frames(3);
    // Only the pointers are compared, so the check itself does not read through f.
    ASSERT_EQ(g_Scene.selectedNode, f) << "the fade is still there while the picker is open";
    ClickOn("IDD_CPKR_OK");
    EXPECT_EQ(g_GUI.BuiltInMode(), 0);
    // The same key works once the picker is closed, which shows that the picker was what held it
    // back.
    Key(DIK_DELETE);
    EXPECT_EQ(g_Scene.selectedNode, nullptr);
}

// A box shows its number to three decimals; selecting a node whose value
// has more (a scene file may hold six) leaves the value as it was, until
// the box is edited.
TEST_F(MediaPanelTest, ShowingAValueRoundedNeverRoundsTheNodesOwn) {
    AddNode("Sound");
    auto* s = dynamic_cast<TNode_Sound*>(g_Scene.selectedNode);
    // Adding a node selects it, so s has to be fetched before this line moves the selection on.
    AddNode("Triger");
    auto* t = dynamic_cast<TNode_Triger*>(g_Scene.selectedNode);
    ASSERT_TRUE(s && t);
    s->distance = 30.123456f;
    s->distToFall = 7.654321f;
    t->timeToSend = 1.234567f;
    // Each node is shown for several frames, time enough for a panel to write its text back. The
    // trigger comes last and stays selected, so its delay box can be read below.
    for (TNode* n : {static_cast<TNode*>(s), static_cast<TNode*>(t)}) {
        app->editing.SelectNode(n, nullptr);
        Frames(3);
    }
    EXPECT_STREQ(g_GUI.GetText("IDTRG_Delay"), "1.235");
    // A value read back from its box would be 30.123, far outside the few float steps that
    // EXPECT_FLOAT_EQ allows.
    EXPECT_FLOAT_EQ(s->distance, 30.123456f);
    EXPECT_FLOAT_EQ(s->distToFall, 7.654321f);
    EXPECT_FLOAT_EQ(t->timeToSend, 1.234567f);
    Retype("IDTRG_Delay", "2");
    Frame();
    EXPECT_FLOAT_EQ(t->timeToSend, 2.0f);
}
