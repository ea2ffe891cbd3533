// The terrain's and its modifiers' panels worked as a user works them: the
// grid resized through its boxes keeps what fits; materials added through
// the file dialog, chosen in the list and deleted renumber the vertices; a
// texture file that is not there is said once and the terrain goes on; a
// stroke pressed and released in the view raises exactly the brush's
// vertices and a paint stroke paints exactly its flagged ones; decals and
// grass placed with clicks in the view show there in the frame and
// nowhere else.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/PixelCheck.h"
#include "editor/PanelTestSteps.h"
#include "engine/render/TRenderDevice.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "platform/GfxDevice.h"
#include "platform/ImageCodec.h"

namespace {
class TerrainPanels : public PanelTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* folder : {"Data/Textures/Terra", "Data/Textures/Decals", "Data/Textures/Grass"})
            std::filesystem::create_directories(dir.File(folder));
        Solid("Data/Textures/Terra/Black.bmp", 0xFF000000);
        Solid("Data/Textures/Terra/white.png", 0xFFD0D0D0);
        Solid("Data/Textures/Terra/red.png", 0xFFD02020);
        Solid("Data/Textures/Terra/blue.png", 0xFF2020D0);
        Solid("Data/Textures/Decals/magenta.png", 0xFFFF00FF);
        Solid("Data/Textures/Grass/green.png", 0xFF00FF00);
    }
    void Solid(const char* path, uint32_t argb) {
        ASSERT_TRUE(WritePngFile(dir.File(path), std::vector<uint32_t>(16 * 16, argb), 16, 16));
    }
    TNode_Terra* AddTerrain() {
        AddNode("Terrain");
        TNode_Terra* t = TNode_Terra::Of(g_Scene.selectedNode);
        EXPECT_TRUE(t);
        EXPECT_TRUE(g_GUI.IsWidgetShown("IDD_Terra"));
        return t;
    }
    // A material through "IDTR_Add" and its file dialog.
    void AddMaterial(const char* file) {
        ScriptedFileAnswers::Push(dir.File(std::string("Data/Textures/Terra/") + file));
        ClickOn("IDTR_Add");
    }
    // Presses on a list box's rows from the top until the row is selected.
    void ClickListRow(const char* id, int row) {
        Base_Widget* w = g_GUI.FindByID(id);
        ASSERT_TRUE(w);
        const GUI_Rect r = w->ScreenRect(false);
        for (float y = r.y + 0.004f; y < r.y + r.h; y += 0.006f) {
            Click(r.x + r.w * 0.4f, y);
            if (g_GUI.GetCurSel(id) == row) return;
        }
        FAIL() << id << " row " << row << " not reached";
    }
    void Type(const char* id, const char* text) {
        g_GUI.SetText(id, text);
        Frame();
    }
    // A stroke in the view at the screen's centre: pressed, held for some
    // frames, released.
    void StrokeAtCentre(int frames) {
        MoveTo(0.4f, 0.6f);
        Button(0, true);
        Frames(frames);
        Button(0, false);
        Frame();
    }
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> px;
        uint32_t w = 0, h = 0;
        g_Device.GetDevice()->ReadRenderTarget(px, w, h);
        EXPECT_EQ(w, uint32_t(kW));
        EXPECT_EQ(h, uint32_t(kH));
        px.resize(size_t(kW) * kH);
        return px;
    }
};
}  // namespace

TEST_F(TerrainPanels, ResizeThroughThePanelKeepsWhatFitsAndRefusesWhatTheFileCannotHold) {
    TNode_Terra* t = AddTerrain();
    ASSERT_TRUE(t);
    EXPECT_STREQ(g_GUI.GetText("IDNE_ClX"), "18");
    EXPECT_STREQ(g_GUI.GetText("IDNE_SzZ"), "120.00");
    AddMaterial("white.png");
    AddMaterial("red.png");
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            t->grid.At(j, i).Height = float(j * 100 + i);
            t->grid.At(j, i).TextIndex = 1 + (i + j) % 2;
        }
    t->Rebuild();
    Type("IDNE_ClX", "20");
    Type("IDNE_ClZ", "10");
    Type("IDNE_SzX", "200");
    ClickOn("IDTR_ReBuild");
    ASSERT_EQ(t->grid.NumX(), 20);
    ASSERT_EQ(t->grid.NumZ(), 10);
    EXPECT_FLOAT_EQ(t->grid.SizeX(), 200);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 20; ++j) {
            const TLandCell& c = t->grid.At(j, i);
            EXPECT_FLOAT_EQ(c.Height, j < 18 ? float(j * 100 + i) : 0) << j << " " << i;
            EXPECT_EQ(c.TextIndex, j < 18 ? 1 + (i + j) % 2 : 1) << j << " " << i;
        }
    EXPECT_STREQ(g_GUI.GetText("IDNE_SzX"), "200.00");
    // A zero, a grid past the reader's 257 x 257 vertices or a word: the
    // grid stays and the boxes show it again.
    for (const char* bad : {"0", "300", "x"}) {
        Type("IDNE_ClX", bad);
        Type("IDNE_ClZ", "300");
        ClickOn("IDTR_ReBuild");
        EXPECT_EQ(t->grid.NumX(), 20) << bad;
        EXPECT_STREQ(g_GUI.GetText("IDNE_ClX"), "20") << bad;
        EXPECT_STREQ(g_GUI.GetText("IDNE_ClZ"), "10") << bad;
    }
    Frames(2);  // and it draws
}

TEST_F(TerrainPanels, DeletingAMaterialRenumbersTheVerticesAndAMissingTextureIsSaidOnce) {
    TNode_Terra* t = AddTerrain();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->currentMaterial, -1);
    EXPECT_STREQ(g_GUI.GetText("IDTR_Load"), "Not Loaded");
    for (const char* f : {"white.png", "red.png", "blue.png"}) AddMaterial(f);
    ASSERT_EQ(t->MaterialCount(), 4);
    EXPECT_EQ(t->currentMaterial, 3);
    EXPECT_EQ(g_GUI.GetCount("IDTR_TexList"), 3);
    EXPECT_STREQ(g_GUI.GetText("IDTR_Load"), "blue.png");
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) t->grid.At(j, i).TextIndex = 1 + j % 3;
    t->Rebuild();

    // The second row is material 2: deleted, 3 becomes 2 and 2 becomes 1.
    ClickListRow("IDTR_TexList", 1);
    EXPECT_EQ(t->currentMaterial, 2);
    ClickOn("IDTR_Del");
    ASSERT_EQ(t->MaterialCount(), 3);
    EXPECT_STREQ(t->Material(1).TexName, "white.png");
    EXPECT_STREQ(t->Material(2).TexName, "blue.png");
    EXPECT_EQ(t->currentMaterial, 1);
    for (int j = 0; j < 18; ++j) EXPECT_EQ(t->grid.At(j, 5).TextIndex, j % 3 == 2 ? 2 : 1) << j;
    EXPECT_EQ(g_GUI.GetCount("IDTR_TexList"), 2);
    // Material 1 deleted: what was 1 stays 1 (0 is never used), the current
    // material reaches 0 and becomes none.
    ClickOn("IDTR_Del");
    EXPECT_EQ(t->MaterialCount(), 2);
    EXPECT_EQ(t->currentMaterial, -1);
    for (int j = 0; j < 18; ++j) EXPECT_EQ(t->grid.At(j, 5).TextIndex, 1) << j;
    EXPECT_STREQ(g_GUI.GetText("IDTR_Load"), "Not Loaded");

    // A file that is not there: one line in the log, the material is kept
    // (the scene names it) and the terrain draws on.
    // (a file the dialog lets through but no texture can be made of)
    {
        std::ofstream bad(dir.File("Data/Textures/Terra/gone.png"), std::ios::binary);
        bad << "not a picture";
    }
    const int before = LogLinesWith("gone.png");
    AddMaterial("gone.png");
    Frames(3);
    EXPECT_EQ(LogLinesWith("gone.png") - before, 1);
    ASSERT_EQ(t->MaterialCount(), 3);
    EXPECT_STREQ(t->Material(2).TexName, "gone.png");
    EXPECT_EQ(t->currentMaterial, 2);
    // Replacing it with a file that is there.
    ScriptedFileAnswers::Push(dir.File("Data/Textures/Terra/red.png"));
    ClickOn("IDTR_Load");
    EXPECT_STREQ(t->Material(2).TexName, "red.png");
    EXPECT_STREQ(g_GUI.GetText("IDTR_Load"), "red.png");
}

TEST_F(TerrainPanels, StrokesInTheViewChangeExactlyTheBrushesVertices) {
    TNode_Terra* t = AddTerrain();
    ASSERT_TRUE(t);
    ASSERT_GE(t->brushes.brushes.size(), 4u) << "the editor's brushes file";
    AddMaterial("white.png");
    AddMaterial("red.png");
    const std::vector<TLandCell> flat = t->grid.Cells();

    // Raise with the 7 x 7 brush: a press and a release in the view.
    ChooseInCombo("IDTR_BrushSz", "7x7");
    EXPECT_EQ(t->selectedBrush, 3);
    ClickOn("IDTR_Up");
    ASSERT_EQ(t->editMode, TEM_Raise);
    MoveTo(0.4f, 0.6f);
    Shot("terrain_panel");
    ASSERT_FALSE(t->selection.empty()) << "the brush follows the pointer over the ground";
    const std::vector<TBrushVertex> brush = t->selection;
    StrokeAtCentre(6);
    EXPECT_FALSE(t->stroking);
    // Every vertex of the brush rose by the same time x 1.25 x its weight;
    // nothing else moved.
    const TBrushVertex* middle = nullptr;
    for (const TBrushVertex& v : brush)
        if (v.weight == 1.0f) middle = &v;
    ASSERT_TRUE(middle);
    const float time = t->grid.At(middle->col, middle->row).Height / TTerrainSculpt::kRate;
    EXPECT_GT(time, 0);
    std::vector<TLandCell> expected = flat;
    for (const TBrushVertex& v : brush)
        expected[size_t(v.row) * 18 + size_t(v.col)].Height = time * TTerrainSculpt::kRate * v.weight;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j)
            EXPECT_NEAR(t->grid.At(j, i).Height, expected[size_t(i) * 18 + size_t(j)].Height, 1e-4f) << j << " " << i;

    // Paint with the 3 x 3 brush: its flagged vertices take the current
    // material, the others keep theirs; the heights stay.
    ChooseInCombo("IDTR_BrushSz", "3x3");
    ClickOn("IDTR_Paint");
    ASSERT_EQ(t->editMode, TEM_Paint);
    EXPECT_EQ(g_GUI.GetCheck("IDTR_Up"), 0);
    EXPECT_EQ(t->currentMaterial, 2);
    MoveTo(0.4f, 0.6f);
    const std::vector<TBrushVertex> small = t->selection;
    ASSERT_EQ(small.size(), 9u);
    const std::vector<TLandCell> raised = t->grid.Cells();
    StrokeAtCentre(3);
    int painted = 0;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 18; ++j) {
            bool flagged = false;
            for (const TBrushVertex& v : small) flagged = flagged || (v.col == j && v.row == i && v.paint);
            painted += flagged;
            EXPECT_EQ(t->grid.At(j, i).TextIndex, flagged ? 2 : 1) << j << " " << i;
            EXPECT_EQ(t->grid.At(j, i).Height, raised[size_t(i) * 18 + size_t(j)].Height);
        }
    EXPECT_GT(painted, 0);
    EXPECT_LT(painted, 9);
    // Switching the mode off ends the editing: no brush, no stroke.
    ClickOn("IDTR_Paint");
    EXPECT_EQ(t->editMode, TEM_Off);
    EXPECT_TRUE(t->selection.empty());
}

TEST_F(TerrainPanels, DecalsAndGrassPlacedInTheViewShowThereAndNowhereElse) {
    TNode_Terra* t = AddTerrain();
    ASSERT_TRUE(t);
    AddMaterial("white.png");
    t->isFogged = false;
    // Cells of 2 over the ground, seen from above at a slant.
    Type("IDNE_ClX", "61");
    Type("IDNE_ClZ", "61");
    ClickOn("IDTR_ReBuild");
    ASSERT_EQ(t->grid.NumX(), 61);
    app->camera.position = t->position + Vec3{-45, 40, 0};
    app->camera.pitch = -40;
    Frames(2);
    const std::vector<uint32_t> bare = Pixels();

    // A decal: added, textured, placed with a click on the ground.
    ChooseInCombo("IDNE_GFXSel", "Decals");
    ASSERT_TRUE(g_GUI.IsWidgetShown("IDD_TerraDecals"));
    Shot("terrain_decals_panel");
    auto* decals = dynamic_cast<TNode_GFX_TerraDecal*>(g_Scene.selectedGFX);
    ASSERT_TRUE(decals);
    ClickOn("IDTDC_Add");
    ASSERT_EQ(decals->decals.size(), 1u);
    ScriptedFileAnswers::Push(dir.File("Data/Textures/Decals/magenta.png"));
    ClickOn("IDTDC_Load");
    EXPECT_STREQ(decals->decals[0].TexName, "magenta.png");
    decals->ApplyManipulator();  // nothing moved it yet
    ClickOn("IDTDC_ED");
    EXPECT_TRUE(decals->editing);
    Click(0.3f, 0.7f);
    const TTerraDecal& d = decals->decals[0];
    EXPECT_NE(d.x, 0.0f);
    // Sized through the manipulator's scale.
    g_Scene.manipulator.scale = {14, 14, 14};
    decals->ApplyManipulator();
    EXPECT_FLOAT_EQ(d.dx, 14);
    Frames(2);
    const Matrix vp = g_Device.GetView() * g_Device.GetProjection();
    auto screenOf = [&](const Vec3& local) {
        const Vec3 p = Vec3TransformCoord(Vec3TransformCoord(local, t->world), vp);
        return std::make_pair(int((p.x + 1) * 0.5f * kW), int((1 - p.y) * 0.5f * kH));
    };
    std::vector<uint32_t> px = Pixels();
    Shot("terrain_decal");
    auto magenta = [](uint32_t p) { return RedOf(p) > 120 && BlueOf(p) > 120 && GreenOf(p) < 80; };
    const auto [dxs, dys] = screenOf({d.x, d.y, d.z});
    ASSERT_TRUE(dxs >= 0 && dxs < kW && dys >= 0 && dys < kH) << dxs << " " << dys;
    EXPECT_TRUE(magenta(px[size_t(dys) * kW + size_t(dxs)])) << "the decal at its centre";
    int outside = 0;
    for (int y = 0; y < kH; y += 4)
        for (int x = 0; x < int(kW * 0.74f); x += 4) {
            const size_t k = size_t(y) * kW + size_t(x);
            if (!magenta(px[k]) || magenta(bare[k])) continue;
            // Within the decal's square (its turned rectangle lies inside it)?
            Matrix inv;
            ASSERT_TRUE(MatrixInverse(inv, t->world * vp));
            const float cx = float(x) / kW * 2 - 1, cy = 1 - float(y) / kH * 2;
            const Vec3 a = Vec3TransformCoord({cx, cy, 0}, inv), b = Vec3TransformCoord({cx, cy, 1}, inv);
            const float s = (d.y - a.y) / (b.y - a.y);
            const Vec3 hit = a + (b - a) * s;
            if (std::fabs(hit.x - d.x) > 11 || std::fabs(hit.z - d.z) > 11) ++outside;
        }
    EXPECT_EQ(outside, 0);

    // Grass: a layer, its texture, blades painted with a click.
    ChooseInCombo("IDNE_GFXSel", "Grass");
    auto* grass = dynamic_cast<TNode_GFX_TerraGrass*>(g_Scene.selectedGFX);
    ASSERT_TRUE(grass);
    ClickOn("IDTG_Add");
    ASSERT_EQ(grass->layers.size(), 1u);
    ScriptedFileAnswers::Push(dir.File("Data/Textures/Grass/green.png"));
    ClickOn("IDTG_Load");
    Type("IDTG_MinHgt", "3");
    Type("IDTG_MaxHgt", "4");
    EXPECT_FLOAT_EQ(grass->layers[0].MaxHgt, 4);
    ClickOn("IDTG_ED");
    ASSERT_TRUE(grass->editing);
    MoveTo(0.55f, 0.65f);
    const int col = grass->pointerCol, row = grass->pointerRow;
    ASSERT_GE(col, 0);
    const std::vector<uint32_t> unpainted = Pixels();
    Click(0.55f, 0.65f);
    EXPECT_EQ(grass->layers[0].intensity[size_t(row) * 61 + size_t(col)], grass->brushValue);
    int blades = 0;
    for (int32_t n : grass->layers[0].intensity) blades += n;
    EXPECT_EQ(blades, grass->brushValue) << "one vertex painted";
    Frames(2);
    px = Pixels();
    auto green = [](uint32_t p) { return GreenOf(p) > 180 && RedOf(p) < 90 && BlueOf(p) < 90; };
    const auto [gx, gy] = screenOf(t->grid.Position(col, row));
    int near = 0, far = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < int(kW * 0.74f); ++x) {
            const size_t k = size_t(y) * kW + size_t(x);
            if (!green(px[k]) || green(unpainted[k])) continue;  // (the manipulator's axis is green)
            ++((std::abs(x - gx) < 140 && y < gy + 30 && y > gy - 260) ? near : far);
        }
    EXPECT_GT(near, 30) << "blades stand at the painted vertex";
    EXPECT_EQ(far, 0);
}

// A grayscale picture chosen in the panel: the grid takes its size, one
// vertex a pixel, over the same extent; black at 0, white at the height
// typed; a file that is no picture changes nothing and is said.
TEST_F(TerrainPanels, HeightsFromAPictureAsTheTerrainToolReadsThem) {
    TNode_Terra* t = AddTerrain();
    ASSERT_TRUE(t);
    std::vector<uint32_t> grey(24 * 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint32_t g = uint32_t(x * 255 / 23);
            grey[size_t(y) * 24 + size_t(x)] = 0xFF000000u | g << 16 | g << 8 | g;
        }
    ASSERT_TRUE(WritePngFile(dir.File("hills.png"), grey, 24, 9));
    Type("IDTR_ImportHeight", "8");
    ScriptedFileAnswers::Push(dir.File("hills.png"));
    ClickOn("IDTR_Import");
    ASSERT_EQ(t->grid.NumX(), 24);
    ASSERT_EQ(t->grid.NumZ(), 9);
    EXPECT_FLOAT_EQ(t->grid.SizeX(), 120);
    for (int j = 0; j < 24; ++j) EXPECT_NEAR(t->grid.At(j, 4).Height, 8.0f * float(j * 255 / 23) / 255, 0.02f) << j;
    EXPECT_STREQ(g_GUI.GetText("IDNE_ClX"), "24");
    {
        std::ofstream bad(dir.File("bad.png"), std::ios::binary);
        bad << "no picture";
    }
    ScriptedFileAnswers::Push(dir.File("bad.png"));
    ClickOn("IDTR_Import");
    EXPECT_EQ(t->grid.NumX(), 24);
    EXPECT_EQ(LogLinesWith("bad.png"), 1);
    Frames(2);
}
