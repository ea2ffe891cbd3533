/*
 * Carries a flare's texture and size between the modifier and its dialog. RefreshPanel writes the
 * size to the slider, and OnPanelEvent reads it back when the slider sends its command. A file
 * chosen with the load button goes through TakeTextureFile, which either swaps the texture or puts
 * the old one back.
 */
#include "editor/panels/lights/TFlarePanel.h"

#include <cmath>
#include <cstdio>

#include "editor/TSceneEditing.h"
#include "editor/panels/PanelControls.h"
#include "editor/panels/PanelFiles.h"
#include "editor/panels/particles/PanelTextureFile.h"
#include "engine/render/TTextureManager.h"
#include "gui/GUI_Manager.h"
#include "nodes/lights/TNode_GFX_PL_Flare.h"
#include "platform/TextUtil.h"

namespace {
constexpr const char* kLoad = "IDPLF_Load";
constexpr const char* kPicture = "IDPLF_Tex";
constexpr const char* kSize = "IDPLF_Size";

void ShowTexture(TNode_GFX_PL_Flare& f) {
    g_GUI.SetPicture(kPicture, f.texture);
    g_GUI.SetText(kLoad, f.TexName);
}
}  // namespace

// The inverse of SizeOfPosition, with 6.6666665 standing for 1 / 0.15. Position 3 gives size 0.55,
// and 0.45 * 6.6666665 may come out just under 3, which a plain cast would cut to 2.
int TFlarePanel::PositionOfSize(float size) { return int(std::lround((size - 0.1f) * 6.6666665f)); }

bool TFlarePanel::TakeTextureFile(TPanelContext& ctx, TNode_GFX_PL_Flare& flare, const std::string& path) {
    std::string name, why;
    // The limit is the size of TexName itself, so the returned name fits the copy below uncut.
    if (!TakeIntoProjectFolder(path, TNode_GFX_PL_Flare::kTextureFolder, sizeof flare.TexName, "texture", name, why)) {
        ctx.editing.Say(std::string("PtL Flare: ") + why + "; the flare keeps " + flare.TexName + ".");
        return false;
    }
    // LoadTexture takes no name, so TexName must be overwritten before the load can be tried; this
    // copy is the way back.
    char old[sizeof flare.TexName];
    CopyText(old, flare.TexName);
    CopyText(flare.TexName, name.c_str());
    flare.LoadTexture();
    if (!g_Textures.IsLoaded(flare.texture.index)) {
        // The texture cache has logged the file already.
        ctx.editing.Say("PtL Flare: the texture " + name + " does not load; the flare keeps " + old + ".", false);
        CopyText(flare.TexName, old);
        flare.LoadTexture();
        return false;
    }
    ShowTexture(flare);
    return true;
}

void TFlarePanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX* gfx, bool on) {
    g_GUI.ShowWidget(kDialog, on);
    // The picture and name are set here and after a successful load, not in RefreshPanel.
    if (on && gfx) ShowTexture(static_cast<TNode_GFX_PL_Flare&>(*gfx));
}

void TFlarePanel::RefreshPanel(TPanelContext&, TNode&, TNode_GFX* gfx) {
    if (!gfx) return;
    const auto& f = static_cast<TNode_GFX_PL_Flare&>(*gfx);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", double(f.Size));
    SetSlider(kSize, kSizeRange, PositionOfSize(f.Size), text);
}

void TFlarePanel::OnPanelEvent(TPanelContext& ctx, TNode&, TNode_GFX* gfx) {
    if (!gfx) return;
    auto& f = static_cast<TNode_GFX_PL_Flare&>(*gfx);
    if (g_GUI.IsCommand(kSize, 8)) f.Size = SizeOfPosition(SliderPos(kSize, kSizeRange));
    if (PanelClicked(kLoad)) {
        std::string path;
        if (ChoosePanelFile(TextureFileChoice(TNode_GFX_PL_Flare::kTextureFolder), path)) TakeTextureFile(ctx, f, path);
    }
}
