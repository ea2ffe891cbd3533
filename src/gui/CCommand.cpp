/*
 * Passes commands on; without a target or widget they vanish.
 */
#include "gui/CCommand.h"

#include "gui/GUI_Manager.h"

void CCommand::Raise(Base_Widget* widget, int code) {
    if (target && widget) target->SetLastCommand(widget->GetID(), code);
}
