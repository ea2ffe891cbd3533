/*
 * Manages the decals of a terrain through a list, a slider and clicks on the ground. The node's
 * selected index ties it together: list and mouse set it, and the buttons, the slider and the
 * picture follow it. shownCount and shownSelected record what the list last displayed, so
 * RefreshPanel can catch changes made elsewhere, such as a pick in OnMouse, which does not fill
 * the list itself. Changes that leave both numbers alone, like a new texture or alpha, have to
 * update the controls on the spot.
 */
#include "editor/panels/terrain/TTerraDecalsPanel.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/TFlyCamera.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/terrain/TTerrainPointer.h"
#include "engine/render/TRenderDevice.h"
#include "gui/GUI_Manager.h"
#include "log/TLogFile.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_Terra.h"

namespace {
constexpr int kAlphaRange = 100;

std::string RowText(size_t k, const TTerraDecal& d) {
    char text[160];
    // Rows count from 1, so decal 0 with texture "a.dds" reads "1: a.dds"; longer text is cut to
    // the buffer.
    std::snprintf(text, sizeof text, "%zu: %s", k + 1, d.TexName);
    return text;
}

std::string Fraction(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%4.2f", double(v));
    return text;
}
}  // namespace

const char* TTerraDecalsPanel::TypeName() const { return TNode_GFX_TerraDecal::kTypeName; }

// Comparing the descriptor is what makes the static_cast valid. A null or a node of another type
// gives null, which the callers test for.
TNode_GFX_TerraDecal* TTerraDecalsPanel::Of(TNode_GFX* gfx) {
    return gfx && gfx->GetDesc() == &TNode_GFX_TerraDecal_Desc::Instance() ? static_cast<TNode_GFX_TerraDecal*>(gfx)
                                                                          : nullptr;
}

void TTerraDecalsPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX* gfx, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    leftWas = false;
    TNode_GFX_TerraDecal* d = Of(gfx);
    if (!d || !on) return;
    Fill(*d);
    // Recorded after the fill, so the next refresh does not build the list a second time.
    shownCount = d->decals.size();
    shownSelected = d->selected;
}

void TTerraDecalsPanel::Fill(TNode_GFX_TerraDecal& d) {
    g_GUI.ResetContent("IDTDC_TexList");
    for (size_t k = 0; k < d.decals.size(); ++k) g_GUI.AddString("IDTDC_TexList", RowText(k, d.decals[k]).c_str());
    ShowSelected(d);
}

void TTerraDecalsPanel::ShowSelected(TNode_GFX_TerraDecal& d) {
    // The index may be negative or past the end; the controls then show no picture, no name and an
    // alpha of 1.00.
    const bool have = d.selected >= 0 && d.selected < int(d.decals.size());
    if (have) g_GUI.SetCurSel("IDTDC_TexList", d.selected);
    const TTerraDecal* s = have ? &d.decals[size_t(d.selected)] : nullptr;
    const float alpha = s ? s->alpha : 1;
    SetSlider("IDTDC_Alpha", kAlphaRange, int(alpha * kAlphaRange + 0.5f), Fraction(alpha).c_str());
    g_GUI.SetPicture("IDTDC_Tex", s ? s->texture : TTextureRef());
    g_GUI.SetText("IDTDC_TexName", s ? s->TexName : "");
    g_GUI.SetCheck("IDTDC_ED", d.editing ? 1 : 0);
}

void TTerraDecalsPanel::RefreshPanel(TPanelContext&, TNode&, TNode_GFX* gfx) {
    TNode_GFX_TerraDecal* d = Of(gfx);
    if (!d) return;
    // Rebuilding the list on each refresh would be wasted work, so it waits for a different count
    // or selection.
    if (d->decals.size() != shownCount || d->selected != shownSelected) {
        Fill(*d);
        shownCount = d->decals.size();
        shownSelected = d->selected;
    }
}

void TTerraDecalsPanel::OnPanelEvent(TPanelContext&, TNode&, TNode_GFX* gfx) {
    TNode_GFX_TerraDecal* d = Of(gfx);
    if (!d) return;
    bool changed = false;
    if (PanelClicked("IDTDC_Add")) changed = d->AddDecal();
    if (PanelClicked("IDTDC_Copy")) changed = d->CopySelected();
    if (PanelClicked("IDTDC_Del")) changed = d->DeleteSelected();
    if (g_GUI.IsCommand("IDTDC_TexList", 9)) {
        const int sel = g_GUI.GetCurSel("IDTDC_TexList");
        if (sel >= 0 && sel < int(d->decals.size())) d->selected = sel;
        // Set even for a row out of range, so that the fill below puts the list back on the node's
        // own selection.
        changed = true;
    }
    if (PanelClicked("IDTDC_Load") && d->selected >= 0 && d->selected < int(d->decals.size())) {
        TPanelFileChoice c;
        c.title = "Select Texture";
        c.filterLabel = "Texture";
        c.folderUnderProject = TNode_GFX_TerraDecal::kTextureFolder;
        std::string path;
        if (ChoosePanelFile(c, path)) {
            // A file below the texture folder keeps its subfolder, so "<folder>a/b.dds" is stored
            // as "a/b.dds"; one from elsewhere is reduced to its bare file name.
            const std::string rel = ProjectRelative(path), folder = TNode_GFX_TerraDecal::kTextureFolder;
            const std::string name = rel.compare(0, folder.size(), folder) == 0
                                         ? rel.substr(folder.size())
                                         : std::filesystem::path(path).filename().string();
            // The size includes the terminator, so a name as long as the array is already too
            // long.
            if (name.empty() || name.size() >= sizeof(TTerraDecal{}.TexName))
                g_Log.WriteLine("Decals: texture name %s too long, not used", name.c_str());
            else
                d->LoadTexture(d->decals[size_t(d->selected)], name.c_str());
            // Needed here because count and selection are unchanged, and RefreshPanel would not
            // notice the new name.
            Fill(*d);
        }
    }
    if (g_GUI.IsCommand("IDTDC_Alpha", 8)) {
        const float alpha = float(SliderPos("IDTDC_Alpha", kAlphaRange)) / kAlphaRange;
        d->SetAlpha(d->selected, alpha);
        // Written at once, as RefreshPanel does not compare the alpha.
        ShowSliderValue("IDTDC_Alpha", Fraction(alpha).c_str());
    }
    if (PanelClicked("IDTDC_ED")) d->editing = g_GUI.GetCheck("IDTDC_ED") != 0;
    if (changed) {
        Fill(*d);
        shownCount = d->decals.size();
        shownSelected = d->selected;
        d->SyncManipulator();
    }
}

void TTerraDecalsPanel::OnMouse(TPanelContext& ctx, TNode& node, TNode_GFX* gfx, const TPanelMouse& mouse) {
    bool down = false;
    // Asked before the early return, so the button's state is followed even while the view ignores
    // the mouse.
    const bool pressed = TTerrainPointer::LeftPressed(leftWas, down);
    TNode_GFX_TerraDecal* d = Of(gfx);
    TNode_Terra* terra = TNode_Terra::Of(&node);
    if (!d || !terra || !d->editing || !pressed || !TTerrainPointer::ViewTakesPress(ctx, mouse)) return;
    const Matrix wvp = terra->world * ctx.camera.View() * g_Device.GetProjection();
    // Turns the mouse's 0..1, with y downwards, into -1..1 with y upwards: (0.75, 0.25) becomes
    // (0.5, 0.5).
    const int hit = d->DecalAt(wvp, mouse.nx * 2 - 1, 1 - mouse.ny * 2);
    // A click on a decal selects it without moving it, even when another one was selected.
    if (hit >= 0) {
        d->selected = hit;
    } else if (d->selected >= 0 && d->selected < int(d->decals.size())) {
        // The ground elsewhere: the selected decal goes to the vertex there.
        int col = 0, row = 0;
        // With no vertex under the mouse, the decal and the manipulator stay where they are.
        if (!TTerrainPointer::VertexUnder(ctx, *terra, mouse, col, row)) return;
        TTerraDecal& s = d->decals[size_t(d->selected)];
        s.x = terra->grid.VertexX(col);
        s.z = terra->grid.VertexZ(row);
        // The position has changed, so the decal is marked for rebuilding.
        s.rebuild = 1;
    }
    d->SyncManipulator();
}
