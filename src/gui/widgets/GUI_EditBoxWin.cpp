/*
 * Passes a command sink to the window and the children it has at that moment.
 */
#include "gui/widgets/GUI_EditBoxWin.h"

void GUI_EditBoxWin::SetCommandSink(GUI_Command* sink) {
    Base_Widget::SetCommandSink(sink);
    for (int i = 0; i < GetChildCount(); ++i) GetChild(i)->SetCommandSink(sink);
}
