/*
 * Edits a terrain node through its dialog and through brush strokes in the view. The Fill
 * functions and ShowMode copy the node's state into the controls, OnPanelEvent applies what the
 * user did, and RefreshPanel picks up changes of materials and fog colour made elsewhere. The node
 * holds the edit mode, brush and current material, while the panel keeps only the last button
 * state, the materials last shown and the colour picker. OnMouse places the brush and begins or
 * ends strokes according to the node's mode.
 */
#include "editor/panels/terrain/TTerraPanel.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/panels/PanelControls.h"
#include "editor/panels/terrain/TTerrainPointer.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "log/TLogFile.h"
#include "nodes/terrain/TNode_Terra.h"

namespace {
constexpr int kFogRange = 100;
// The index of a button is also its TTerrainEditMode value: ShowMode compares it with editMode and
// OnPanelEvent casts it back, so the order must match the enum.
const char* const kModeButtons[3] = {"IDTR_Up", "IDTR_Dn", "IDTR_Paint"};
const char* const kFogSliders[3] = {"IDTR_FGR", "IDTR_FGG", "IDTR_FGB"};

std::string Fraction(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%4.2f", double(v));
    return text;
}

// The clamp comes first, so a value outside 0 to 1 cannot spill into a neighbouring colour
// channel. Adding 0.5 rounds to the nearest: 0.5 gives 127.5 + 0.5 = 128, and 1 gives 255.5, cut
// to 255.
uint32_t Byte(float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// The file name a material keeps: the chosen file's name within the
// terrain folder (a file elsewhere keeps its name, and its texture is then
// looked for in the folder, as the scene file would).
std::string MaterialName(const std::string& path) {
    // A file in a subfolder of the terrain folder keeps that subfolder in its name, since only the
    // leading folder is cut off.
    const std::string rel = ProjectRelative(path);
    const std::string folder = TNode_Terra::kTextureFolder;
    if (rel.compare(0, folder.size(), folder) == 0) return rel.substr(folder.size());
    return std::filesystem::path(path).filename().string();
}
}  // namespace

const char* TTerraPanel::TypeName() const { return TNode_Terra::kTypeName; }

void TTerraPanel::ShowPanel(TPanelContext&, TNode& node, TNode_GFX*, bool on) {
    TNode_Terra* t = TNode_Terra::Of(&node);
    g_GUI.ShowWidget(kDialog, on);
    leftWas = false;
    // Done before the test of t, so the picker lets go of the node whatever its type.
    if (!on) fogPicker.Forget(&node);
    if (!t) return;
    if (!on) {
        // Leaving the terrain ends its editing: no brush left showing.
        t->SetEditMode(TEM_Off);
        t->selection.clear();
        return;
    }
    g_GUI.SetStyle("IDNE_ClX", GUI_EditBox::kDigits);
    g_GUI.SetStyle("IDNE_ClZ", GUI_EditBox::kDigits);
    g_GUI.SetStyle("IDNE_SzX", GUI_EditBox::kUnsignedReal);
    g_GUI.SetStyle("IDNE_SzZ", GUI_EditBox::kUnsignedReal);
    g_GUI.SetStyle("IDTR_fgDist", GUI_EditBox::kSignedReal);
    g_GUI.SetStyle("IDTR_ImportHeight", GUI_EditBox::kSignedReal);
    g_GUI.ResetContent("IDTR_BrushSz");
    for (const char* name : TTerrainBrushes::kNames) g_GUI.AddString("IDTR_BrushSz", name);
    g_GUI.SetCurSel("IDTR_BrushSz", t->selectedBrush);
    // No material count equals -1, so the next RefreshPanel fills the list again and records what
    // it shows.
    shownMaterials = -1;
    FillMaterials(*t);
    FillGrid(*t);
    FillFog(*t);
    ShowMode(*t);
}

// Material 0 is left out of the list, so row r stands for material r + 1: with four materials the
// rows 0 to 2 are materials 1 to 3. While no listed material is current, the picture is empty and
// the button reads "Not Loaded".
void TTerraPanel::FillMaterials(TNode_Terra& t) {
    g_GUI.ResetContent("IDTR_TexList");
    for (int k = 1; k < t.MaterialCount(); ++k) g_GUI.AddString("IDTR_TexList", t.Material(k).TexName);
    if (t.currentMaterial >= 1) g_GUI.SetCurSel("IDTR_TexList", t.currentMaterial - 1);
    const bool have = t.currentMaterial >= 1 && t.currentMaterial < t.MaterialCount();
    g_GUI.SetPicture("IDTR_Tex", have ? t.Material(t.currentMaterial).texture : TTextureRef());
    g_GUI.SetText("IDTR_Load", have ? t.Material(t.currentMaterial).TexName : "Not Loaded");
}

void TTerraPanel::FillGrid(TNode_Terra& t) {
    SetIntText("IDNE_ClX", t.grid.NumX());
    SetIntText("IDNE_ClZ", t.grid.NumZ());
    SetNumberText("IDNE_SzX", t.grid.SizeX(), "%4.2f");
    SetNumberText("IDNE_SzZ", t.grid.SizeZ(), "%4.2f");
}

// The slider position is the colour part in hundredths, rounded: 0.256 gives 25.6 + 0.5 = 26.1,
// cut to 26, where plain truncation would give 25.
void TTerraPanel::FillFog(TNode_Terra& t) {
    const float rgb[3] = {t.fgR1, t.fgG1, t.fgB1};
    for (int k = 0; k < 3; ++k)
        SetSlider(kFogSliders[k], kFogRange, int(rgb[k] * kFogRange + 0.5f), Fraction(rgb[k]).c_str());
    g_GUI.SetColor("IDTR_FGCLR", 0xFF000000u | Byte(t.fgR1) << 16 | Byte(t.fgG1) << 8 | Byte(t.fgB1));
    g_GUI.SetCheck("IDTR_fgEnable", t.isFogged ? 1 : 0);
    SetNumberText("IDTR_fgDist", t.fgDistance, "%4.2f");
}

void TTerraPanel::ShowMode(TNode_Terra& t) {
    for (int k = 0; k < 3; ++k) g_GUI.SetCheck(kModeButtons[k], t.editMode == k ? 1 : 0);
}

void TTerraPanel::RefreshPanel(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_Terra* t = TNode_Terra::Of(&node);
    if (!t) return;
    // FillMaterials is static and records nothing, so the count and selection shown are noted
    // here. The list is rebuilt only when one of them differs, not at every refresh.
    if (t->MaterialCount() != shownMaterials || t->currentMaterial != shownMaterial) {
        FillMaterials(*t);
        shownMaterials = t->MaterialCount();
        shownMaterial = t->currentMaterial;
    }
    fogPicker.Apply(&node, t->fgR1, t->fgG1, t->fgB1);
    // Read after the picker has been applied, so a colour it changes reaches the sliders and the
    // colour field in this same refresh.
    const float rgb[3] = {t->fgR1, t->fgG1, t->fgB1};
    for (int k = 0; k < 3; ++k) {
        const int pos = int(rgb[k] * kFogRange + 0.5f);
        // A slider already at the right place is left alone. A position survives the way through
        // the float: 37 is stored as 0.37, which gives 37.5 and is cut to 37 again.
        if (g_GUI.GetPos(kFogSliders[k]) != pos) SetSlider(kFogSliders[k], kFogRange, pos, Fraction(rgb[k]).c_str());
    }
    g_GUI.SetColor("IDTR_FGCLR", 0xFF000000u | Byte(t->fgR1) << 16 | Byte(t->fgG1) << 8 | Byte(t->fgB1));
}

// Serves both adding a material and replacing the current one. A cancelled dialog or a refused
// name leaves the terrain as it was, and the list is filled again only when the node reports
// success.
void TTerraPanel::ChooseMaterial(TNode_Terra& t, bool replace) {
    TPanelFileChoice c;
    c.title = "Select Texture";
    c.filterLabel = "Texture";
    c.folderUnderProject = TNode_Terra::kTextureFolder;
    c.defaultExtension = ".*";
    std::string path;
    if (!ChoosePanelFile(c, path)) return;
    const std::string name = MaterialName(path);
    // The name must be shorter than the TexName array, whose last place is needed for the
    // terminating zero.
    if (name.empty() || name.size() >= sizeof(TTerraMaterial{}.TexName)) {
        g_Log.WriteLine("Terrain %s: texture name %s too long, not used", t.GetName(), name.c_str());
        return;
    }
    if (replace) {
        if (t.ReplaceMaterial(t.currentMaterial, name.c_str())) FillMaterials(t);
    } else if (t.AddMaterial(name.c_str())) {
        FillMaterials(t);
    }
}

void TTerraPanel::Resize(TNode_Terra& t) {
    // Values that are not numbers count as 0, and a 0 leaves the grid as it is.
    const int nx = ReadIntText("IDNE_ClX", 0, 1 << 20, 0), nz = ReadIntText("IDNE_ClZ", 0, 1 << 20, 0);
    const float sx = ReadNumberText("IDNE_SzX", 0, 1e7f, 0), sz = ReadNumberText("IDNE_SzZ", 0, 1e7f, 0);
    if (nx != 0 && nz != 0 && sx != 0 && sz != 0) t.ResizeGrid(nx, nz, sx, sz);
    // Runs whether or not the grid was resized, so the boxes go back to the grid's real values
    // after an entry that was not used.
    FillGrid(t);
}

void TTerraPanel::ImportHeights(TNode_Terra& t) {
    TPanelFileChoice c;
    c.title = "Select Height Image";
    c.filterLabel = "Grayscale PNG (*.png)";
    c.pattern = "*.png";
    std::string path;
    if (!ChoosePanelFile(c, path)) return;
    // 20 is the height used when the box holds no number. The limits allow a negative height as
    // well.
    const float height = ReadNumberText("IDTR_ImportHeight", -TTerrainGrid::kMaxHeight, TTerrainGrid::kMaxHeight, 20);
    std::string why;
    if (!t.ImportHeights(path.c_str(), 0, height, why)) {
        g_Log.WriteLine("Terrain %s: heights not read from %s: %s", t.GetName(), path.c_str(), why.c_str());
        return;
    }
    FillGrid(t);
}

void TTerraPanel::OnPanelEvent(TPanelContext&, TNode& node, TNode_GFX*) {
    TNode_Terra* t = TNode_Terra::Of(&node);
    if (!t) return;
    if (PanelClicked("IDTR_Add")) ChooseMaterial(*t, false);
    if (PanelClicked("IDTR_Load")) ChooseMaterial(*t, true);
    if (PanelClicked("IDTR_Del") && t->DeleteMaterial(t->currentMaterial)) FillMaterials(*t);
    if (g_GUI.IsCommand("IDTR_TexList", 9)) {
        const int sel = g_GUI.GetCurSel("IDTR_TexList");
        // Row to material is one up: row 2 chooses material 3 and needs at least four materials.
        // The picture and name follow in RefreshPanel, which notices the new current material.
        if (sel >= 0 && sel + 1 < t->MaterialCount()) t->currentMaterial = sel + 1;
    }
    if (g_GUI.IsCommand("IDTR_BrushSz", 10)) {
        const int sel = g_GUI.GetCurSel("IDTR_BrushSz");
        if (sel >= 0 && sel < 4) t->selectedBrush = sel;
    }
    for (int k = 0; k < 3; ++k)
        if (PanelClicked(kModeButtons[k])) {
            // The button's check is read after the click: checked turns its mode on, unchecked
            // turns editing off. ShowMode then clears the checks of the other two buttons.
            t->SetEditMode(g_GUI.GetCheck(kModeButtons[k]) ? TTerrainEditMode(k) : TEM_Off);
            if (t->editMode == TEM_Off) t->selection.clear();
            ShowMode(*t);
        }
    if (PanelClicked("IDTR_ReBuild")) Resize(*t);
    float* fog[3] = {&t->fgR1, &t->fgG1, &t->fgB1};
    // A slider at 50 stores 0.5 and shows "0.50". The colour field is not touched here;
    // RefreshPanel brings it up to date.
    for (int k = 0; k < 3; ++k)
        if (g_GUI.IsCommand(kFogSliders[k], 8)) {
            *fog[k] = float(SliderPos(kFogSliders[k], kFogRange)) / kFogRange;
            ShowSliderValue(kFogSliders[k], Fraction(*fog[k]).c_str());
        }
    if (PanelClicked("IDTR_FGCLR") || g_GUI.IsCommand("IDTR_FGCLR", 11)) fogPicker.Open(&node, t->fgR1, t->fgG1, t->fgB1);
    if (PanelClicked("IDTR_fgEnable")) t->isFogged = g_GUI.GetCheck("IDTR_fgEnable") != 0;
    // The distance is taken only when the entry is completed, not while typing. Text that is no
    // number keeps the old distance, and the box is then rewritten with the value in use.
    if (PanelEntered("IDTR_fgDist")) {
        t->fgDistance = ReadNumberText("IDTR_fgDist", -1e6f, 1e6f, t->fgDistance);
        SetNumberText("IDTR_fgDist", t->fgDistance, "%4.2f");
    }
    if (PanelClicked("IDTR_Import")) ImportHeights(*t);
}

void TTerraPanel::OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX*, const TPanelMouse& mouse) {
    TNode_Terra* t = TNode_Terra::Of(&node);
    bool down = false;
    // Comes before the return for a mode that is off, so leftWas stays current and a button held
    // while a mode is switched on is not taken for a new press.
    const bool pressed = TTerrainPointer::LeftPressed(leftWas, down);
    if (!t || t->editMode == TEM_Off) return;
    // Does not ask where the pointer is, so a stroke also ends when the button is released over a
    // dialog.
    if (t->stroking && !down) t->EndStroke();
    // The brush follows the pointer over the view, also during a stroke.
    if (!mouse.overGui) {
        Vec3 origin, direction;
        TTerrainPointer::Ray(ctx, mouse, origin, direction);
        t->PlaceBrush(origin, direction);
    }
    // Stands after PlaceBrush so that the stroke starts where the brush is now, not where it was
    // at the previous call.
    if (pressed && TTerrainPointer::ViewTakesPress(ctx, mouse)) t->BeginStroke();
}
