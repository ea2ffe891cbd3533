/*
 * Shows or hides the controller's dialog; the node is not touched.
 */
#include "editor/panels/logic/TSaverControllerPanel.h"

#include "gui/GUI_Manager.h"

void TSaverControllerPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX*, bool on) {
    g_GUI.ShowWidget("IDD_SaverController", on);
}
