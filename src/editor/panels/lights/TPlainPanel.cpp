/*
 * Shows or hides the one dialog whose name the constructor received.
 */
#include "editor/panels/lights/TPlainPanel.h"

#include "gui/GUI_Manager.h"

void TPlainPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX*, bool on) { g_GUI.ShowWidget(dialog.c_str(), on); }
