// One page of a tab control: its caption names the tab; it draws nothing of
// its own. Added by code only.
#pragma once

#include "gui/Base_Widget.h"

class GUI_TabSheet : public Base_Widget {
public:
    const char* GetKindName() const override { return "TabSheet"; }
};
