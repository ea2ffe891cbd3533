// The panels of the model, the Attach modifier, the lights, the flare and
// the lighting and reflection modifiers, driven in the editor as a user
// drives them: every control changes its node, the saved scene holds what
// the controls said, and the scene loaded again shows the same values.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "EditorFixture.h"
#include "editor/panels/lights/TFlarePanel.h"
#include "editor/panels/lights/TLightPanel.h"
#include "editor/panels/models/TColourSliders.h"
#include "editor/panels/lights/TPointLightPanel.h"
#include "editor/panels/models/TAttachPanel.h"
#include "engine/mesh/TMesh.h"
#include "engine/render/TRenderDevice.h"
#include "platform/GfxDevice.h"
#include "engine/render/TTextureManager.h"
#include "nodes/TNode_Model.h"
#include "nodes/lights/TNode_AmbientLight.h"
#include "nodes/lights/TNode_DirectionLight.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "nodes/lights/TNode_PointLight.h"
#include "nodes/tracks/TNode_GFX_Attach.h"
#include "platform/ImageCodec.h"
#include "scene/TNode_GFX_Desc.h"

namespace fs = std::filesystem;

namespace {
class ModelPanels : public EditorTest {
protected:
    // A click at the fraction f across the widget, as a script's "slide".
    void Slide(const char* id, float f) {
        Base_Widget* w = g_GUI.FindByID(id);
        ASSERT_TRUE(w) << id;
        ASSERT_TRUE(g_GUI.IsWidgetShown(id)) << id;
        const GUI_Rect r = w->ScreenRect(false);
        Click(r.x + r.w * f, r.y + r.h / 2);
    }
    // Clicks down a list box until the row is selected.
    void SelectRow(const char* id, int row) {
        Base_Widget* w = g_GUI.FindByID(id);
        ASSERT_TRUE(w) << id;
        const GUI_Rect r = w->ScreenRect(false);
        for (float y = r.y + 0.004f; y < r.y + r.h; y += 0.008f) {
            Click(r.x + r.w * 0.4f, y);
            if (g_GUI.GetCurSel(id) == row) return;
        }
        FAIL() << "no click selects row " << row << " of " << id;
    }
    std::string Saved(const char* name) {
        ScriptedFileAnswers::Push(dir.File((std::string("Data/Scenes/") + name).c_str()));
        ClickOn("IDCP_SaveAs");
        return ReadWholeFile(dir.File((std::string("Data/Scenes/") + name).c_str()));
    }
    void Reload(const char* name) {
        ScriptedFileAnswers::Push(dir.File((std::string("Data/Scenes/") + name).c_str()));
        ClickOn("IDCP_Load");
    }
    TNode* Named(const char* name) { return g_Scene.FindNode(name); }
    void SelectNamed(const char* name, TNode_GFX* gfx = nullptr) {
        TNode* n = Named(name);
        ASSERT_TRUE(n) << name;
        app->editing.SelectNode(n, gfx);
        Frame();
    }
    // Lines of the log holding the text.
    int LogLines(const std::string& text) {
        const std::string log = ReadWholeFile(dir.File("Log.txt"));
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    std::string Property(const std::string& xml, const std::string& node, const std::string& element) {
        const size_t at = xml.find("<Name val=\"" + node + "\"");
        if (at == std::string::npos) return "";
        const size_t e = xml.find("<" + element + " val=\"", at);
        if (e == std::string::npos) return "";
        const size_t v = e + element.size() + 7;
        return xml.substr(v, xml.find('"', v) - v);
    }
    float Number(const std::string& xml, const std::string& node, const std::string& element) {
        const std::string v = Property(xml, node, element);
        return v.empty() ? NAN : std::stof(v);
    }
};
}  // namespace

TEST_F(ModelPanels, TheModelPanelSetsEveryValueSavesItAndShowsItAgainAfterLoading) {
    AddNode("Model");
    auto* m = dynamic_cast<TNode_Model*>(g_Scene.selectedNode);
    ASSERT_TRUE(m);
    EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_EMD"));
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_Th"), "Single");
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_EMD"), "Sphere.EMD");
    Shot("model_panel");

    const char* sliders[] = {"IDEMD_R", "IDEMD_G", "IDEMD_B", "IDEMD_Alpha", "IDEMD_AlphaRef"};
    float* values[] = {&m->R, &m->G, &m->B, &m->Alpha, &m->AlphaRef};
    const float at[] = {0.25f, 0.5f, 0.8f, 0.6f, 0.3f};
    for (int i = 0; i < 5; ++i) {
        Slide(sliders[i], at[i]);
        const int pos = g_GUI.GetPos(sliders[i]);
        EXPECT_GT(pos, 0) << sliders[i];
        EXPECT_FLOAT_EQ(*values[i], float(pos) * 0.01f) << sliders[i];
        char shown[32];
        std::snprintf(shown, sizeof shown, "%.2f", double(*values[i]));
        EXPECT_STREQ(g_GUI.GetText((std::string(sliders[i]) + "_Value").c_str()), shown) << sliders[i];
    }
    EXPECT_EQ(g_GUI.FindByID("IDEMD_CLR")->GetColor(), TColourSliders::SwatchColour(m->R, m->G, m->B));

    // The effect's name is what the box says, cut to its field.
    g_GUI.SetText("ID_EMD_Th", "Unlit");
    Frame();
    EXPECT_STREQ(m->Techique, "Unlit");
    g_GUI.SetText("ID_EMD_Th", std::string(200, 'x').c_str());
    Frame();
    EXPECT_EQ(std::strlen(m->Techique), sizeof m->Techique - 1);
    g_GUI.SetText("ID_EMD_Th", "Unlit");
    Frame();

    // A mesh of the project's Meshes folder is named as the scene names it.
    fs::create_directories(dir.Path() / "Data" / "Meshes");
    fs::copy_file(dir.Path() / "Data" / "Editor" / "Meshes" / "Lamp.EMD", dir.Path() / "Data" / "Meshes" / "lamp.emd");
    ScriptedFileAnswers::Push(dir.File("Data/Meshes/lamp.emd"));
    ClickOn("ID_EMD_EMDLoad");
    EXPECT_STREQ(m->mesh.name, "lamp.emd");
    EXPECT_STREQ(m->mesh.folder, "Data/Meshes/");
    ASSERT_TRUE(m->Mesh());
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_EMD"), "lamp.emd");

    // A mesh file that does not load: one line, and the model keeps its mesh.
    WriteWholeFile(dir.File("Data/Meshes/bad.emd"), "not a mesh");
    ScriptedFileAnswers::Push(dir.File("Data/Meshes/bad.emd"));
    ClickOn("ID_EMD_EMDLoad");
    EXPECT_STREQ(m->mesh.name, "lamp.emd");
    EXPECT_TRUE(m->Mesh());
    EXPECT_EQ(LogLines("bad.emd"), 1) << ReadWholeFile(dir.File("Log.txt"));
    Frames(2);

    // Own size: the mesh's box height; own place: its box centre; no turn.
    m->scale = {3, 3, 3};
    m->Rotate(30, 40, 0);
    m->SetPosition(5, 6, 7);
    ClickOn("ID_EMD_OrgSize");
    const TMeshData& data = m->Mesh()->Data();
    const float h = data.boxMax.y - data.boxMin.y;
    EXPECT_FLOAT_EQ(m->scale.x, h);
    EXPECT_FLOAT_EQ(m->scale.z, h);
    EXPECT_FLOAT_EQ(g_Scene.manipulator.scale.y, h);
    ClickOn("ID_EMD_ResetRot");
    EXPECT_EQ(m->rotation.m[0][1], 0.0f);
    EXPECT_EQ(m->rotation.m[1][1], 1.0f);
    ClickOn("ID_EMD_OrgPos");
    EXPECT_FLOAT_EQ(m->position.y, (data.boxMin.y + data.boxMax.y) * 0.5f);
    EXPECT_FLOAT_EQ(g_Scene.manipulator.position.y, m->position.y);
    ClickOn("ID_EMD_ReloadTex");
    EXPECT_TRUE(m->Mesh());

    // The swatch opens the picker; Cancel gives the colour back.
    const float r = m->R;
    float x = 0, y = 0;
    ASSERT_TRUE(Centre("IDEMD_CLR", x, y));
    MoveTo(x, y);
    Button(0, true), Button(0, false);
    clock -= 2000 - 50;  // the second press 50 ms after the first
    Button(0, true), Button(0, false);
    ASSERT_EQ(g_GUI.BuiltInMode(), 1);
    ClickOn("IDD_CPKR_PALLETE");
    Frame();
    const float picked[3] = {m->R, m->G, m->B};
    EXPECT_TRUE(picked[0] != r || picked[1] != m->G || picked[2] != m->B);
    ClickOn("IDD_CPKR_OK");
    EXPECT_EQ(g_GUI.BuiltInMode(), 0);
    EXPECT_FLOAT_EQ(m->R, picked[0]);

    const std::string name = m->GetName();
    const float saved[5] = {m->R, m->G, m->B, m->Alpha, m->AlphaRef};
    const std::string xml = Saved("model_panel.xml");
    EXPECT_EQ(Property(xml, name, "FileName"), "lamp.emd");
    EXPECT_EQ(Property(xml, name, "Path"), "Data/Meshes/");
    EXPECT_EQ(Property(xml, name, "Techique"), "Unlit");
    const char* elements[] = {"R", "G", "B", "Alpha", "AlphaRef"};
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(Number(xml, name, elements[i]), saved[i], 1e-4) << elements[i];

    Reload("model_panel.xml");
    SelectNamed(name.c_str());
    m = dynamic_cast<TNode_Model*>(g_Scene.selectedNode);
    ASSERT_TRUE(m);
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_Th"), "Unlit");
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_EMD"), "lamp.emd");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_GUI.GetPos(sliders[i]), int(std::lround(saved[i] * 100))) << sliders[i];
}

TEST_F(ModelPanels, AttachListsOtherModelsOnlyKeepsThePlacementOnANewTargetAndHResetsTheOffset) {
    AddNode("Model");  // Model_0, the target
    AddNode("PointLight");
    AddNode("Model");  // the owner
    TNode* owner = g_Scene.selectedNode;
    const std::string ownerName = owner->GetName();
    TNode* target = Named("Model_0");
    ASSERT_TRUE(owner && target);
    target->SetPosition(2, 0, 3);
    target->Rotate(0, 45, 0);
    owner->SetPosition(4, 1, -2);
    Frames(2);
    ChooseInCombo("IDNE_GFXSel", "Attach");
    auto* attach = dynamic_cast<TNode_GFX_Attach*>(g_Scene.selectedGFX);
    ASSERT_TRUE(attach);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_GFXAttach"));
    Shot("attach_panel");
    ASSERT_EQ(g_GUI.GetCount("IDGFAttName"), 2);
    EXPECT_STREQ(g_GUI.GetString("IDGFAttName", 0), TAttachPanel::kNoTarget);
    EXPECT_STREQ(g_GUI.GetString("IDGFAttName", 1), "Model_0");
    EXPECT_EQ(g_GUI.GetCurSel("IDGFAttName"), 0);
    EXPECT_EQ(g_GUI.GetCount("IDGFAttLoc"), 1);

    SelectRow("IDGFAttName", 1);
    EXPECT_STREQ(attach->AttachName, "Model_0");
    EXPECT_EQ(attach->target, target);
    EXPECT_EQ(attach->LocatorIndex, -1);
    Frames(3);
    EXPECT_NEAR(owner->position.x, 4, 1e-4);
    EXPECT_NEAR(owner->position.y, 1, 1e-4);
    EXPECT_NEAR(owner->position.z, -2, 1e-4);
    EXPECT_GT(std::fabs(attach->Offset.m[3][0] - 4), 0.1f) << "the offset is taken in the target's frame";
    // The manipulator shows the owner where it stands.
    EXPECT_TRUE(g_Scene.manipulator.visible);
    EXPECT_NEAR(g_Scene.manipulator.position.x, 4, 1e-4);

    // The owner follows the target.
    target->Move(1, 0, 0);
    Frames(2);
    EXPECT_NEAR(owner->position.x, 5, 1e-3);

    // AttachSize toggles; H puts the owner on the target's own frame.
    EXPECT_TRUE(attach->AttachSize);
    ClickOn("IDGFAttAttachSize");
    EXPECT_FALSE(attach->AttachSize);
    EXPECT_EQ(g_GUI.GetCheck("IDGFAttAttachSize"), 0);
    MoveTo(0.3f, 0.5f);
    Key(DIK_H);
    EXPECT_EQ(attach->Offset.m[3][0], 0.0f);
    EXPECT_EQ(attach->Offset.m[0][0], 1.0f);
    Frames(2);
    EXPECT_NEAR(owner->position.x, target->position.x, 1e-4);
    attach->Offset.m[3][1] = 2;
    ClickOn("IDGFAttResetOffset");
    EXPECT_EQ(attach->Offset.m[3][1], 0.0f);

    // Saved and loaded, the panel shows the target and the size flag again.
    const std::string xml = Saved("attach_panel.xml");
    ASSERT_NE(xml.find("\"Attach\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<AttachName val=\"Model_0\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<AttachSize val=\"0\""), std::string::npos) << xml;
    Reload("attach_panel.xml");
    TNode* again = Named(ownerName.c_str());
    ASSERT_TRUE(again && again->gfx.size() == 1) << app->editing.LastMessage();
    SelectNamed(ownerName.c_str(), again->gfx[0]);
    EXPECT_EQ(g_GUI.GetCurSel("IDGFAttName"), 1);
    EXPECT_EQ(g_GUI.GetCheck("IDGFAttAttachSize"), 0);
    EXPECT_EQ(TAttachPanel::TargetNames(*again), std::vector<std::string>{"Model_0"});
}

TEST_F(ModelPanels, LightPanelsSetColourAndRadiusAndShowThemAgainAfterLoading) {
    struct Case {
        const char* type;
        const char* prefix;
    } cases[] = {{"AmbientLight", "IDAL"}, {"DirectionLight", "IDDL"}, {"PointLight", "IDPL"}};
    std::vector<std::string> names;
    std::vector<std::array<int, 3>> positions;
    for (const Case& c : cases) {
        AddNode(c.type);
        ASSERT_TRUE(g_Scene.selectedNode);
        names.push_back(g_Scene.selectedNode->GetName());
        ASSERT_TRUE(g_GUI.IsWidgetShown((std::string("IDD_") + c.type).c_str())) << c.type;
        Shot(c.type);
        std::array<int, 3> pos{};
        const char* comps[] = {"_R", "_G", "_B"};
        for (int i = 0; i < 3; ++i) {
            const std::string id = std::string(c.prefix) + comps[i];
            Slide(id.c_str(), 0.2f + 0.3f * float(i));
            pos[size_t(i)] = g_GUI.GetPos(id.c_str());
        }
        positions.push_back(pos);
        const TLightPanel::Colour col = TLightPanel::ColourOf(*g_Scene.selectedNode);
        ASSERT_TRUE(col.r);
        EXPECT_FLOAT_EQ(*col.r, pos[0] * 0.01f) << c.type;
        EXPECT_FLOAT_EQ(*col.g, pos[1] * 0.01f) << c.type;
        EXPECT_FLOAT_EQ(*col.b, pos[2] * 0.01f) << c.type;
        const std::string swatch = std::string(c.prefix) + "_CLR";
        EXPECT_EQ(g_GUI.FindByID(swatch.c_str())->GetColor(), TColourSliders::SwatchColour(*col.r, *col.g, *col.b));
    }
    // The radius slider: half a unit a step, both ways.
    auto* point = dynamic_cast<TNode_PointLight*>(g_Scene.selectedNode);
    ASSERT_TRUE(point);
    Slide(TPointLightPanel::kRadius, 0.4f);
    const int rpos = g_GUI.GetPos(TPointLightPanel::kRadius);
    EXPECT_GT(rpos, 0);
    EXPECT_FLOAT_EQ(point->Radius, rpos * 0.5f);
    point->Radius = 7.5f;
    Frame();
    EXPECT_EQ(g_GUI.GetPos(TPointLightPanel::kRadius), 15);
    EXPECT_STREQ(g_GUI.GetText("IDPL_Radius_Value"), "7.5");

    const std::string xml = Saved("lights.xml");
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_NEAR(Number(xml, names[i], "G"), positions[i][1] * 0.01f, 1e-4) << names[i];
    EXPECT_NEAR(Number(xml, names[2], "Radius"), 7.5f, 1e-4);
    Reload("lights.xml");
    for (size_t i = 0; i < names.size(); ++i) {
        SelectNamed(names[i].c_str());
        const std::string id = std::string(cases[i].prefix) + "_B";
        EXPECT_EQ(g_GUI.GetPos(id.c_str()), positions[i][2]) << names[i];
    }
    EXPECT_EQ(g_GUI.GetPos(TPointLightPanel::kRadius), 15);
}

TEST_F(ModelPanels, TheFlarePanelTakesATextureIntoTheProjectAndSetsItsSize) {
    AddNode("PointLight");
    ChooseInCombo("IDNE_GFXSel", "PtL Flare");
    auto* flare = dynamic_cast<TNode_GFX_PL_Flare*>(g_Scene.selectedGFX);
    ASSERT_TRUE(flare);
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_PL_Flare"));
    EXPECT_STREQ(g_GUI.GetText("IDPLF_Load"), "particle.jpg");
    // Selected, the flare moves its light with the handles.
    TNode* lamp = g_Scene.selectedNode;
    EXPECT_TRUE(g_Scene.manipulator.visible);
    EXPECT_FLOAT_EQ(g_Scene.manipulator.position.x, lamp->position.x);
    g_Scene.manipulator.position.y += 2;
    flare->ApplyManipulator();
    EXPECT_FLOAT_EQ(lamp->position.y, g_Scene.manipulator.position.y);

    // A picture from outside the project is copied into its Textures folder.
    TempDir outside;
    std::vector<uint32_t> px(16 * 16, 0xFFFF8000);
    ASSERT_TRUE(WritePngFile(outside.File("glow.png"), px, 16, 16));
    ScriptedFileAnswers::Push(outside.File("glow.png"));
    ClickOn("IDPLF_Load");
    EXPECT_STREQ(flare->TexName, "glow.png");
    EXPECT_TRUE(fs::exists(dir.Path() / "Data" / "Textures" / "glow.png"));
    EXPECT_TRUE(g_Textures.IsLoaded(flare->texture.index));
    EXPECT_STREQ(g_GUI.GetText("IDPLF_Load"), "glow.png");
    EXPECT_EQ(g_GUI.FindByID("IDPLF_Tex")->GetPicture().index, flare->texture.index);
    Shot("flare_panel");

    // One that does not load: one line, the flare keeps its texture.
    WriteWholeFile(outside.File("broken.png"), "not a picture");
    ScriptedFileAnswers::Push(outside.File("broken.png"));
    ClickOn("IDPLF_Load");
    EXPECT_STREQ(flare->TexName, "glow.png");
    EXPECT_TRUE(g_Textures.IsLoaded(flare->texture.index));
    EXPECT_EQ(LogLines("broken.png"), 1) << ReadWholeFile(dir.File("Log.txt"));

    Slide("IDPLF_Size", 0.5f);
    const int pos = g_GUI.GetPos("IDPLF_Size");
    EXPECT_FLOAT_EQ(flare->Size, pos * 0.15f + 0.1f);
    EXPECT_EQ(TFlarePanel::PositionOfSize(flare->Size), pos);

    const std::string xml = Saved("flare.xml");
    EXPECT_NE(xml.find("<TexName val=\"glow.png\""), std::string::npos) << xml;
    const std::string light = g_Scene.selectedNode->GetName();
    Reload("flare.xml");
    TNode* again = Named(light.c_str());
    ASSERT_TRUE(again && again->gfx.size() == 1);
    SelectNamed(light.c_str(), again->gfx[0]);
    EXPECT_EQ(g_GUI.GetPos("IDPLF_Size"), pos);
    EXPECT_STREQ(g_GUI.GetText("IDPLF_Load"), "glow.png");
}

TEST_F(ModelPanels, TheLightingAndReflectionModifiersShowTheirPanels) {
    AddNode("Model");
    for (const char* type : {"DynamicLghting", "Reflection"}) {
        ChooseInCombo("IDNE_GFXSel", type);
        ASSERT_TRUE(g_Scene.selectedGFX) << type;
        const char* dialog = std::string(type) == "Reflection" ? "IDD_Reflection" : "IDD_PPLight";
        EXPECT_TRUE(g_GUI.IsWidgetShown(dialog)) << type;
        EXPECT_FALSE(g_GUI.IsWidgetShown("IDD_EMD"));
        SelectRow("IDNE_GFXLIST", g_GUI.GetCount("IDNE_GFXLIST") - 1);
        EXPECT_FALSE(g_GUI.IsWidgetShown(dialog)) << type;
        EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_EMD"));
    }
    const std::string xml = Saved("modifiers.xml");
    EXPECT_NE(xml.find("\"DynamicLghting\""), std::string::npos);
    EXPECT_NE(xml.find("\"Reflection\""), std::string::npos);
}

TEST_F(ModelPanels, AModelOfAnotherToolIsImportedIntoTheProjectAndShown) {
    const fs::path samples = SharedTestData("gltf");
    if (samples.empty()) GTEST_SKIP() << "shared glTF samples absent";
    AddNode("Model");
    auto* m = dynamic_cast<TNode_Model*>(g_Scene.selectedNode);
    ASSERT_TRUE(m);
    ScriptedFileAnswers::Push((samples / "RiggedSimple.gltf").string());
    ClickOn("ID_EMD_EMDLoad");
    EXPECT_STREQ(m->mesh.name, "RiggedSimple.emd");
    EXPECT_STREQ(m->mesh.folder, "Data/Meshes/");
    EXPECT_TRUE(m->Mesh());
    EXPECT_TRUE(fs::exists(dir.Path() / "Data" / "Meshes" / "RiggedSimple.emd"));
    EXPECT_STREQ(m->AnimGraphName, "RiggedSimple.eap");
    EXPECT_TRUE(m->AnimGraph());
    EXPECT_NE(app->editing.LastMessage().find("Imported RiggedSimple.gltf"), std::string::npos)
        << app->editing.LastMessage();
    // The same file again gets a name of its own, said as a warning.
    ScriptedFileAnswers::Push((samples / "RiggedSimple.gltf").string());
    ClickOn("ID_EMD_EMDLoad");
    EXPECT_STREQ(m->mesh.name, "RiggedSimple_2.emd");
    EXPECT_NE(app->editing.LastMessage().find("warning"), std::string::npos) << app->editing.LastMessage();
}

namespace {
// The last frame's pixels (0xAARRGGBB).
std::vector<uint32_t> Pixels(uint32_t& w, uint32_t& h) {
    std::vector<uint32_t> px;
    g_Device.GetDevice()->ReadRenderTarget(px, w, h);
    return px;
}
// The mean of one channel (16 red, 8 green, 0 blue) over a square at the
// centre of the view.
double CentreChannel(int shift) {
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> px = Pixels(w, h);
    double sum = 0;
    int n = 0;
    for (uint32_t y = h / 2 - 4; y < h / 2 + 4; ++y)
        for (uint32_t x = w / 2 - 4; x < w / 2 + 4; ++x, ++n) sum += (px[size_t(y) * w + x] >> shift) & 255;
    return n ? sum / n : 0;
}
// Bright pixels of the 3-D view below the control panel, left of the node panel.
int BrightPixels() {
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> px = Pixels(w, h);
    int n = 0;
    for (uint32_t y = h / 4; y < h; ++y)
        for (uint32_t x = 0; x < w * 7 / 10; ++x) {
            const uint32_t p = px[size_t(y) * w + x];
            if (((p >> 16) & 255) > 150 && ((p >> 8) & 255) > 150 && (p & 255) > 150) ++n;
        }
    return n;
}
}  // namespace

// What the panels change shows in the frame: the model's tint, the colour
// of the light a lit model takes, the flare's size.
TEST_F(ModelPanels, TheFrameShowsTheModelsColourAndTheLightsColourOnALitModel) {
    // New nodes stand ahead of the camera, at the view's centre.
    AddNode("Model");
    auto* m = dynamic_cast<TNode_Model*>(g_Scene.selectedNode);
    ASSERT_TRUE(m);
    m->scale = {2, 2, 2};
    m->dirty = 2;
    app->editing.SelectNode(nullptr, nullptr);
    Frames(2);
    const double red = CentreChannel(16);
    ASSERT_GT(red, 150) << "the white model at the centre";
    app->editing.SelectNode(m, nullptr);
    Slide("IDEMD_R", 0.05f);
    app->editing.SelectNode(nullptr, nullptr);
    Frames(2);
    EXPECT_LT(CentreChannel(16), red * 0.5) << "red taken out of the tint";
    EXPECT_GT(CentreChannel(8), 150) << "green stays";

    // Lit: the direction light's colour on the model.
    app->editing.SelectNode(m, nullptr);
    Slide("IDEMD_R", 0.99f);
    ChooseInCombo("IDNE_GFXSel", "DynamicLghting");
    AddNode("AmbientLight");  // without one the model's own colour is its ambient
    AddNode("DirectionLight");
    TNode* light = g_Scene.selectedNode;
    app->editing.SelectNode(nullptr, nullptr);
    Frames(2);
    Shot("lit_model");
    const double blue = CentreChannel(0);
    ASSERT_GT(blue, 60) << "the lit model";
    app->editing.SelectNode(light, nullptr);
    Slide("IDDL_B", 0.02f);
    app->editing.SelectNode(nullptr, nullptr);
    Frames(2);
    EXPECT_LT(CentreChannel(0), blue * 0.7) << "the light's blue taken out";
}

// The flare: more of it at a larger size (icons off, nothing selected, so
// only the glow is drawn there). Without occlusion queries it is drawn at
// full brightness, whatever the counts of the run so far.
TEST_F(ModelPanels, TheFrameShowsTheFlaresSize) {
    g_Device.GetDevice()->SimulateNoOcclusionQueries(true);
    AddNode("PointLight");
    TNode* point = g_Scene.selectedNode;
    ChooseInCombo("IDNE_GFXSel", "PtL Flare");
    TNode_GFX* flare = g_Scene.selectedGFX;
    ASSERT_TRUE(flare);
    // The demo's glow, under a name no earlier case has loaded.
    fs::copy_file(fs::path(VELMOR_DEMO_DIR) / "Data" / "Textures" / "particle.jpg", dir.Path() / "glow_size.jpg");
    ScriptedFileAnswers::Push(dir.File("glow_size.jpg"));
    ClickOn("IDPLF_Load");
    ASSERT_STREQ(static_cast<TNode_GFX_PL_Flare*>(flare)->TexName, "glow_size.jpg");
    Slide("IDPLF_Size", 0.15f);
    g_Scene.showAllIcons = false;
    app->editing.SelectNode(nullptr, nullptr);
    Frames(12);
    Shot("flare_small");
    const int small = BrightPixels();
    app->editing.SelectNode(point, flare);
    Slide("IDPLF_Size", 0.6f);
    app->editing.SelectNode(nullptr, nullptr);
    Frames(12);
    const int large = BrightPixels();
    EXPECT_GT(small, 0);
    EXPECT_GT(large, small * 4) << small << " bright pixels at the small size";
    g_Device.GetDevice()->SimulateNoOcclusionQueries(false);
}

// A target renamed in the editor is followed under its new name; deleted,
// it lets go of its followers: they stay where they are and nothing
// reaches the deleted model.
TEST_F(ModelPanels, RenamingOrDeletingTheTargetOfAnAttach) {
    AddNode("Model");
    TNode* target = g_Scene.selectedNode;
    AddNode("Model");
    TNode* owner = g_Scene.selectedNode;
    ChooseInCombo("IDNE_GFXSel", "Attach");
    auto* attach = dynamic_cast<TNode_GFX_Attach*>(g_Scene.selectedGFX);
    ASSERT_TRUE(attach);
    SelectRow("IDGFAttName", 1);
    ASSERT_EQ(attach->target, target);
    target->Move(2, 0, 0);
    Frames(2);
    // Renamed, the target is saved under its new name.
    target->SetName("Renamed");
    EXPECT_NE(Saved("renamed.xml").find("<AttachName val=\"Renamed\""), std::string::npos);
    const Vec3 at = owner->position;
    app->editing.SelectNode(target, nullptr);
    Key(DIK_DELETE);
    ASSERT_EQ(g_Scene.FindNode("Renamed"), nullptr);
    EXPECT_EQ(attach->target, nullptr);
    Frames(3);
    EXPECT_FLOAT_EQ(owner->position.x, at.x);
    EXPECT_FLOAT_EQ(owner->position.z, at.z);
}

// The graph button: a graph from outside the project is copied into its
// Meshes folder, where the model reads it; loaded again, the panel names it.
TEST_F(ModelPanels, TheGraphButtonTakesAGraphIntoTheProjectAndThePanelNamesItAfterLoading) {
    const fs::path demo = fs::path(VELMOR_DEMO_DIR) / "Data";
    fs::create_directories(dir.Path() / "Data" / "Meshes");
    fs::copy(demo / "Anims", dir.Path() / "Data" / "Anims", fs::copy_options::recursive);
    fs::copy_file(demo / "Meshes" / "figure.emd", dir.Path() / "Data" / "Meshes" / "figure.emd");
    TempDir outside;
    fs::copy_file(demo / "Meshes" / "figure.eap", outside.Path() / "walk.eap");
    AddNode("Model");
    auto* m = dynamic_cast<TNode_Model*>(g_Scene.selectedNode);
    ASSERT_TRUE(m);
    ScriptedFileAnswers::Push(dir.File("Data/Meshes/figure.emd"));
    ClickOn("ID_EMD_EMDLoad");
    ASSERT_STREQ(m->mesh.name, "figure.emd");
    ScriptedFileAnswers::Push(outside.File("walk.eap"));
    ClickOn("ID_EMD_ESALoad");
    EXPECT_STREQ(m->AnimGraphName, "walk.eap");
    EXPECT_TRUE(fs::exists(dir.Path() / "Data" / "Meshes" / "walk.eap"));
    EXPECT_TRUE(m->AnimGraph());
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_ESA"), "walk.eap");
    Frames(3);
    const std::string name = m->GetName();
    const std::string xml = Saved("graph.xml");
    EXPECT_EQ(Property(xml, name, "AnimGraphName"), "walk.eap");
    Reload("graph.xml");
    SelectNamed(name.c_str());
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_ESA"), "walk.eap");
    EXPECT_STREQ(g_GUI.GetText("ID_EMD_EMD"), "figure.emd");
}
