/*
 * Switches one dialog on or off without reading the node.
 */
#include "editor/panels/sky/TSunPanel.h"

#include "gui/GUI_Manager.h"

void TSunPanel::ShowPanel(TPanelContext&, TNode&, TNode_GFX*, bool on) { g_GUI.ShowWidget("IDD_Sun", on); }
