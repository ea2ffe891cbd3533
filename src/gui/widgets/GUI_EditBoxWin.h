// The built-in text dialog ("IDD_EditBoxWin"): drawn as a window; hands its
// command sink to all its children.
#pragma once

#include "gui/widgets/GUI_Window.h"

class GUI_EditBoxWin : public GUI_Window {
public:
    const char* GetKindName() const override { return "EditBoxWin"; }
    void SetCommandSink(GUI_Command* sink) override;
};
