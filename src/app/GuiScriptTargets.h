// Script targets found in the in-engine GUI (g_GUI): widgets by their ID,
// their centres in the back buffer's pixels, tab headers and list rows.
// Depends on the GUI manager and its widgets and on the render device.
#pragma once

#include "app/TScriptTargets.h"
#include "gui/Base_Widget.h"

class GuiScriptTargets : public TScriptTargets {
public:
    bool WidgetPoint(const std::string& id, int& x, int& y, std::string& why) override;
    bool WidgetPointAcross(const std::string& id, float fx, int& x, int& y, std::string& why) override;
    RowStep RowPoint(const std::string& id, const std::string& text, int& x, int& y, std::string& why) override;

private:
    // The widget with the ID when it and every parent are shown.
    static Base_Widget* Shown(const std::string& id, std::string& why);
    // The centre of the part of a rectangle (screen fractions) that the
    // owner's parents leave visible, in pixels; false when nothing of it is
    // visible or it lies outside the window.
    static bool Centre(const GUI_Rect& rect, const Base_Widget* owner, const std::string& id, int& x, int& y,
                       std::string& why);
};
