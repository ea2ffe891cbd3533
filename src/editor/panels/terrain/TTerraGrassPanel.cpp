/*
 * Connects the grass dialog to one grass modifier: Fill copies the modifier's layers, selection,
 * brush value and edit switch into the controls, and RefreshPanel carries typed blade sizes back.
 * shownCount and shownLayer tell the two directions apart, since the boxes are only read while
 * they still show the selected layer. OnPanelEvent handles the buttons, list and slider and
 * refills the dialog after a change. OnMouse stores the vertex under the pointer in the modifier,
 * where RenderEditor finds it to draw the marker.
 */
#include "editor/panels/terrain/TTerraGrassPanel.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/panels/PanelControls.h"
#include "editor/panels/terrain/TTerrainPointer.h"
#include "engine/render/TRenderDevice.h"
#include "gui/GUI_Manager.h"
#include "gui/widgets/GUI_EditBox.h"
#include "log/TLogFile.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"

namespace {
constexpr uint32_t kCursorColour = 0xFF40FF40;
constexpr float kCursorRadius = 0.3f;

// Pairs an edit box with the layer field it edits, so that styling, filling and reading the boxes
// all run over one table and cannot mix up two sizes.
struct SizeBox {
    const char* id;
    float TGrassLayer::*value;
};
const SizeBox kSizes[4] = {{"IDTG_MinHgt", &TGrassLayer::MinHgt},
                           {"IDTG_MaxHgt", &TGrassLayer::MaxHgt},
                           {"IDTG_MinWd", &TGrassLayer::MinWd},
                           {"IDTG_MaxWd", &TGrassLayer::MaxWd}};

// Rows count from 1 while layers count from 0, so layer 0 is shown as "1: " and its texture name.
// A text over 159 characters is cut by snprintf.
std::string RowText(size_t k, const TGrassLayer& l) {
    char text[160];
    std::snprintf(text, sizeof text, "%zu: %s", k + 1, l.TexName);
    return text;
}
}  // namespace

const char* TTerraGrassPanel::TypeName() const { return TNode_GFX_TerraGrass::kTypeName; }

// Comparing the descriptor with the grass type's single instance makes the static_cast valid. A
// null modifier or one of another type gives nullptr, on which the callers do nothing.
TNode_GFX_TerraGrass* TTerraGrassPanel::Of(TNode_GFX* gfx) {
    return gfx && gfx->GetDesc() == &TNode_GFX_TerraGrass_Desc::Instance() ? static_cast<TNode_GFX_TerraGrass*>(gfx)
                                                                          : nullptr;
}

void TTerraGrassPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX* gfx, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    leftWas = false;
    TNode_GFX_TerraGrass* g = Of(gfx);
    if (!g) return;
    if (!on) {
        // With -1 in both, no marked vertex is remembered from this visit when the panel opens
        // again.
        g->pointerCol = g->pointerRow = -1;
        return;
    }
    for (const SizeBox& b : kSizes) g_GUI.SetStyle(b.id, GUI_EditBox::kUnsignedReal);
    Fill(*g);
}

void TTerraGrassPanel::Fill(TNode_GFX_TerraGrass& g) {
    g_GUI.ResetContent("IDTG_TexList");
    for (size_t k = 0; k < g.layers.size(); ++k) g_GUI.AddString("IDTG_TexList", RowText(k, g.layers[k]).c_str());
    const bool have = g.selected >= 0 && g.selected < int(g.layers.size());
    if (have) g_GUI.SetCurSel("IDTG_TexList", g.selected);
    // Without a valid selection the boxes show the sizes of a default layer. It is a named local
    // because l refers to it until the boxes are filled.
    const TGrassLayer fresh;
    const TGrassLayer& l = have ? g.layers[size_t(g.selected)] : fresh;
    for (const SizeBox& b : kSizes) SetNumberText(b.id, l.*b.value, "%4.2f");
    g_GUI.SetPicture("IDTG_Tex", have ? l.texture : TTextureRef());
    g_GUI.SetText("IDTG_TexName", have ? l.TexName : "");
    SetSlider("IDTG_Brush", kBrushRange, g.brushValue, std::to_string(g.brushValue).c_str());
    g_GUI.SetCheck("IDTG_ED", g.editing ? 1 : 0);
    // Records what the boxes now show; RefreshPanel compares against it before it trusts their
    // text.
    shownCount = g.layers.size();
    shownLayer = g.selected;
}

void TTerraGrassPanel::RefreshPanel(TPanelContext&, TNode&, TNode_GFX* gfx) {
    TNode_GFX_TerraGrass* g = Of(gfx);
    if (!g) return;
    // When a layer was added, deleted or selected elsewhere, the boxes still hold the former
    // layer's sizes. Reading them now would write those sizes into the new selection, so they are
    // refilled first and read at a later refresh.
    if (g->layers.size() != shownCount || g->selected != shownLayer) {
        Fill(*g);
        return;
    }
    if (g->selected < 0 || g->selected >= int(g->layers.size())) return;
    // The sizes typed so far go into the layer; its blades grow again when
    // one changed.
    TGrassLayer& l = g->layers[size_t(g->selected)];
    bool changed = false;
    for (const SizeBox& b : kSizes) {
        const float v = ReadNumberText(b.id, 0, TNode_GFX_TerraGrass::kMaxBladeSize, l.*b.value);
        if (v != l.*b.value) {
            l.*b.value = v;
            changed = true;
        }
    }
    // Called once after all four boxes, so that several changed sizes cost one rebuild.
    if (changed) g->RebuildLayer(g->selected);
}

void TTerraGrassPanel::OnPanelEvent(TPanelContext&, TNode&, TNode_GFX* gfx) {
    TNode_GFX_TerraGrass* g = Of(gfx);
    if (!g) return;
    bool changed = false;
    if (PanelClicked("IDTG_Add")) changed = g->AddLayer();
    if (PanelClicked("IDTG_Del")) changed = g->DeleteSelected();
    if (g_GUI.IsCommand("IDTG_TexList", 9)) {
        const int sel = g_GUI.GetCurSel("IDTG_TexList");
        // An index outside the layers leaves the selection alone; the Fill at the end then shows
        // the layer that is still selected.
        if (sel >= 0 && sel < int(g->layers.size())) g->selected = sel;
        changed = true;
    }
    if (PanelClicked("IDTG_Load") && g->selected >= 0 && g->selected < int(g->layers.size())) {
        TPanelFileChoice c;
        c.title = "Select Texture";
        c.filterLabel = "Texture";
        c.folderUnderProject = TNode_GFX_TerraGrass::kTextureFolder;
        std::string path;
        if (ChoosePanelFile(c, path)) {
            // A file below the grass folder keeps its path relative to that folder, subfolders
            // included; a file from elsewhere keeps only its bare name.
            const std::string rel = ProjectRelative(path), folder = TNode_GFX_TerraGrass::kTextureFolder;
            const std::string name = rel.compare(0, folder.size(), folder) == 0
                                         ? rel.substr(folder.size())
                                         : std::filesystem::path(path).filename().string();
            // A name as long as the array is refused too, because TexName also has to hold the
            // terminating zero.
            if (name.empty() || name.size() >= sizeof(TGrassLayer{}.TexName))
                g_Log.WriteLine("Grass: texture name %s too long, not used", name.c_str());
            else
                g->LoadTexture(g->layers[size_t(g->selected)], name.c_str());
            changed = true;
        }
    }
    if (g_GUI.IsCommand("IDTG_Brush", 8)) {
        g->brushValue = SliderPos("IDTG_Brush", kBrushRange);
        ShowSliderValue("IDTG_Brush", std::to_string(g->brushValue).c_str());
    }
    if (PanelClicked("IDTG_ED")) {
        g->editing = g_GUI.GetCheck("IDTG_ED") != 0;
        if (!g->editing) g->pointerCol = g->pointerRow = -1;
    }
    if (changed) Fill(*g);
}

void TTerraGrassPanel::OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) {
    bool down = false;
    // Asked before the early returns so that leftWas follows the button while editing is off.
    // Otherwise a button already held when editing starts could pass for a new press.
    const bool pressed = TTerrainPointer::LeftPressed(leftWas, down);
    TNode_GFX_TerraGrass* g = Of(gfx);
    TNode_Terra* terra = TNode_Terra::Of(&node);
    if (!g || !terra || !g->editing) return;
    if (!mouse.overGui) {
        int col = -1, row = -1;
        // A ray that misses the ground clears the mark, and the test for pointerCol below then
        // keeps a press from painting.
        if (!TTerrainPointer::VertexUnder(ctx, *terra, mouse, col, row)) col = row = -1;
        g->pointerCol = col;
        g->pointerRow = row;
    }
    // Only the change from up to down paints, so holding the button and dragging sets one vertex,
    // not a trail.
    if (pressed && TTerrainPointer::ViewTakesPress(ctx, mouse) && g->pointerCol >= 0)
        g->Paint(g->pointerCol, g->pointerRow);
}

void TTerraGrassPanel::RenderEditor(TPanelContext&, TNode& node, TNode_GFX* gfx) {
    TNode_GFX_TerraGrass* g = Of(gfx);
    TNode_Terra* terra = TNode_Terra::Of(&node);
    if (!g || !terra || !g->editing || !terra->grid.Contains(g->pointerCol, g->pointerRow)) return;
    // The grid gives the vertex in the terrain's own space; the world matrix brings the marker to
    // where the terrain stands.
    const Vec3 p = Vec3TransformCoord(terra->grid.Position(g->pointerCol, g->pointerRow), terra->world);
    g_Device.DrawSphere(p.x, p.y, p.z, kCursorRadius, kCursorColour);
}
