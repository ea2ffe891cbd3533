// Script targets found in the in-engine GUI (g_GUI): widgets by their ID,
// their centres in the back buffer's pixels, tab headers and list rows.
// Depends on the GUI manager and its widgets and on the render device.
#pragma once

#include "app/TScriptTargets.h"

class Base_Widget;

class GuiScriptTargets : public TScriptTargets {
public:
    bool WidgetPoint(const std::string& id, int& x, int& y, std::string& why) override;
    RowStep RowPoint(const std::string& id, const std::string& text, int& x, int& y, std::string& why) override;

private:
    // The widget with the ID when it and every parent are shown.
    static Base_Widget* Shown(const std::string& id, std::string& why);
    // The centre of a rectangle of screen fractions in pixels; false when
    // it lies outside the window.
    static bool Centre(float rx, float ry, float rw, float rh, const std::string& id, int& x, int& y,
                       std::string& why);
};
