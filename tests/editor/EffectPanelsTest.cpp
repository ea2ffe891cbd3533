// The panels of the particle emitters, the two oceans and the billboards as
// a user drives them: each type made from the type panel, its controls
// changed, the scene saved, the file checked for what the controls said,
// loaded again and the panel showing the same; values typed into the value
// rollouts held to what the scene file's reader keeps; billboards added and
// picked in the view; the emitter's cone drawn only while selected; the
// ocean taking the cube map Ctrl+J captured.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/TestUtil.h"
#include "editor/EditorFixture.h"
#include "editor/panels/particles/PanelTextureFile.h"
#include "editor/panels/particles/TModelEmitterPanel.h"
#include "engine/render/TRenderDevice.h"
#include "engine/render/TTextureManager.h"
#include "nodes/particles/TNode_ParticaleEmmiter.h"
#include "nodes/particles/TNode_ParticaleModelEmmiter.h"
#include "nodes/sky/TNode_BillBoards.h"
#include "nodes/water/TNode_FlatOcean.h"
#include "nodes/water/TNode_Ocean.h"
#include "platform/GfxDevice.h"
#include "platform/ImageCodec.h"
#include "scene/TNode_Desc.h"
#include "scene/TValueContainer.h"

namespace {
// The element's val attribute as the scene file holds it ("" when absent).
std::string Val(const std::string& file, const std::string& element, size_t from = 0) {
    // The match takes in the opening bracket and the val attribute straight after the name, so
    // asking for B does not stop at an element whose name merely begins or ends with B. The first
    // match from the offset on wins, so with several nodes in a file the caller passes where its
    // node begins.
    const std::string open = "<" + element + " val=\"";
    const size_t at = file.find(open, from);
    if (at == std::string::npos) return "";
    const size_t start = at + open.size();
    // Without a closing quote find gives npos, the length becomes huge and substr cuts it down to
    // the end of the file.
    return file.substr(start, file.find('"', start) - start);
}

// A 16 by 16 picture of one colour, its folders made on the way. The ASSERT leaves this helper
// alone: a failed write marks the test as failed, but the caller carries on.
void WritePicture(const std::string& path, uint32_t argb) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::vector<uint32_t> px(16 * 16, argb);
    ASSERT_TRUE(WritePngFile(path, px, 16, 16));
}
}  // namespace

// The helpers work on whatever node is selected and go through the widgets and the pointer, so a
// value reaches a node by the path a user takes. Those holding an ASSERT return early by
// themselves; a caller that must not go on after a failure wraps the call in
// ASSERT_NO_FATAL_FAILURE, as the tests do with Reload.
class EffectPanelsTest : public EditorTest {
protected:
    // SaveAs writes this path and Reload reads it, so SaveAs has to come first.
    std::string scene;
    void SetUp() override {
        EditorTest::SetUp();
        scene = dir.File("Data/Scenes/effects.xml");
    }
    // The selected node's rollout box of a value, typed into and finished with Enter.
    void TypeIntoRollout(const char* value, const char* text) {
        // A node has to be selected beforehand; the container comes from its description and names
        // the widget that edits each value.
        TValueContainer* values = g_Scene.selectedNode->GetDesc()->GetValueContainer();
        ASSERT_TRUE(values);
        const char* box = nullptr;
        for (const TValueContainer::Entry& e : values->Entries())
            if (std::strcmp(e.name, value) == 0) box = e.widgetId;
        // Null means that no entry has this name, an empty id that the entry has no box to type
        // into.
        ASSERT_TRUE(box && *box) << value;
        ASSERT_TRUE(g_GUI.IsWidgetShown(box)) << box;
        ClickOn(box);
        g_GUI.SetText(box, text);
        Key(DIK_RETURN);
    }
    // The box's text and not the node's value, so that a test sees whether the panel was refreshed
    // after a value was held to its limits. An unknown name gives a question mark, which matches
    // no number a test expects.
    std::string RolloutText(const char* value) {
        TValueContainer* values = g_Scene.selectedNode->GetDesc()->GetValueContainer();
        for (const TValueContainer::Entry& e : values->Entries())
            if (std::strcmp(e.name, value) == 0) return g_GUI.GetText(e.widgetId);
        return "?";
    }
    // The pointer at fraction f across a widget, pressed and released there.
    void Slide(const char* id, float f) {
        Base_Widget* w = g_GUI.FindByID(id);
        ASSERT_TRUE(w && g_GUI.IsWidgetShown(id)) << id;
        const GUI_Rect r = w->ScreenRect(false);
        // Screen positions are fractions of the window: a slider at x 0.8 and 0.1 wide is pressed
        // at 0.85 for f 0.5. For the end stops the tests pass 0.001 and 0.999, which keeps the
        // press inside the widget's edges.
        Click(r.x + r.w * f, r.y + r.h / 2);
    }
    void SaveAs() {
        // Queued before the click, because the click is what asks for a file name.
        ScriptedFileAnswers::Push(scene);
        ClickOn("IDCP_SaveAs");
        ASSERT_TRUE(std::filesystem::exists(scene)) << app->editing.LastMessage();
    }
    void Reload() {
        // The scene is emptied first, so whatever stands in it afterwards came from the file. Node
        // pointers taken before this call no longer belong to the scene and have to be fetched
        // again, through Last or the selection.
        ClickOn("IDCP_New");
        ASSERT_TRUE(g_Scene.objects.empty());
        ScriptedFileAnswers::Push(scene);
        ClickOn("IDCP_Load");
        ASSERT_FALSE(g_Scene.objects.empty()) << app->editing.LastMessage();
    }
    void Select(TNode* n) {
        app->editing.SelectNode(n, nullptr);
        // The frame lets the panels follow the new selection before a test reads them; null
        // selects nothing.
        Frame();
    }
    // The node added last is also the last one after loading, so a test that makes a model and
    // then an emitter gets the emitter here.
    TNode* Last() { return g_Scene.objects.empty() ? nullptr : g_Scene.objects.back(); }
};

TEST_F(EffectPanelsTest, SpriteEmitterTextureAlphaAndRolloutsSaveAndComeBack) {
    // Red 255, green 128, blue 64: far enough apart for the pixel check below to tell this texture
    // from a grey or white box.
    WritePicture(dir.File("Data/Textures/spark.png"), 0xFFFF8040);
    AddNode("ParticaleBoxEmmiter");
    // AddNode leaves the new node selected. The box emitter is reached through the plain emitter's
    // class, so the cast alone does not tell the two types apart; the panel checks below do.
    auto* e = dynamic_cast<TNode_ParticaleEmmiter*>(g_Scene.selectedNode);
    ASSERT_TRUE(e);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_ParticaleBoxEmmiter"));
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_ParticaleEmmiter"));
    EXPECT_EQ(g_Scene.manipulator.scaleMode, 2) << "a box is scaled side by side";
    Shot("sprite_emitter");

    ScriptedFileAnswers::Push(dir.File("Data/Textures/spark.png"));
    ClickOn("IDPRBE_Load");
    EXPECT_STREQ(e->TexName, "spark.png");
    EXPECT_STREQ(g_GUI.GetText("IDPRBE_Load"), "spark.png");
    ASSERT_GE(e->texture.index, 0);
    EXPECT_TRUE(g_Textures.IsLoaded(e->texture.index));
    // The picture shows the texture: orange.
    Frame();
    {
        float x = 0, y = 0;
        ASSERT_TRUE(Centre("IDPRBE_Tex", x, y));
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        // Centre gives fractions, turned here into a row and a column: in an 800 by 600 picture
        // 0.5 and 0.25 become column 400 of row 150, which is element 150 * 800 + 400 = 120400.
        const uint32_t p = px[size_t(y * float(h)) * w + size_t(x * float(w))];
        // Limits instead of exact values: 255 was written for red and 64 for blue, and drawing may
        // shift them a little.
        EXPECT_GT((p >> 16) & 0xFF, 200u) << std::hex << p;
        EXPECT_LT(p & 0xFF, 110u) << std::hex << p;
    }
    ClickOn("IDPRBE_Alpha");
    EXPECT_TRUE(e->UseAlpha);
    EXPECT_EQ(g_GUI.GetCheck("IDPRBE_Alpha"), 1);

    TypeIntoRollout("Gravity", "2.5");
    EXPECT_FLOAT_EQ(e->sim.spawn.Gravity, 2.5f);
    TypeIntoRollout("MaxTimeLife", "3.75");
    EXPECT_FLOAT_EQ(e->sim.spawn.MaxTimeLife, 3.75f);
    // Past what the reader keeps: held there, and the box shows what was kept.
    TypeIntoRollout("NumPerSpawn", "100000");
    EXPECT_EQ(e->sim.spawn.NumPerSpawn, TParticleSimulation::kSlots);
    EXPECT_EQ(RolloutText("NumPerSpawn"), "400");
    TypeIntoRollout("WhenBlend", "-3");
    EXPECT_FLOAT_EQ(e->sim.spawn.WhenBlend, 0.0f);
    // A box shows four decimals and the scene file holds six, so the same value is compared as
    // 2.5000 in the panel and as 2.500000 in the file.
    EXPECT_EQ(RolloutText("WhenBlend"), "0.0000");

    SaveAs();
    const std::string file = ReadWholeFile(scene);
    EXPECT_EQ(Val(file, "TexName"), "spark.png");
    EXPECT_EQ(Val(file, "UseAlpha"), "1");
    EXPECT_EQ(Val(file, "Gravity"), "2.500000");
    EXPECT_EQ(Val(file, "MaxTimeLife"), "3.750000");
    EXPECT_EQ(Val(file, "NumPerSpawn"), "400");

    ASSERT_NO_FATAL_FAILURE(Reload());
    Select(Last());
    // The old pointer belongs to the scene before the reload, so the node is taken anew. From here
    // the panel is what gets checked, since it has to be filled from the loaded node.
    e = dynamic_cast<TNode_ParticaleEmmiter*>(g_Scene.selectedNode);
    ASSERT_TRUE(e);
    EXPECT_STREQ(g_GUI.GetText("IDPRBE_Load"), "spark.png");
    EXPECT_EQ(g_GUI.GetCheck("IDPRBE_Alpha"), 1);
    EXPECT_EQ(RolloutText("Gravity"), "2.5000");
    EXPECT_EQ(RolloutText("NumPerSpawn"), "400");
}

TEST_F(EffectPanelsTest, AMissingTextureChosenIsOneLogLineAndTheEmitterKeepsDrawing) {
    AddNode("ParticaleEmmiter");
    auto* e = dynamic_cast<TNode_ParticaleEmmiter*>(g_Scene.selectedNode);
    ASSERT_TRUE(e);
    // A file of that name that holds no picture.
    std::filesystem::create_directories(dir.File("Data/Textures"));
    WriteWholeFile(dir.File("Data/Textures/broken.png"), "not a picture");
    // The log as it stood before; what lies past this length later was written by the choice of
    // the broken file.
    const std::string log = ReadWholeFile(dir.File("Log.txt"));
    ScriptedFileAnswers::Push(dir.File("Data/Textures/broken.png"));
    ClickOn("IDPRE_Load");
    EXPECT_STREQ(e->TexName, "broken.png");
    const std::string added = ReadWholeFile(dir.File("Log.txt")).substr(log.size());
    // Line ends are counted, so a second message or a message over two lines would both fail.
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    EXPECT_NE(added.find("broken.png"), std::string::npos) << added;
    Frames(3);
    // Particles must both live and be drawn: the simulation running on without anything on the
    // screen would pass the first check alone.
    EXPECT_GT(e->sim.Living(), 0);
    EXPECT_GT(e->LastDrawn(), 0);
}

TEST_F(EffectPanelsTest, ModelEmitterSlidersAndModelListSaveAndComeBack) {
    AddNode("Model");
    // Named in the node panel, as the next selection takes it.
    g_GUI.SetText("IDNE_NAME", "pebble");
    AddNode("ParticaleModelEmmiter");
    auto* e = dynamic_cast<TNode_ParticaleModelEmmiter*>(g_Scene.selectedNode);
    ASSERT_TRUE(e);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_ParticaleModelEmmiter"));
    ASSERT_EQ(g_GUI.GetCount("IDPRMD_MDName"), 1);
    EXPECT_STREQ(g_GUI.GetString("IDPRMD_MDName", 0), "pebble");
    // The model is offered but not chosen by itself: -1 is no selection, and the emitter has no
    // model until a row is clicked.
    EXPECT_EQ(g_GUI.GetCurSel("IDPRMD_MDName"), -1);
    Shot("model_emitter");

    Slide("IDPRMD_SPNM_SL", 0.5f);
    // The slider starts at 0 but the emitter at one particle, so position 99 would mean 100
    // particles. After the reload the position is expected at count - 1 for the same reason.
    const int count = g_GUI.GetPos("IDPRMD_SPNM_SL") + 1;
    EXPECT_GT(count, 10);
    EXPECT_EQ(e->sim.spawn.NumPerSpawn, count);
    EXPECT_EQ(std::string(g_GUI.GetText("IDPRMD_SPNM_SL_Value")), std::to_string(count));
    // The cone's ends hold each other: the lower one cannot pass the upper.
    Slide("IDPRMD_MAXCONE_SL", 0.25f);
    const float maxCone = e->sim.spawn.SpawnMaxConus;
    EXPECT_NEAR(maxCone, float(g_GUI.GetPos("IDPRMD_MAXCONE_SL")), 1e-4);
    // The order matters: the upper end was set to about a quarter of its slider first, so asking
    // for nine tenths here runs into it and the lower end stops at exactly the upper one.
    Slide("IDPRMD_MINCONE_SL", 0.9f);
    EXPECT_FLOAT_EQ(e->sim.spawn.SpawnMinConus, maxCone);
    Slide("IDPRMD_MxLf_SL", 0.3f);
    const float life = e->sim.spawn.MaxTimeLife;
    // Tenths of a second or more: position 0 gives 0.1 and position 29 gives 3.0, so a lifetime of
    // zero cannot be set with the slider.
    EXPECT_NEAR(life, float(g_GUI.GetPos("IDPRMD_MxLf_SL")) * 0.1f + 0.1f, 1e-4);
    Slide("IDPRMD_GRAV_SL", 0.999f);
    EXPECT_FLOAT_EQ(e->sim.spawn.Gravity, 10.0f);
    EXPECT_STREQ(g_GUI.GetText("IDPRMD_GRAV_SL_Value"), "10");

    float x = 0, y = 0;
    ASSERT_TRUE(Centre("IDPRMD_MDName", x, y));
    const GUI_Rect r = g_GUI.FindByID("IDPRMD_MDName")->ScreenRect(false);
    // Pressed just below the list's top edge, where the first row lies; the middle of the list may
    // be empty with a single entry in it.
    Click(r.x + r.w * 0.4f, r.y + 0.015f);
    EXPECT_STREQ(e->ModelName, "pebble");

    SaveAs();
    const std::string file = ReadWholeFile(scene);
    // Lookups start at the emitter's type name, so the model saved ahead of it cannot answer for a
    // value of the same name.
    const size_t at = file.find("ParticaleModelEmmiter");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(Val(file, "NumPerSpawn", at), std::to_string(count));
    EXPECT_EQ(Val(file, "Gravity", at), "10.000000");
    EXPECT_EQ(Val(file, "ModelName", at), "pebble");
    char expected[32];
    // Written with %f as the file's floats are. The upper end's value is expected for
    // SpawnMinConus, because the lower end was held there.
    std::snprintf(expected, sizeof expected, "%f", double(maxCone));
    EXPECT_EQ(Val(file, "SpawnMinConus", at), expected);

    ASSERT_NO_FATAL_FAILURE(Reload());
    Select(Last());
    ASSERT_TRUE(dynamic_cast<TNode_ParticaleModelEmmiter*>(g_Scene.selectedNode));
    EXPECT_EQ(g_GUI.GetPos("IDPRMD_SPNM_SL"), count - 1);
    EXPECT_EQ(g_GUI.GetPos("IDPRMD_GRAV_SL"), 50);
    EXPECT_EQ(g_GUI.GetCurSel("IDPRMD_MDName"), 0);
}

// Works on the slider table and a bare spawn structure, without an editor. A stop that came back
// as its neighbour would make the thumb jump when the panel refreshes.
TEST(ModelEmitterSliders, PositionsAndValuesRoundTripAtEveryStop) {
    // What a slider stores, refreshed, puts the slider where it was.
    for (const TModelEmitterPanel::Slider& s : TModelEmitterPanel::Sliders())
        for (int p = 0; p <= s.range; ++p) {
            // A fresh spawn for each stop, with the ends of the cone and of the lifetime set as
            // far apart as the sliders go. Otherwise one end would hold the other, as in the test
            // above, and the position read back would differ for a good reason.
            TParticleSpawn spawn;
            spawn.SpawnMinConus = 0, spawn.SpawnMaxConus = 180;
            spawn.MinTimeLife = 0.1f, spawn.MaxTimeLife = 10.1f;
            s.set(spawn, p);
            EXPECT_EQ(s.pos(spawn), p) << s.suffix;
        }
}

TEST_F(EffectPanelsTest, TheConeShowsWhileTheEmitterIsSelectedOnly) {
    AddNode("ParticaleEmmiter");
    auto* e = dynamic_cast<TNode_ParticaleEmmiter*>(g_Scene.selectedNode);
    ASSERT_TRUE(e);
    // No particles: only the icon and the cone are drawn.
    e->sim.spawn.NumPerSpawn = 0;
    e->sim.Clear();
    g_Scene.showAllIcons = false;
    MoveTo(0.02f, 0.98f);
    // Draws a frame and counts the bluish green pixels in a square of 120 by 120 around the
    // emitter's place on the screen. The square is cut at the picture's edges and at three
    // quarters of its width.
    auto cyan = [&] {
        Frame();
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        // Projected coordinates run from -1 to 1 with y upwards, while pixel rows run downwards,
        // hence 1 - s.y. In an 800 by 600 picture 0.5 and 0.5 land on column 600 and row 150.
        const Vec3 s = Vec3TransformCoord(e->position, g_Device.GetView() * g_Device.GetProjection());
        const int cx = int((s.x + 1) / 2 * float(w)), cy = int((1 - s.y) / 2 * float(h));
        int n = 0;
        for (int y = std::max(0, cy - 60); y < std::min(int(h), cy + 60); ++y)
            for (int x = std::max(0, cx - 60); x < std::min(int(w) * 3 / 4, cx + 60); ++x) {
                const uint32_t p = px[size_t(y) * w + size_t(x)];
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                // Green and blue must both exceed red by more than 40, so white and grey do not
                // count; the comparison adds 1 or 0.
                n += g > r + 40 && b > r + 40;
            }
        return n;
    };
    const int selected = cyan();
    EXPECT_GT(selected, 500);
    Select(nullptr);
    // Compared with the count while selected and not with zero, so a few stray pixels pass: from
    // 600 pixels, fewer than 30 may remain.
    EXPECT_LT(cyan(), selected / 20);
}

TEST_F(EffectPanelsTest, OceanTakesTheCubeMapCtrlJCapturedAndItsValuesSaveAndComeBack) {
    AddNode("Ocean");
    auto* o = dynamic_cast<TNode_Ocean*>(g_Scene.selectedNode);
    ASSERT_TRUE(o);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Ocean"));
    Shot("ocean");
    Key(DIK_J, {DIK_LCONTROL});
    ASSERT_TRUE(std::filesystem::exists(dir.File("cubemap.dds"))) << app->editing.LastMessage();
    ScriptedFileAnswers::Push(dir.File("cubemap.dds"));
    ClickOn("IDOC_Load");
    EXPECT_STREQ(o->cubeTexName, "cubemap.dds");
    EXPECT_STREQ(g_GUI.GetText("IDOC_Load"), "cubemap.dds");
    // The capture lies outside the textures folder, so choosing it copies it there byte for byte
    // and the scene can refer to it by name.
    EXPECT_EQ(ReadWholeFile(dir.File("Data/Textures/cubemap.dds")), ReadWholeFile(dir.File("cubemap.dds")));
    ASSERT_GE(o->cubeTexture.index, 0);
    EXPECT_TRUE(g_Textures.IsLoaded(o->cubeTexture.index));
    // A second capture from elsewhere does not overwrite the first.
    app->camera.position = {30, 8, 30};
    Key(DIK_J, {DIK_LCONTROL});
    ScriptedFileAnswers::Push(dir.File("cubemap.dds"));
    ClickOn("IDOC_Load");
    EXPECT_STREQ(o->cubeTexName, "cubemap_2.dds");
    EXPECT_TRUE(std::filesystem::exists(dir.File("Data/Textures/cubemap.dds")));

    Slide("IDOC_G2", 0.999f);
    EXPECT_FLOAT_EQ(o->G2, 1.0f);
    EXPECT_STREQ(g_GUI.GetText("IDOC_G2_Value"), "1.00");
    Slide("IDOC_R1", 0.001f);
    EXPECT_FLOAT_EQ(o->R1, 0.0f);
    TypeIntoRollout("Chopy", "0.8");
    EXPECT_FLOAT_EQ(o->lambda, 0.8f);
    // A scale the reader does not keep goes back to its default.
    TypeIntoRollout("scale", "-2");
    // Unlike the emitter's values, which stop at the nearest limit, a negative scale is replaced
    // by the default.
    EXPECT_FLOAT_EQ(o->scale, TNode_Ocean::kScale);
    EXPECT_EQ(RolloutText("scale"), "1.0000");

    SaveAs();
    const std::string file = ReadWholeFile(scene);
    EXPECT_EQ(Val(file, "cubeTexName"), "cubemap_2.dds");
    EXPECT_EQ(Val(file, "G2"), "1.000000");
    EXPECT_EQ(Val(file, "R1"), "0.000000");
    EXPECT_EQ(Val(file, "Chopy"), "0.800000");
    ASSERT_NO_FATAL_FAILURE(Reload());
    Select(Last());
    o = dynamic_cast<TNode_Ocean*>(g_Scene.selectedNode);
    ASSERT_TRUE(o);
    EXPECT_STREQ(g_GUI.GetText("IDOC_Load"), "cubemap_2.dds");
    EXPECT_TRUE(g_Textures.IsLoaded(o->cubeTexture.index));
    // The colour sliders go in hundredths, so 1.0 is position 100.
    EXPECT_EQ(g_GUI.GetPos("IDOC_G2"), 100);
    EXPECT_EQ(RolloutText("Chopy"), "0.8000");
}

TEST_F(EffectPanelsTest, FlatOceanColourAndAPickerLeftOpenOverAClearedScene) {
    AddNode("FlatOcean");
    auto* o = dynamic_cast<TNode_FlatOcean*>(g_Scene.selectedNode);
    ASSERT_TRUE(o);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_FlatOcean"));
    // Every stop of the slider keeps its thumb where it was put.
    for (float f = 0.05f; f < 1; f += 0.0625f) {
        Slide("IDFOC_B", f);
        Frame();
        EXPECT_NEAR(o->B, float(g_GUI.GetPos("IDFOC_B")) * 0.01f, 1e-6) << f;
    }
    Frame();
    Base_Widget* swatch = g_GUI.FindByID("IDFOC_CLR");
    ASSERT_TRUE(swatch);
    // Full alpha, then red, green and blue in a byte each, cut and not rounded: 0.5 becomes 127,
    // not 128. With channels between 0 and 1 no byte carries into the next, so adding does the
    // work of combining bits.
    const uint32_t expected = 0xFF000000u + uint32_t(o->R * 255) * 65536u + uint32_t(o->G * 255) * 256u + uint32_t(o->B * 255);
    EXPECT_EQ(swatch->GetColor(), expected);
    SaveAs();
    char b[32];
    // Kept beyond this check: the last line reads the number back from this text, since by then
    // the node that o points to has been replaced by the loaded one.
    std::snprintf(b, sizeof b, "%f", double(o->B));
    EXPECT_EQ(Val(ReadWholeFile(scene), "B"), b);

    // The picker over the swatch, and the scene loaded again under it: the
    // picker writes into nothing that is gone.
    float x = 0, y = 0;
    ASSERT_TRUE(Centre("IDFOC_CLR", x, y));
    MoveTo(x, y);
    // Two presses within one moment: a double click.
    for (bool down : {true, false, true, false}) {
        // Each press and each release gets a frame of its own, so that the four changes are seen
        // one after another and not just the last state.
        platform.OnMouseButton(0, down);
        ASSERT_EQ(app->Frame(), D3D_OK);
    }
    ASSERT_EQ(g_GUI.BuiltInMode(), 1);
    ScriptedFileAnswers::Push(scene);
    // Loaded by key, so that no click lands in the open picker. The frames after it run with the
    // old node gone, which is where a picker still holding on to it would write.
    Key(DIK_L, {DIK_LCONTROL});
    Frames(3);
    ASSERT_FALSE(g_Scene.objects.empty());
    Select(Last());
    EXPECT_NEAR(dynamic_cast<TNode_FlatOcean*>(g_Scene.selectedNode)->B, std::strtof(b, nullptr), 1e-6);
}

TEST_F(EffectPanelsTest, BillboardsAddedPickedEditedSavedAndComeBack) {
    AddNode("BillBoards");
    auto* bb = dynamic_cast<TNode_BillBoards*>(g_Scene.selectedNode);
    ASSERT_TRUE(bb);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_BillBoards"));
    // A known place and direction, so the new billboard's place can be told beforehand: seven
    // units along x from the camera and at its height, 7 and 2.
    app->camera.position = {0, 2, 0};
    app->camera.yaw = 0, app->camera.pitch = 0;
    Frame();
    ClickOn("IDBBS_Add");
    ASSERT_EQ(bb->billboards.size(), 1u);
    EXPECT_EQ(bb->selectedBillboard, 0);
    EXPECT_NEAR(bb->WorldPosition(bb->billboards[0]).x, 7.0f, 1e-4);
    EXPECT_NEAR(bb->WorldPosition(bb->billboards[0]).y, 2.0f, 1e-4);
    EXPECT_STREQ(g_GUI.GetText("IDBBS_Sz"), "1.000");
    // The size typed goes into the selected billboard.
    ClickOn("IDBBS_Sz");
    g_GUI.SetText("IDBBS_Sz", "2.5");
    // No Enter here, unlike in the rollouts: the size box is taken over with the next frame.
    Frame();
    EXPECT_FLOAT_EQ(bb->billboards[0].size, 2.5f);
    // Turned, so that the second billboard does not land on the first and the pick below has one
    // clear target.
    app->camera.yaw = 20;
    Frame();
    ClickOn("IDBBS_Add");
    ASSERT_EQ(bb->billboards.size(), 2u);
    EXPECT_EQ(bb->selectedBillboard, 1);
    // A new billboard starts at size 1 and does not inherit the 2.5 of the one selected before.
    EXPECT_FLOAT_EQ(bb->billboards[1].size, 1.0f);
    Shot("billboards");

    // Picked in the view: the first one, on the screen where it is.
    app->camera.yaw = 0;
    Frame();
    // Projected with the matrices of the frame just drawn, so the camera is turned back and a
    // frame run first. The result is turned into the window fractions that Click takes, y flipped.
    const Vec3 s = Vec3TransformCoord(bb->WorldPosition(bb->billboards[0]), g_Device.GetView() * g_Device.GetProjection());
    Click((s.x + 1) / 2, (1 - s.y) / 2);
    EXPECT_EQ(bb->selectedBillboard, 0);
    EXPECT_STREQ(g_GUI.GetText("IDBBS_Sz"), "2.500");
    EXPECT_EQ(g_Scene.manipulator.position.x, bb->WorldPosition(bb->billboards[0]).x);
    // Next from the last wraps to the first, Previous from the first to the last.
    ClickOn("IDBBS_Prev");
    EXPECT_EQ(bb->selectedBillboard, 1);
    ClickOn("IDBBS_Next");
    EXPECT_EQ(bb->selectedBillboard, 0);
    ClickOn("IDBBS_Apply");
    // Apply gives the selected billboard's size to the others as well: the first one is selected
    // with 2.5, and the second goes from 1 to 2.5.
    EXPECT_FLOAT_EQ(bb->billboards[1].size, 2.5f);
    Slide("IDBBS_Alpha", 0.999f);
    EXPECT_FLOAT_EQ(bb->init_overall_power, 1.0f);
    Slide("IDBBS_Alpha", 0.001f);
    EXPECT_FLOAT_EQ(bb->init_overall_power, 0.0f);
    // Left between the ends before saving, so that the saved value is neither 0 nor 1.
    Slide("IDBBS_Alpha", 0.5f);
    const float power = bb->init_overall_power;
    EXPECT_NEAR(power, float(g_GUI.GetPos("IDBBS_Alpha")) * 0.01f, 1e-6);

    SaveAs();
    const std::string file = ReadWholeFile(scene);
    char expected[32];
    std::snprintf(expected, sizeof expected, "%f", double(power));
    EXPECT_EQ(Val(file, "init_overall_power"), expected);
    // The second search starts one character past the first match. The closing bracket in the
    // searched text keeps a longer name such as BillBoards from matching.
    const size_t second = file.find("<BillBoard>", file.find("<BillBoard>") + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(Val(file, "size", second), "2.500000");
    ASSERT_NO_FATAL_FAILURE(Reload());
    Select(Last());
    bb = dynamic_cast<TNode_BillBoards*>(g_Scene.selectedNode);
    ASSERT_TRUE(bb);
    ASSERT_EQ(bb->billboards.size(), 2u);
    // Half is added before cutting, since a power of 0.57 times 100 may come out just below 57 and
    // would be cut to 56.
    EXPECT_EQ(g_GUI.GetPos("IDBBS_Alpha"), int(power * 100 + 0.5f));
    ClickOn("IDBBS_Next");
    // Both billboards have had size 2.5 since Apply, so this holds whichever one Next arrives at.
    EXPECT_STREQ(g_GUI.GetText("IDBBS_Sz"), "2.500");
    ClickOn("IDBBS_Del");
    EXPECT_EQ(bb->billboards.size(), 1u);
    // One billboard is left, yet none is selected after a deletion.
    EXPECT_EQ(bb->selectedBillboard, -1);
}

TEST(PanelTextureFile, NamesFromTheTexturesFolderAndCopiesWhatLiesElsewhere) {
    TempDir dir;
    // The textures folder is passed as a relative path, so the working folder has to be the
    // temporary one. Declared after dir, this is destroyed before it.
    ScopedCwd cwd{dir.Path()};
    WritePicture(dir.File("Data/Textures/sub/a.png"), 0xFF00FF00);
    WritePicture(dir.File("out/a.png"), 0xFF0000FF);
    WritePicture(dir.File("out/b.png"), 0xFF00FF00);
    TPanelTextureName n;
    ASSERT_TRUE(TextureNameFor(dir.File("Data/Textures/sub/a.png"), "Data/Textures/", 128, n));
    // A file already below the folder is named by its path from there, subfolder included.
    EXPECT_EQ(n.name, "sub/a.png");
    ASSERT_TRUE(TextureNameFor(dir.File("out/a.png"), "Data/Textures/", 128, n));
    // The a.png in the subfolder does not count as a clash; the name is still free in the textures
    // folder itself.
    EXPECT_EQ(n.name, "a.png");
    // The same picture again is shared; another of that name gets a number.
    ASSERT_TRUE(TextureNameFor(dir.File("out/a.png"), "Data/Textures/", 128, n));
    EXPECT_EQ(n.name, "a.png");
    // Same name, another colour: the contents decide between sharing the old copy and making a
    // numbered one.
    WritePicture(dir.File("out2/a.png"), 0xFFFF0000);
    ASSERT_TRUE(TextureNameFor(dir.File("out2/a.png"), "Data/Textures/", 128, n));
    EXPECT_EQ(n.name, "a_2.png");
    EXPECT_EQ(ReadWholeFile(dir.File("Data/Textures/a_2.png")), ReadWholeFile(dir.File("out2/a.png")));
    // Too long for the node's field, or missing: refused with a reason.
    EXPECT_FALSE(TextureNameFor(dir.File("out/b.png"), "Data/Textures/", 5, n));
    EXPECT_FALSE(n.reason.empty());
    EXPECT_FALSE(TextureNameFor(dir.File("out/none.png"), "Data/Textures/", 128, n));
    EXPECT_NE(n.reason.find("none.png"), std::string::npos);
    // A refusal must not leave an empty or partial copy behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("Data/Textures/none.png")));
}

TEST_F(EffectPanelsTest, AModelEmitterWhoseModelWentAwaySaysSoOnceAndDrawsSpheres) {
    AddNode("Model");
    g_GUI.SetText("IDNE_NAME", "pebble");
    AddNode("ParticaleModelBoxEmmiter");
    auto* e = dynamic_cast<TNode_ParticaleModelEmmiter*>(g_Scene.selectedNode);
    ASSERT_TRUE(e);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_ParticaleModelBoxEmmiter"));
    const GUI_Rect r = g_GUI.FindByID("IDPRMDB_MDName")->ScreenRect(false);
    Click(r.x + r.w * 0.4f, r.y + 0.015f);
    ASSERT_STREQ(e->ModelName, "pebble");
    // The model was added first and is therefore object 0; deleting it leaves the emitter, so e
    // stays usable.
    Select(g_Scene.objects[0]);
    Key(DIK_DELETE);
    ASSERT_EQ(g_Scene.objects.size(), 1u);
    // Taken after the deletion, so what is counted below comes from selecting the emitter and from
    // five frames of drawing. A message repeated per frame would give more than one line.
    const std::string log = ReadWholeFile(dir.File("Log.txt"));
    Select(e);
    Frames(5);
    const std::string added = ReadWholeFile(dir.File("Log.txt")).substr(log.size());
    EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    EXPECT_NE(added.find("\"pebble\""), std::string::npos) << added;
    EXPECT_EQ(g_GUI.GetCount("IDPRMDB_MDName"), 0);
    EXPECT_STREQ(e->ModelName, "pebble") << "kept, for a model of that name made again";
    EXPECT_GT(e->LastDrawn(), 0) << "stand-in spheres";
}

TEST_F(EffectPanelsTest, TheOceansFoamIsChosenSoThatTheSceneFindsItAgain) {
    WritePicture(dir.File("Data/Textures/Water2/foam.png"), 0xFFFFFFFF);
    // Holds a picture in spite of its ending; the checks on it concern the name and folder stored,
    // not what is read from it.
    WritePicture(dir.File("Data/Textures/Water2/water.ifl"), 0xFFFFFFFF);
    AddNode("Ocean");
    auto* o = dynamic_cast<TNode_Ocean*>(g_Scene.selectedNode);
    ASSERT_TRUE(o);
    // In a folder below the textures: the name keeps that folder, since the
    // file stores the name alone and reads it from the textures folder.
    ScriptedFileAnswers::Push(dir.File("Data/Textures/Water2/foam.png"));
    ClickOn("IDOCPena_Load");
    EXPECT_STREQ(o->wtsplashTexName, "Water2/foam.png");
    EXPECT_STREQ(o->wtsplashFolder, TNode_Ocean::kTextureFolder);
    EXPECT_STREQ(g_GUI.GetText("IDOCPena_Load"), "Water2/foam.png");
    SaveAs();
    EXPECT_EQ(Val(ReadWholeFile(scene), "wtsplashTexName"), "Water2/foam.png");
    ASSERT_NO_FATAL_FAILURE(Reload());
    // Taken without selecting it: the foam must have been loaded with the scene, not by the panel
    // being shown.
    o = dynamic_cast<TNode_Ocean*>(Last());
    ASSERT_TRUE(o);
    ASSERT_GE(o->foamTexture.index, 0);
    EXPECT_TRUE(g_Textures.IsLoaded(o->foamTexture.index));
    // The default list goes back to its own name and folder.
    Select(o);
    ScriptedFileAnswers::Push(dir.File("Data/Textures/Water2/water.ifl"));
    ClickOn("IDOCPena_Load");
    // The default lies in the same Water2 folder as the picture above, but is stored as a bare
    // name with its own folder, so the path must not be put into the name here.
    EXPECT_STREQ(o->wtsplashTexName, TNode_Ocean::kDefaultFoam);
    EXPECT_STREQ(o->wtsplashFolder, TNode_Ocean::kDefaultFoamFolder);
}
