/*
 * Shows the shadow dialog and passes its rebuild button on to the selected modifier.
 */
#include "editor/panels/terrain/TTerraShadowPanel.h"

#include "editor/panels/PanelControls.h"
#include "gui/GUI_Manager.h"
#include "nodes/terrain/TNode_GFX_GlobalTerraShadow.h"

const char* TTerraShadowPanel::TypeName() const { return TNode_GFX_GlobalTerraShadow::kTypeName; }

void TTerraShadowPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX*, bool on) { g_GUI.ShowWidget(kDialog, on); }

void TTerraShadowPanel::OnPanelEvent(TPanelContext&, TNode&, TNode_GFX* gfx) {
    // The descriptor is compared before the cast, so a null modifier or one of another type is
    // ignored.
    if (gfx && gfx->GetDesc() == &TNode_GFX_GlobalTerraShadow_Desc::Instance() && PanelClicked("IDTGS_Rebuild"))
        static_cast<TNode_GFX_GlobalTerraShadow*>(gfx)->Rebuild(true);
}
