// The scene editor as a user drives it: nodes made from the type panel and
// named, modifiers attached through the node panel, picking, the scale
// dialog, the node list's Cancel, saving and loading through the file
// dialogs, the play test and the fly camera.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/TestUtil.h"
#include "editor/EditorFixture.h"
#include "editor/TTransformDialogs.h"
#include "engine/TCamera.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxDevice.h"
#include "platform/ImageCodec.h"
#include "platform/PlatformWindow.h"
#include "platform/TResourceBundle.h"
#include "scene/TNode_Desc.h"
#include "scene/TNode_GFX.h"
#include "scene/TNode_GFX_Desc.h"
#include "scene/TypeTables.h"

namespace {
std::vector<std::string> Names(const std::vector<TNode*>& list) {
    std::vector<std::string> out;
    for (const TNode* n : list) out.push_back(n->GetName());
    return out;
}
}  // namespace

TEST_F(EditorTest, StartsWithTheControlPanelTheTypePanelAndTheNodePanel) {
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_ControlPanel"));
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_NODEED"));
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_NODELIST"));
    // One button per node type, one sheet per category, in table order.
    ASSERT_EQ(int(app->editing.TypeButtons().size()), GetNodeDescCount());
    std::vector<std::string> categories;
    for (int i = 0; i < GetNodeDescCount(); ++i) {
        const std::string c = GetNodeDesc(i)->GetCategory();
        if (std::find(categories.begin(), categories.end(), c) == categories.end()) categories.push_back(c);
    }
    Base_Widget* tabs = g_GUI.FindByID("IDCP_TypePanel");
    ASSERT_TRUE(tabs);
    ASSERT_EQ(tabs->GetChildCount(), int(categories.size()));
    for (size_t i = 0; i < categories.size(); ++i) EXPECT_STREQ(tabs->GetChild(int(i))->GetText(), categories[i].c_str());
    // The second button of a sheet sits 80 reference pixels right of the first.
    Base_Widget* first = g_GUI.FindByID("NDP_Button0");
    Base_Widget* second = nullptr;
    for (size_t i = 1; i < app->editing.TypeButtons().size() && !second; ++i) {
        Base_Widget* b = g_GUI.FindByID(app->editing.TypeButtons()[i].id);
        if (b && b->GetParent() == first->GetParent()) second = b;
    }
    ASSERT_TRUE(second);
    EXPECT_NEAR(second->GetLeft() - first->GetLeft(), 80.0f / 1024, 1e-5);
    EXPECT_EQ(app->editing.TransformMode(), 1);
    EXPECT_EQ(g_GUI.GetCheck("IDCP_Move"), 1);
    EXPECT_EQ(g_GUI.GetCheck("IDCP_Scale"), 0);
}

TEST_F(EditorTest, NewModelsAreNamedByTheFirstFreeNumberFromTheListSize) {
    for (int i = 0; i < 3; ++i) AddNode("Model");
    ASSERT_EQ(Names(g_Scene.objects), (std::vector<std::string>{"Model_0", "Model_1", "Model_2"}));
    // Placed 7 units ahead of the fly camera, and selected.
    const Vec3 ahead = app->camera.position + app->camera.Forward() * 7.0f;
    EXPECT_NEAR(g_Scene.objects[2]->position.x, ahead.x, 1e-4);
    EXPECT_NEAR(g_Scene.objects[2]->position.y, ahead.y, 1e-4);
    EXPECT_EQ(g_Scene.selectedNode, g_Scene.objects[2]);
    EXPECT_STREQ(g_GUI.GetText("IDNE_NAME"), "Model_2");

    g_Scene.SelectNode(g_Scene.objects[1]);
    ClickOn("IDCP_DelNode");
    ASSERT_EQ(Names(g_Scene.objects), (std::vector<std::string>{"Model_0", "Model_2"}));
    EXPECT_EQ(g_Scene.selectedNode, nullptr);
    // Two nodes: "Model_2" is taken, so the next is Model_3 (not the freed Model_1).
    AddNode("Model");
    EXPECT_EQ(g_Scene.objects.back()->GetName(), std::string("Model_3"));
    // Delete with the key, as the keyboard table says.
    Key(DIK_DELETE);
    EXPECT_EQ(g_Scene.objects.size(), 2u);
}

TEST_F(EditorTest, ControllersCountTheirOwnList) {
    AddNode("Model");
    AddNode("SaverController");
    ASSERT_EQ(g_Scene.controllers.size(), 1u);
    EXPECT_STREQ(g_Scene.controllers[0]->GetName(), "SaverController_0");
}

TEST_F(EditorTest, ANameTypedInTheNodePanelNamesTheNodeOnEnter) {
    AddNode("Model");
    ClickOn("IDNE_NAME");
    Key(DIK_END);
    Key(DIK_BACK);
    Type("rock");
    Key(DIK_RETURN);
    EXPECT_STREQ(g_Scene.objects[0]->GetName(), "Model_rock");
    // The start flags, shown in the toggles.
    ASSERT_TRUE(g_Scene.objects[0]->activeOnStartUp);
    ClickOn("IDNE_Active");
    EXPECT_FALSE(g_Scene.objects[0]->activeOnStartUp);
    EXPECT_EQ(g_GUI.GetCheck("IDNE_Active"), 0);
    ClickOn("IDNE_Show");
    EXPECT_FALSE(g_Scene.objects[0]->showOnStartUp);
    ClickOn("IDNE_Show");
    EXPECT_TRUE(g_Scene.objects[0]->showOnStartUp);
    EXPECT_EQ(g_GUI.GetCheck("IDNE_Show"), 1);
    // With nothing selected the toggles stay off.
    g_Scene.SelectNode(nullptr);
    ClickOn("IDNE_Active");
    EXPECT_EQ(g_GUI.GetCheck("IDNE_Active"), 0);
}

TEST_F(EditorTest, ANameTooLongForItsFieldIsCutAtACharacterBoundary) {
    AddNode("Model");
    // 300 bytes of two-byte characters: the node's field holds 255.
    std::string name;
    for (int i = 0; i < 150; ++i) name += "\xC3\xA9";
    g_GUI.SetText("IDNE_NAME", name.c_str());
    g_GUI.SetLastCommand("IDNE_NAME", 5);
    g_Scene.EditorDialogs();
    const std::string got = g_Scene.objects[0]->GetName();
    EXPECT_LE(got.size(), 255u);
    EXPECT_EQ(got.size() % 2, 0u) << "a character was split";
    EXPECT_EQ(name.compare(0, got.size(), got), 0);
}

TEST_F(EditorTest, AModifierChosenInTheComboIsListedAndSaved) {
    AddNode("Model");
    TNode* model = g_Scene.objects[0];
    ASSERT_GT(g_GUI.GetCount("IDNE_GFXSel"), 1);
    EXPECT_STREQ(g_GUI.GetString("IDNE_GFXSel", 0), "Modificators");
    const std::string type = g_GUI.GetString("IDNE_GFXSel", 1);
    ChooseInCombo("IDNE_GFXSel", type.c_str());
    ASSERT_EQ(model->gfx.size(), 1u);
    EXPECT_EQ(g_Scene.selectedGFX, model->gfx[0]);
    // The list: the modifiers, the last attached first, then the node's type.
    ASSERT_EQ(g_GUI.GetCount("IDNE_GFXLIST"), 2);
    EXPECT_EQ(g_GUI.GetString("IDNE_GFXLIST", 0), type);
    EXPECT_STREQ(g_GUI.GetString("IDNE_GFXLIST", 1), "Model");
    EXPECT_EQ(g_GUI.GetCurSel("IDNE_GFXLIST"), 0);
    // The same type a second time is not attached.
    ChooseInCombo("IDNE_GFXSel", type.c_str());
    EXPECT_EQ(model->gfx.size(), 1u);

    ScriptedFileAnswers::Push(dir.File("Data/Scenes/with_modifier.xml"));
    ClickOn("IDCP_SaveAs");
    const std::string saved = ReadWholeFile(dir.File("Data/Scenes/with_modifier.xml"));
    EXPECT_NE(saved.find("\"" + type + "\""), std::string::npos) << saved;

    // Removing it through the panel leaves the node alone selected.
    ClickOn("IDNE_GFXDel");
    EXPECT_TRUE(model->gfx.empty());
    EXPECT_EQ(g_Scene.selectedGFX, nullptr);
    EXPECT_EQ(g_GUI.GetCount("IDNE_GFXLIST"), 1);
}

TEST_F(EditorTest, CtrlClicksOnTwoOverlappingObjectsAlternate) {
    AddNode("Model");
    AddNode("Model");
    TNode* a = g_Scene.objects[0];
    TNode* b = g_Scene.objects[1];
    // Both sit 7 units ahead of the camera: the middle of the view.
    g_Scene.SelectNode(nullptr);
    std::vector<TNode*> picked;
    for (int i = 0; i < 4; ++i) {
        MoveTo(0.5f, 0.55f);
        platform.OnKey(DIK_LCONTROL, true, ++keyTime);
        Frame();
        Button(0, true);
        Button(0, false);
        platform.OnKey(DIK_LCONTROL, false, ++keyTime);
        Frame();
        picked.push_back(g_Scene.selectedNode);
    }
    ASSERT_TRUE(picked[0] == a || picked[0] == b);
    EXPECT_NE(picked[1], picked[0]);
    EXPECT_TRUE(picked[1] == a || picked[1] == b);
    EXPECT_EQ(picked[2], picked[0]);
    EXPECT_EQ(picked[3], picked[1]);
    // A click without Control on empty view keeps the selection.
    Click(0.1f, 0.9f);
    EXPECT_EQ(g_Scene.selectedNode, picked[3]);
}

TEST_F(EditorTest, InScaleModeZeroTheYBoxChangesNothing) {
    AddNode("Model");
    TNode* model = g_Scene.objects[0];
    ASSERT_EQ(g_Scene.manipulator.scaleMode, 0);
    ClickOn("IDCP_Scale", 1);  // right click: the dialog of the mode
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_NODESCALE"));
    Shot("scale");
    ClickOn("IDNDS_pY");
    Type("5");
    Key(DIK_RETURN);
    Frames(2);
    EXPECT_FLOAT_EQ(model->scale.y, model->scale.x);
    EXPECT_FLOAT_EQ(model->scale.x, 1.0f);
    // x is typed into; y and z follow it.
    ClickOn("IDNDS_pX");
    Key(DIK_END);
    for (int i = 0; i < 6; ++i) Key(DIK_BACK);
    Type("2.5");
    Key(DIK_RETURN);
    ClickOn("IDNDS_Ok");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_NODESCALE"));
    EXPECT_FLOAT_EQ(model->scale.x, 2.5f);
    EXPECT_FLOAT_EQ(model->scale.y, 2.5f);
    EXPECT_FLOAT_EQ(model->scale.z, 2.5f);
}

TEST_F(EditorTest, TheMoveDialogsCancelPutsThePositionBack) {
    AddNode("Model");
    TNode* model = g_Scene.objects[0];
    const Vec3 before = model->position;
    ClickOn("IDCP_Move", 1);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_NODEMOVE"));
    ClickOn("IDNDM_oY");
    Key(DIK_END);
    Key(DIK_BACK);
    Type("3");
    Key(DIK_RETURN);
    Frame();
    EXPECT_NEAR(model->position.y, before.y + 3, 1e-4);
    ClickOn("IDNDM_Cancel");
    Frame();
    EXPECT_NEAR(model->position.y, before.y, 1e-4);
    EXPECT_NEAR(model->position.x, before.x, 1e-4);
}

TEST_F(EditorTest, TheNodeListsCancelLeavesFoldersAndNodesAsTheyWere) {
    AddNode("Model");
    AddNode("Model");
    TSceneFolder f;
    std::strcpy(f.path, "props");
    f.state = 1;
    g_Scene.folders.push_back(f);
    g_Scene.objects[0]->SetTreePath("props");
    g_Scene.folderIndex = 4;
    const std::vector<TNode*> nodes = g_Scene.objects;

    Key(DIK_A, {DIK_LCONTROL});
    ASSERT_TRUE(app->editing.NodeList().IsOpen());
    ClickOn("IDNL_NewFolder");
    ClickOn("IDNL_NewFolder");
    ClickTreeRow("IDNL_LIST", "Model_1");
    ClickOn("IDNL_DeleteFolder");
    ClickTreeRow("IDNL_LIST", "props");
    Shot("nodelist");
    ClickOn("IDNL_DeleteFolder");
    EXPECT_EQ(app->editing.NodeList().PendingDeletes().size(), 2u);
    ClickOn("IDNL_Cancel");
    EXPECT_FALSE(app->editing.NodeList().IsOpen());
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_NODELIST"));
    EXPECT_EQ(g_Scene.objects, nodes);
    ASSERT_EQ(g_Scene.folders.size(), 1u);
    EXPECT_STREQ(g_Scene.folders[0].path, "props");
    EXPECT_EQ(g_Scene.folders[0].state, 1);
    EXPECT_EQ(g_Scene.folderIndex, 4);
    EXPECT_STREQ(g_Scene.objects[0]->GetTreePath(), "props");
}

TEST_F(EditorTest, TheNodeListsAcceptDeletesWhatWasDeletedInIt) {
    AddNode("Model");
    AddNode("Model");
    AddNode("Model");
    Key(DIK_A, {DIK_LCONTROL});
    ClickTreeRow("IDNL_LIST", "Model_1");
    ClickOn("IDNL_DeleteFolder");
    ClickTreeRow("IDNL_LIST", "Model_2");
    ClickOn("IDNL_Sel");
    EXPECT_FALSE(app->editing.NodeList().IsOpen());
    EXPECT_EQ(Names(g_Scene.objects), (std::vector<std::string>{"Model_0", "Model_2"}));
    // The row selected at OK is the selection.
    ASSERT_TRUE(g_Scene.selectedNode);
    EXPECT_STREQ(g_Scene.selectedNode->GetName(), "Model_2");
}

TEST_F(EditorTest, SaveAsAndLoadRoundTripTheScene) {
    AddNode("Model");
    AddNode("PointLight");
    g_Scene.objects[0]->SetName("rock");
    g_Scene.objects[0]->SetPosition(1.5f, 2.0f, -3.0f);
    const std::string path = dir.File("Data/Scenes/round.xml");
    ScriptedFileAnswers::Push(path);
    ClickOn("IDCP_SaveAs");
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".saving"));
    EXPECT_EQ(app->editing.SceneFileName(), "round.xml");

    ClickOn("IDCP_New");
    ASSERT_TRUE(g_Scene.objects.empty());
    ScriptedFileAnswers::Push(path);
    ClickOn("IDCP_Load");
    ASSERT_EQ(Names(g_Scene.objects), (std::vector<std::string>{"rock", "PointLight_1"}));
    EXPECT_NEAR(g_Scene.objects[0]->position.x, 1.5f, 1e-4);
    EXPECT_NEAR(g_Scene.objects[0]->position.z, -3.0f, 1e-4);
    EXPECT_EQ(app->editing.SceneFileName(), "round.xml");

    // A cancelled dialog changes nothing.
    ScriptedFileAnswers::Push("");
    ClickOn("IDCP_Load");
    EXPECT_EQ(g_Scene.objects.size(), 2u);
    // Save (Ctrl+S) writes the known file again, without asking.
    g_Scene.objects[0]->SetName("stone");
    Key(DIK_S, {DIK_LCONTROL});
    EXPECT_NE(ReadWholeFile(path).find("stone"), std::string::npos);
}

TEST_F(EditorTest, AFailedSaveSaysSoAndKeepsTheOldFile) {
    AddNode("Model");
    const std::string path = dir.File("Data/Scenes/kept.xml");
    ScriptedFileAnswers::Push(path);
    ClickOn("IDCP_SaveAs");
    const std::string before = ReadWholeFile(path);
    ASSERT_FALSE(before.empty());
    // The temporary file cannot be made: a folder stands where it goes.
    std::filesystem::create_directory(path + ".saving");
    AddNode("Model");
    Key(DIK_S, {DIK_LCONTROL});
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_NE(app->editing.LastMessage().find("NOT saved"), std::string::npos) << app->editing.LastMessage();
    EXPECT_NE(std::string(g_GUI.GetText("IDCP_SceneName")).find("NOT saved"), std::string::npos);
}

TEST_F(EditorTest, F1PlaysAndEscapeRestoresTheFlyCamera) {
    AddNode("Model");
    app->camera.position = {3, 4, 5};
    app->camera.yaw = 120, app->camera.pitch = -10;
    TNode* selected = g_Scene.selectedNode;
    Key(DIK_F1);
    ASSERT_TRUE(g_Scene.playing);
    EXPECT_EQ(g_Scene.selectedNode, selected);  // the selection survives the play test
    // Deleting waits for the end of the play test.
    Key(DIK_DELETE);
    EXPECT_EQ(g_Scene.objects.size(), 1u);
    // The scene's camera moves while playing; the editor's comes back.
    g_Camera.xc = 50, g_Camera.alpha = 10;
    app->camera.position = {9, 9, 9};
    Frames(3);
    Key(DIK_ESCAPE);
    ASSERT_FALSE(g_Scene.playing);
    EXPECT_FLOAT_EQ(app->camera.position.x, 3);
    EXPECT_FLOAT_EQ(app->camera.position.y, 4);
    EXPECT_FLOAT_EQ(app->camera.position.z, 5);
    EXPECT_FLOAT_EQ(app->camera.yaw, 120);
    EXPECT_FLOAT_EQ(app->camera.pitch, -10);
    // The button does the same as F1.
    ClickOn("IDCP_Start");
    EXPECT_TRUE(g_Scene.playing);
    Key(DIK_ESCAPE);
    EXPECT_FALSE(g_Scene.playing);
}

TEST_F(EditorTest, LeftAltSwitchesToFlyModeWhereTheWheelAndMouseSteer) {
    Key(DIK_LMENU);
    ASSERT_FALSE(app->guiMode);
    EXPECT_TRUE(app->pointerFrozen);
    for (int i = 0; i < 60; ++i) {
        platform.OnWheel(120 * 10);
        Frame();
    }
    EXPECT_FLOAT_EQ(app->camera.speedFactor, 25.0f);
    for (int i = 0; i < 60; ++i) {
        platform.OnWheel(-120 * 10);
        Frame();
    }
    EXPECT_FLOAT_EQ(app->camera.speedFactor, 0.25f);
    app->camera.yaw = 10;
    platform.OnMouseMove(11, 0);
    Frame();
    EXPECT_FLOAT_EQ(app->camera.yaw, 358);
    // W flies forward.
    const Vec3 from = app->camera.position;
    platform.OnKey(DIK_W, true, ++keyTime);
    // Held while the frame clock moves on: quick frames can take no time at all.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Frame();
    }
    platform.OnKey(DIK_W, false, ++keyTime);
    Frame();
    const Vec3 f = app->camera.Forward();
    const Vec3 moved = app->camera.position - from;
    EXPECT_GT(moved.x * f.x + moved.y * f.y + moved.z * f.z, 0.0f);
    // Back to the GUI: the pointer moves again.
    Key(DIK_LMENU);
    EXPECT_TRUE(app->guiMode);
    EXPECT_FALSE(app->pointerFrozen);
}

TEST_F(EditorTest, CtrlOSwitchesEveryIconAndF9TheWireframe) {
    ASSERT_TRUE(g_Scene.showAllIcons);
    Key(DIK_O, {DIK_LCONTROL});
    EXPECT_FALSE(g_Scene.showAllIcons);
    ClickOn("IDCP_Additional");
    EXPECT_TRUE(g_Scene.showAllIcons);
    Key(DIK_F9);
    EXPECT_TRUE(app->wireframe);
    Key(DIK_P, {DIK_LCONTROL});
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_NODEED"));
    ClickOn("IDCP_HidePanel");
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_NODEED"));
}

TEST_F(EditorTest, CopyMakesANewNodeWithTheModifiers) {
    AddNode("Model");
    ChooseInCombo("IDNE_GFXSel", g_GUI.GetString("IDNE_GFXSel", 1));
    ASSERT_EQ(g_Scene.objects[0]->gfx.size(), 1u);
    ClickOn("IDCP_CopyNode");
    ASSERT_EQ(g_Scene.objects.size(), 2u);
    TNode* copy = g_Scene.objects[1];
    EXPECT_STREQ(copy->GetName(), "Model_1");
    ASSERT_EQ(copy->gfx.size(), 1u);
    EXPECT_NE(copy->gfx[0], g_Scene.objects[0]->gfx[0]);
    EXPECT_EQ(copy->gfx[0]->owner, copy);
    EXPECT_EQ(g_Scene.selectedNode, copy);
}

TEST_F(EditorTest, TheStarterProjectOpensAndDrawsItsScene) {
    ASSERT_NO_FATAL_FAILURE(LoadStarterProject());
    EXPECT_EQ(g_Scene.objects.size(), 5u);
    EXPECT_EQ(g_Scene.controllers.size(), 1u);
    EXPECT_EQ(app->editing.SceneFileName(), "starter.xml");
    AddNode("Model");
    Frames(2);
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    ASSERT_EQ(w, uint32_t(kW));
    // The sky (or the ground) covers the view: no pixel of the empty
    // editor's background in the middle of it.
    const uint32_t middle = px[size_t(h / 2) * w + w / 2] & 0xFFFFFF;
    EXPECT_NE(middle, C_App::kBackground & 0xFFFFFF);
    if (const char* shots = std::getenv("VELMOR_EDITOR_SHOTS")) {
        std::vector<uint32_t> rows(px.begin(), px.begin() + size_t(w) * h);
        WritePngFile(std::string(shots) + "/starter.png", rows, w, h);
    }
}

TEST_F(EditorTest, TheWindowTitleNamesTheSceneFile) {
    EXPECT_EQ(app->Window()->Caption(), "Velmor - untitled");
    AddNode("Model");
    ScriptedFileAnswers::Push(dir.File("Data/Scenes/meadow"));  // the extension is added
    ClickOn("IDCP_SaveAs");
    EXPECT_TRUE(std::filesystem::exists(dir.File("Data/Scenes/meadow.xml")));
    EXPECT_EQ(app->Window()->Caption(), "Velmor - meadow.xml");
    ClickOn("IDCP_New");
    EXPECT_EQ(app->Window()->Caption(), "Velmor - untitled");
}

// A run at a size of its own leaves the user's video settings as they were,
// timed or not.
TEST(EditorVideoSettings, ARunWithSizeLeavesVideoIniAlone) {
    const std::filesystem::path demo = std::filesystem::path(VELMOR_DEMO_DIR) / "Data";
    if (!std::filesystem::is_directory(demo / "Editor")) GTEST_SKIP() << "no demo data";
    TempDir dir;
    ScopedCwd cwd{dir.Path()};
    PinSoftwareGlDriver();
    setenv("ALSOFT_DRIVERS", "null", 1);
    std::filesystem::create_directories(dir.Path() / "Data");
    for (const char* sub : {"GUI", "Editor", "Shaders"})
        std::filesystem::copy(demo / sub, dir.Path() / "Data" / sub, std::filesystem::copy_options::recursive);
    const std::string ini = "FullScreen=1\nWidth=1024\nHeigth=768\nBitCount=32\nZBuffer_Depth=24\n"
                            "MultiSampleType=0\nBrightness=100\n";
    WriteWholeFile(dir.File("video.ini"), ini);
    {
        C_App app;
        std::vector<std::string> args = {"velmor-editor", "--size", "320x240"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ASSERT_EQ(app.ParseCommandLine(int(argv.size()), argv.data()), -1);
        ASSERT_FALSE(app.IsUnattended());
        ASSERT_TRUE(app.CreateAppWindow());
        ASSERT_TRUE(app.InitDevice());
        EXPECT_EQ(g_Device.GetBackBufferWidth(), 320u);
    }  // torn down as the window's close would
    g_Meshes.Clear();
    g_Log.CloseLog();
    EXPECT_EQ(ReadWholeFile(dir.File("video.ini")), ini);
}

TEST_F(EditorTest, CtrlJWritesACubeMapOfSixDistinctFaces) {
    ASSERT_NO_FATAL_FAILURE(LoadStarterProject());
    ASSERT_EQ(g_Scene.objects.size(), 5u);
    // Off the middle, low over the hills: every direction sees something else.
    app->camera.position = {17, 3, -9};
    Key(DIK_J, {DIK_LCONTROL});
    EXPECT_TRUE(g_Scene.showAllIcons);  // switched back on after the capture
    const std::string bytes = ReadWholeFile(dir.File("cubemap.dds"));
    ASSERT_FALSE(bytes.empty()) << app->editing.LastMessage();
    TImageData image;
    std::string why;
    ASSERT_TRUE(DecodeImage(bytes.data(), bytes.size(), image, &why)) << why;
    EXPECT_EQ(image.info.kind, TImageKind::Cube);
    EXPECT_EQ(image.info.width, 256u);
    EXPECT_EQ(image.info.height, 256u);
    ASSERT_EQ(image.surfaces.size(), 6u);
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b) EXPECT_NE(image.surfaces[a][0], image.surfaces[b][0]) << a << " and " << b;
    // The frame after it is the editor's again.
    Frame();
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_ControlPanel"));
}

TEST_F(EditorTest, TheOptionsDialogKeepsTheVideoModeUntilApplyAndBackGivesTheBrightnessBack) {
    const int brightness = g_Device.Brightness;
    const int windowed = g_Device.Windowed;
    ClickOn("IDCP_Options");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_Options"));
    Base_Widget* d = g_GUI.FindByID("IDD_Options");
    EXPECT_NEAR(d->GetLeft() + d->GetWidth() / 2, 0.5f, 1e-5);
    EXPECT_NEAR(d->GetTop() + d->GetHeight() / 2, 0.55f, 1e-5);
    EXPECT_EQ(g_GUI.GetPos("IDO_TrBright"), brightness - 10);
    const std::string before = g_GUI.GetText("IDO_Fullscreen");
    ClickOn("IDO_Fullscreen");
    EXPECT_NE(std::string(g_GUI.GetText("IDO_Fullscreen")), before);
    EXPECT_EQ(g_Device.Windowed, windowed);  // pending only
    ClickOn("IDO_Brightness");
    EXPECT_EQ(g_Device.Brightness, brightness + 15);  // applied at once
    Shot("options");
    // Keys of the editing table do nothing while it is open.
    Key(DIK_F1);
    EXPECT_FALSE(g_Scene.playing);
    ClickOn("IDO_Back");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Options"));
    EXPECT_EQ(g_Device.Brightness, brightness);
    EXPECT_EQ(g_Device.Windowed, windowed);
    // Escape closes it too.
    ClickOn("IDCP_Options");
    Key(DIK_ESCAPE);
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_Options"));
    Key(DIK_F1);
    EXPECT_TRUE(g_Scene.playing);
    Key(DIK_ESCAPE);
}

TEST_F(EditorTest, TheRotateDialogTurnsByTheOffsetsAndCancelTurnsBack) {
    AddNode("Model");
    const Matrix before = g_Scene.manipulator.orientation;
    ClickOn("IDCP_Rotate", 1);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_NODEROTATE"));
    ClickOn("IDNDR_oY");
    Key(DIK_END);
    Key(DIK_BACK);
    Type("90");
    Key(DIK_RETURN);
    const Matrix turned = before * TTransformDialogs::FromAngles(0, 90, 0);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(g_Scene.manipulator.orientation(r, c), turned(r, c), 1e-4);
    EXPECT_STREQ(g_GUI.GetText("IDNDR_pY"), "90.00");
    EXPECT_STREQ(g_GUI.GetText("IDNDR_oY"), "0");
    ClickOn("IDNDR_Cancel");
    EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_NODEROTATE"));
    EXPECT_TRUE(g_Scene.manipulator.orientation == before);
}

TEST_F(EditorTest, AShiftDragOnAHandleCopiesOncePerDragAndMovesTheCopy) {
    AddNode("Model");
    TNode* original = g_Scene.objects[0];
    const Vec3 at = original->position;
    // The middle of the x handle's shaft, on the screen (x slides on the
    // ground plane, which the camera sees from above).
    Manipulator::Segment segs[Manipulator::kAxisSegments];
    g_Scene.manipulator.AxisSegments(0, segs);
    const Matrix viewProj = g_Device.GetView() * g_Device.GetProjection();
    const Vec3 mid = Vec3TransformCoord((segs[0].a + segs[0].b) * 0.5f, viewProj);
    const float x = (mid.x + 1) / 2, y = (1 - mid.y) / 2;
    MoveTo(x, y);
    ASSERT_TRUE(g_Scene.manipulator.IsEngaged()) << x << " " << y;
    platform.OnKey(DIK_LSHIFT, true, ++keyTime);
    Frame();
    Button(0, true);
    for (int i = 1; i <= 5; ++i) MoveTo(x, y - 0.01f * float(i));
    Button(0, false);
    platform.OnKey(DIK_LSHIFT, false, ++keyTime);
    Frame();
    ASSERT_EQ(g_Scene.objects.size(), 2u);  // one copy for the whole drag
    TNode* copy = g_Scene.objects[1];
    EXPECT_EQ(g_Scene.selectedNode, copy);
    EXPECT_GT(std::fabs(copy->position.x - at.x), 0.01f);  // the drag moved the copy
    EXPECT_FLOAT_EQ(original->position.x, at.x);
    // A drag without Shift copies nothing.
    MoveTo(x, y - 0.05f);
    if (g_Scene.manipulator.IsEngaged()) {
        Button(0, true);
        MoveTo(x, y - 0.07f);
        Button(0, false);
    }
    EXPECT_EQ(g_Scene.objects.size(), 2u);
}

// What a frame shows while editing: the panels, the grid, the selected
// node's handles and the pointer on top; in fly mode neither GUI nor pointer.
TEST_F(EditorTest, AnEditingFrameShowsPanelsGridHandlesAndThePointer) {
    AddNode("Model");
    MoveTo(0.3f, 0.9f);
    Frame();
    std::vector<uint32_t> px;
    uint32_t w = 0, h = 0;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    ASSERT_EQ(w, uint32_t(kW));
    auto at = [&](float fx, float fy) { return px[size_t(fy * float(h)) * w + size_t(fx * float(w))] & 0xFFFFFF; };
    auto screen = [&](const Vec3& p, float& fx, float& fy) {
        const Vec3 s = Vec3TransformCoord(p, g_Device.GetView() * g_Device.GetProjection());
        fx = (s.x + 1) / 2, fy = (1 - s.y) / 2;
    };
    const uint32_t background = C_App::kBackground & 0xFFFFFF;
    // The panels cover their corners of the picture.
    float cx = 0, cy = 0;
    ASSERT_TRUE(Centre("IDD_NODEED", cx, cy));
    EXPECT_NE(at(cx, cy + 0.3f), background);
    ASSERT_TRUE(Centre("IDD_ControlPanel", cx, cy));
    EXPECT_NE(at(cx, cy), background);
    // A grid line: the near edge of the grid, half way along.
    float gx = 0, gy = 0;
    screen({-7, 0, 0}, gx, gy);
    bool line = false;
    for (int dy = -2; dy <= 2 && !line; ++dy)
        for (int dx = -2; dx <= 2 && !line; ++dx) {
            const size_t i = size_t(int(gy * float(h)) + dy) * w + size_t(int(gx * float(w)) + dx);
            line = (px[i] & 0xFFFFFF) != background;
        }
    EXPECT_TRUE(line) << "no grid line at " << gx << ", " << gy;
    // The y handle's tip is green.
    const Manipulator& man = g_Scene.manipulator;
    float hx = 0, hy = 0;
    screen(man.position + Vec3{0, man.size * 1.4f, 0}, hx, hy);
    bool green = false;
    for (int dy = -3; dy <= 3 && !green; ++dy)
        for (int dx = -3; dx <= 3 && !green; ++dx) {
            const uint32_t p = px[size_t(int(hy * float(h)) + dy) * w + size_t(int(hx * float(w)) + dx)];
            green = ((p >> 8) & 0xFF) > 150 && ((p >> 16) & 0xFF) < 100;
        }
    EXPECT_TRUE(green) << "no handle at " << hx << ", " << hy;
    // The pointer: white just below and right of its tip.
    EXPECT_EQ(at(0.3f - 0.005f + 0.004f, 0.9f + 0.012f), 0xFFFFFFu);
    Shot("editing");

    // Fly mode: no pointer, no panels.
    Key(DIK_LMENU);
    Frame();
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    EXPECT_NE(at(0.3f - 0.005f + 0.004f, 0.9f + 0.012f), 0xFFFFFFu);
    ASSERT_TRUE(Centre("IDD_NODEED", cx, cy));
    EXPECT_EQ(at(cx, cy + 0.3f), background);
}

// The rename itself (OK in the text dialog over the node list) waits for the
// toolkit to route clicks into a dialog shown over a modal one.
TEST_F(EditorTest, RenameFolderOpensTheTextDialogWithTheFoldersName) {
    AddNode("Model");
    TSceneFolder f;
    std::strcpy(f.path, "props");
    g_Scene.folders.push_back(f);
    g_Scene.objects[0]->SetTreePath("props");
    Key(DIK_A, {DIK_LCONTROL});
    ClickTreeRow("IDNL_LIST", "props");
    ClickOn("IDNL_RenameFolder");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_EditBoxWin"));
    EXPECT_STREQ(g_GUI.GetText("IDD_EditBoxWin"), "Rename Folder");
    EXPECT_STREQ(g_GUI.GetText("IDD_EBW_EDITBOX"), "props");
}

// The control panel's Export: the settings file chosen in the dialog, the
// saver program written into its output folder with the archive, and the
// status line saying so, or naming what is missing; a cancelled dialog
// exports nothing. Export Data copies the scene's files into Out.
class EditorExportTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (IsSkipped()) return;
        const std::filesystem::path demo = std::filesystem::path(VELMOR_DEMO_DIR) / "Data";
        for (const char* sub : {"Bitmap", "Digits", "Notification", "cfg"})
            std::filesystem::copy(demo / sub, dir.Path() / "Data" / sub, std::filesystem::copy_options::recursive);
        // The icon meshes' textures beside them, as the build puts them beside the editor.
        for (const char* t : {"metal.png", "glow.tga"})
            std::filesystem::copy_file(demo / "Textures" / t, dir.Path() / "Data/Editor/Meshes" / t);
        std::filesystem::create_directories(dir.Path() / "SaverData");
        std::string ini =
            "[EXPORT]\nOutDirectory=OUT\nSaverFileName=meadow-saver\nSettings=../Data/cfg/settings.txt\n"
            "Icon=../Data/Bitmap/Icon.png\n[DIALOG]\nDialog_text=../Data/cfg/text.txt\n";
        for (const char* p : {"screen_settings", "Logo", "Preview"})
            ini += std::string(p) + "=../Data/Bitmap/" + p + ".bmp\n";
        ini += "[DIGITS]\n";
        for (const char* d : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "M", "P", "dot", "ddot"})
            ini += std::string("digit_") + d + "=../Data/Digits/digit_" + d + ".JPG\n";
        ini += "[LOADER]\nLoader=../Data/Notification/Loader.jpg\n";
        for (const char* c : {"ld", "lu", "rd", "ru"})
            ini += std::string("Corner_") + c + "=../Data/Notification/loader_" + c + ".tga\n";
        WriteWholeFile(dir.File("SaverData/meadow.ini"), ini);
    }
    void SaveScene() {
        AddNode("Model");
        ScriptedFileAnswers::Push(dir.File("Data/Scenes/meadow.xml"));
        ClickOn("IDCP_SaveAs");
        ASSERT_TRUE(std::filesystem::exists(dir.File("Data/Scenes/meadow.xml")));
    }
    std::string Program() const { return dir.File("SaverData/OUT/meadow-saver"); }
};

TEST_F(EditorExportTest, ExportWritesTheSaverTheChosenSettingsFileDescribes) {
    SaveScene();
    ScriptedFileAnswers::Push(dir.File("SaverData/meadow.ini"));
    ClickOn("IDCP_Export");
    ASSERT_TRUE(std::filesystem::exists(Program())) << app->editing.LastMessage();
    EXPECT_EQ(app->editing.LastMessage(), "Exported " + Program() + ".");
    EXPECT_STREQ(g_GUI.GetText("IDCP_SceneName"), app->editing.LastMessage().c_str());
    TResourceBundle bundle;
    ASSERT_TRUE(bundle.Open(Program())) << bundle.Error();
    const TResourceBundle::Entry* media = bundle.Find(kResourceTypeMediaData, kResourceIdMediaData);
    ASSERT_NE(media, nullptr);
    EXPECT_GT(media->size, 0u);
    EXPECT_NE(bundle.Find(kResourceTypeIcon, kResourceIdIcon), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir.File("SaverData/OUT/settings.txt")));
}

TEST_F(EditorExportTest, ExportSaysWhatIsMissingOrWhyNothingWasWritten) {
    // In this order, in one run: the scene is saved before the first case that wants one.
    struct Case {
        const char* name;
        bool saved;              // a scene has been saved
        const char* answer;      // the dialog's answer, "" cancels
        const char* removed;     // a file taken away first, or null
        const char* message;     // the status line begins with this; null: unchanged
        bool programWritten;
    };
    const Case cases[] = {
        {"no scene", false, "SaverData/meadow.ini", nullptr, "Export of the saver failed: no scene is loaded or saved.",
         false},
        {"cancelled", true, "", nullptr, nullptr, false},
        {"output outside the project", true, "SaverData/out.ini", nullptr,
         "Export of the saver failed: OutDirectory \"../../elsewhere\" in ", false},
        {"digit missing", true, "SaverData/meadow.ini", "Data/Digits/digit_7.JPG", "Exported ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.saved && app->editing.ScenePath().empty()) SaveScene();
        WriteWholeFile(dir.File("SaverData/out.ini"), "[EXPORT]\nOutDirectory=../../elsewhere\n");
        if (c.removed) std::filesystem::remove(dir.File(c.removed));
        const std::string before = app->editing.LastMessage();
        ScriptedFileAnswers::Push(*c.answer ? dir.File(c.answer) : "");
        ClickOn("IDCP_Export");
        if (c.message)
            EXPECT_EQ(app->editing.LastMessage().rfind(c.message, 0), 0u) << app->editing.LastMessage();
        else
            EXPECT_EQ(app->editing.LastMessage(), before);
        EXPECT_EQ(std::filesystem::exists(Program()), c.programWritten);
        if (c.removed) {
            EXPECT_NE(app->editing.LastMessage().find("; 1 missing: Data\\Digits\\digit_7.jpg (DIGITS digit_7 in "),
                      std::string::npos)
                << app->editing.LastMessage();
        }
    }
}

TEST_F(EditorExportTest, ExportDataCopiesTheScenesFilesIntoOut) {
    SaveScene();
    ClickOn("IDCP_ExportData");
    EXPECT_TRUE(std::filesystem::exists(dir.File("Out/Data/Scenes/meadow.xml"))) << app->editing.LastMessage();
    EXPECT_EQ(app->editing.LastMessage().rfind("Exported ", 0), 0u) << app->editing.LastMessage();
    EXPECT_NE(app->editing.LastMessage().find(" files to " + dir.File("Out") + "."), std::string::npos)
        << app->editing.LastMessage();
    EXPECT_FALSE(std::filesystem::exists(Program()));
}
