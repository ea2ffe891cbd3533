// The one command sink of every widget the manager creates: a raised
// command becomes the manager's last command (widget ID and code).
#pragma once

#include "gui/Base_Widget.h"

class GUI_Manager;

class CCommand : public GUI_Command {
public:
    void SetTarget(GUI_Manager* manager) { target = manager; }
    void Raise(Base_Widget* widget, int code) override;

private:
    GUI_Manager* target = nullptr;
};
